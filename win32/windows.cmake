# The program for Windows: one vesk.exe that needs nothing beside it. A window
# program (no console of its own when double-clicked) with the show's icon
# and version information; ffmpeg is fed through named pipes.

enable_language(RC)

# The encoder's pipes and the console are the Windows room's; the rest of the
# capture room, the video output that feeds the encoder included, is the same
# as on Linux.
get_target_property(capture_sources vesk_capture SOURCES)
list(REMOVE_ITEM capture_sources ${CMAKE_SOURCE_DIR}/capture/encoder_pipes.cpp)
set_target_properties(vesk_capture PROPERTIES SOURCES "${capture_sources}")
target_sources(vesk_capture PRIVATE ${CMAKE_SOURCE_DIR}/win32/encoder_pipes.cpp)
target_sources(vesk_app PRIVATE ${CMAKE_SOURCE_DIR}/win32/console.cpp)

# The version as Windows shows it: four numbers.
set(VESK_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(VESK_ICON ${CMAKE_BINARY_DIR}/generated/vesk.ico)
set(VESK_MANIFEST ${CMAKE_SOURCE_DIR}/win32/vesk.manifest)
configure_file(${CMAKE_SOURCE_DIR}/win32/vesk.rc.in ${CMAKE_BINARY_DIR}/generated/vesk.rc @ONLY)

# The icon from the PNG sizes under assets/icons/: an .ico holds PNG images
# as they are (Windows Vista and later).
set(icon_entries "")
set(icon_pngs "")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_entries ${size}:${CMAKE_SOURCE_DIR}/assets/icons/vesk-${size}.png)
  list(APPEND icon_pngs ${CMAKE_SOURCE_DIR}/assets/icons/vesk-${size}.png)
endforeach()
add_custom_command(OUTPUT ${VESK_ICON}
  COMMAND bash ${CMAKE_SOURCE_DIR}/win32/make_icon.sh ${VESK_ICON} ${icon_entries}
  DEPENDS ${icon_pngs} ${CMAKE_SOURCE_DIR}/win32/make_icon.sh VERBATIM)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/vesk.rc
  PROPERTIES OBJECT_DEPENDS "${VESK_ICON};${VESK_MANIFEST}")

add_executable(vesk WIN32 ${CMAKE_SOURCE_DIR}/app/windows_main.cpp
                          ${CMAKE_BINARY_DIR}/generated/vesk.rc)
target_link_libraries(vesk PRIVATE vesk_app)
# The C and C++ runtimes and the threads inside the program too: it imports
# only Windows' own libraries.
target_link_options(vesk PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(vesk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# For the tests under Wine: the pass record (a hash of every frame and of the
# music, as on Linux) and the stand-in encoder that takes ffmpeg's place.
add_executable(vesk-pass-record ${CMAKE_SOURCE_DIR}/bench/pass_record/main.cpp
                                ${CMAKE_SOURCE_DIR}/web/pass_record.cpp ${CMAKE_SOURCE_DIR}/web/canvas.cpp)
target_link_libraries(vesk-pass-record PRIVATE vesk_timeline vesk_openmpt)
add_executable(vesk-encoder-stand-in ${CMAKE_SOURCE_DIR}/tests/windows/encoder_stand_in.cpp)
set_target_properties(vesk-encoder-stand-in PROPERTIES OUTPUT_NAME ffmpeg
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/stand-in)
foreach(tool vesk-pass-record vesk-encoder-stand-in)
  target_link_options(${tool} PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()
