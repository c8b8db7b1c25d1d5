# The browser build, included by the top CMakeLists.txt under emscripten:
# vesk.js + vesk.wasm and the hand-written page in ${CMAKE_BINARY_DIR}/site,
# a static folder for any web host. web.sh configures it:
#   emcmake cmake -S . -B build-web -DVESK_LIBOPENMPT_SOURCE=DIR -DVESK_LIBOPENMPT_WASM=DIR

set(VESK_LIBOPENMPT_SOURCE "" CACHE PATH "The unpacked libopenmpt source package (its headers)")
set(VESK_LIBOPENMPT_WASM "" CACHE PATH "The build folder of web/libopenmpt (libopenmpt.a)")
if(NOT EXISTS "${VESK_LIBOPENMPT_SOURCE}/libopenmpt/libopenmpt.h" OR
   NOT EXISTS "${VESK_LIBOPENMPT_WASM}/libopenmpt.a")
  message(FATAL_ERROR "the browser build needs libopenmpt compiled to WebAssembly: run ./web.sh")
endif()
add_library(libopenmpt_wasm STATIC IMPORTED)
set_target_properties(libopenmpt_wasm PROPERTIES
  IMPORTED_LOCATION "${VESK_LIBOPENMPT_WASM}/libopenmpt.a"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${VESK_LIBOPENMPT_SOURCE}"
  INTERFACE_INCLUDE_DIRECTORIES "${VESK_LIBOPENMPT_SOURCE}")

vesk_folder_library(vesk_openmpt openmpt)
target_link_libraries(vesk_openmpt PUBLIC vesk_base libopenmpt_wasm)

vesk_folder_library(vesk_web web)
target_link_libraries(vesk_web PUBLIC vesk_base vesk_openmpt)

set(VESK_SITE ${CMAKE_BINARY_DIR}/site)
add_executable(vesk app/web_main.cpp app/web_player.cpp)
target_link_libraries(vesk PRIVATE vesk_timeline vesk_web)
set_target_properties(vesk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VESK_SITE} SUFFIX .js)
set(VESK_PAGE_LIBRARY ${CMAKE_SOURCE_DIR}/web/page_library.js)
set_property(TARGET vesk APPEND PROPERTY LINK_DEPENDS ${VESK_PAGE_LIBRARY})
target_link_options(vesk PRIVATE
  -O2
  # libopenmpt reports a bad module by an exception it catches itself.
  -sDISABLE_EXCEPTION_CATCHING=0
  -sENVIRONMENT=web -sFILESYSTEM=0
  -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=1
  --no-entry
  "-sEXPORTED_FUNCTIONS=['_vesk_page_ready','_vesk_wake','_vesk_play_live','_vesk_seek','_vesk_seek_scene','_vesk_act','_vesk_set_paused','_vesk_set_volume','_vesk_set_muted','_vesk_player_state','_vesk_scenes','_vesk_play_frame','_vesk_pass_record','_vesk_render_music','_vesk_music_lag']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap']"
  --js-library ${VESK_PAGE_LIBRARY})

# The page around the program, and the logo it shows before the show starts.
foreach(file page.js controls.js page.css)
  configure_file(web/${file} ${VESK_SITE}/${file} COPYONLY)
endforeach()
# Link previews want the picture's full address, which only the publisher
# knows: given it, the page names it so; without, the page's own folder.
set(VESK_PAGE_URL "" CACHE STRING "The address the page is published at, for link previews (https://example.org/vesk/)")
file(READ web/index.html page)
if(VESK_PAGE_URL)
  string(REGEX REPLACE "/+$" "" page_url "${VESK_PAGE_URL}")
  string(APPEND page_url "/")
  string(REPLACE "content=\"preview.png\"" "content=\"${page_url}preview.png\"" page "${page}")
  string(REPLACE "<meta property=\"og:type\"" "<meta property=\"og:url\" content=\"${page_url}\">\n<meta property=\"og:type\"" page "${page}")
endif()
file(CONFIGURE OUTPUT ${VESK_SITE}/index.html CONTENT "${page}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
configure_file(assets/logo.bmp ${VESK_SITE}/logo.bmp COPYONLY)
# What a link to the page shows: the show's icon, and a frame of the show
# (the tunnel, as the README opens with) for previews.
foreach(size 16 32 256)
  configure_file(assets/icons/vesk-${size}.png ${VESK_SITE}/icon-${size}.png COPYONLY)
endforeach()
configure_file(docs/tunnel.png ${VESK_SITE}/preview.png COPYONLY)
# The licence and the notices travel with the page, as .txt so that any web
# host serves them as text.
configure_file(LICENSE ${VESK_SITE}/LICENSE.txt COPYONLY)
configure_file(THIRD_PARTY.md ${VESK_SITE}/THIRD_PARTY.txt COPYONLY)
