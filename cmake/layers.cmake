# The layers' rules, kept by the build. Headers are named from the project's root ("pc/clib.h",
# "host/run/show_host.h"), but no library sees the root: each one's users get an include view,
# a folder under the build tree that holds only that library's own folder (or only the headers
# of it that are meant for them), so an include against the grain is a missing file.

set(TUMKA_VIEWS ${CMAKE_BINARY_DIR}/include-views)

# tumka_view(TARGET FOLDER [HEADER ...]): users of TARGET (and TARGET itself) see FOLDER of the
# source tree as "FOLDER/...": all of it, or only the HEADERs given (paths inside FOLDER).
function(tumka_view target folder)
  set(view ${TUMKA_VIEWS}/${target})
  if(ARGN)
    foreach(header ${ARGN})
      get_filename_component(parent ${view}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${view}/${folder}/${header}
           SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()

# The C++ standard library's headers: all the show's own code may include besides its own.
set(TUMKA_STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

# tumka_program_library(NAME SOURCE ...): a library of the show's own code. It knows the machine
# only as a DOS program knows its compiler's library (pc/clib.h and the values it passes) and
# includes nothing of the host's: the build checks its sources' angle-bracket includes against
# the standard library's before compiling them.
function(tumka_program_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC tumka_pc_program)
  set(sources "")
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "^${CMAKE_BINARY_DIR}")  # generated sources are the build's own
      list(APPEND sources ${path})
    endif()
  endforeach()
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND sources ${headers})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DSOURCES=${sources}" "-DALLOWED=${TUMKA_STANDARD_HEADERS}"
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_program_includes.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_program_includes.cmake
    COMMENT "Checking what ${name} includes"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
