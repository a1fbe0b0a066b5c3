# The page (make web): tumka.js, the program with its WebAssembly inside (so that the page opens
# from a file too), and the site around it in TUMKA_SITE_DIR: index.html, page.js, the show's
# seven files in assets/, and tumka-data.js, the same files as a script for the page opened from
# a file. Included from host/CMakeLists.txt in the page's build.
set(TUMKA_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page's site is made")

add_executable(tumka web/page_main.cpp web/page_player.cpp web/page_view.cpp)
tumka_view(tumka host/web)
target_link_libraries(tumka PRIVATE tumka_host_module tumka_host_page_keys tumka_music tumka_sound)

# The machine waits for real time deep inside its own run (a frame comes while the sound
# interrupt's machine code runs), so the page gives the browser its turn by Asyncify: the
# functions that may be on the stack then can set their state aside and take it up again. The
# interpreter's instruction handlers, memory and video memory accesses and the decoder never
# reach a frame, and instrumenting them would cost the run some 30% instead of 8%; the page's
# run of the whole show that yields at every frame (tests/web) holds this list to that.
set(tumka_never_waiting
  "void.pc::Cpu::Fast::*"
  "pc::Memory::*"
  "pc::Vga::read*" "pc::Vga::write*"
  "non-virtual.thunk.to.pc::Vga::read*" "non-virtual.thunk.to.pc::Vga::write*"
  "pc::Cpu::decode*")
list(JOIN tumka_never_waiting "\",\"" never_waiting)
target_link_options(tumka PRIVATE
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=[\"js_yield\"]"
  "-sASYNCIFY_REMOVE=[\"${never_waiting}\"]"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web,node
  -sSINGLE_FILE
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\",\"UTF8ToString\",\"FS\"]"
  -lnodefs.js
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/node_files.js)
set_target_properties(tumka PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${TUMKA_SITE_DIR}
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/node_files.js)

file(GLOB tumka_data_files ${CMAKE_SOURCE_DIR}/assets/*)
find_program(TUMKA_NODE node REQUIRED)
add_custom_command(OUTPUT ${TUMKA_SITE_DIR}/tumka-data.js
  COMMAND ${TUMKA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/data_script.js
          ${TUMKA_SITE_DIR}/tumka-data.js ${tumka_data_files}
  DEPENDS web/data_script.js ${tumka_data_files}
  COMMENT "Writing the show's data files as a script")

set(site_files ${TUMKA_SITE_DIR}/tumka-data.js)
foreach(source ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js)
  get_filename_component(name ${source} NAME)
  list(APPEND site_files ${TUMKA_SITE_DIR}/${name})
  add_custom_command(OUTPUT ${TUMKA_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${TUMKA_SITE_DIR}/${name} DEPENDS ${source})
endforeach()
foreach(source ${tumka_data_files})
  get_filename_component(name ${source} NAME)
  list(APPEND site_files ${TUMKA_SITE_DIR}/assets/${name})
  add_custom_command(OUTPUT ${TUMKA_SITE_DIR}/assets/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${TUMKA_SITE_DIR}/assets/${name} DEPENDS ${source})
endforeach()
add_custom_target(tumka_site ALL DEPENDS ${site_files})
