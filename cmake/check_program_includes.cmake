# cmake -DSOURCES=... -DALLOWED=... -DSTAMP=file -P check_program_includes.cmake
cmake_minimum_required(VERSION 3.20)
# Fails, naming the file and the header, when a source includes with angle brackets anything
# but a header of ALLOWED; writes STAMP when every one passes.
set(refused "")
foreach(source ${SOURCES})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*$" "\\1" header "${line}")
    if(NOT header IN_LIST ALLOWED)
      string(APPEND refused "\n  ${source} includes <${header}>")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "the show's code includes only the C++ standard library and its own "
                      "headers:${refused}")
endif()
file(TOUCH ${STAMP})
