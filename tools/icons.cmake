# The icon painter: writes assets/icons/vesk-N.png from the logo's typeface and
# chrome (the asset generator's painting code). The build never runs it; the
# icons are committed and a script test checks that a rerun gives their bytes.
#   cmake --build build --target vesk-icons && build/vesk-icons assets/icons
add_executable(vesk-icons tools/icons/main.cpp
  tools/asset_generator/canvas.cpp tools/asset_generator/text.cpp
  tools/asset_generator/lettering.cpp tools/asset_generator/bitmap.cpp)
target_link_libraries(vesk-icons PRIVATE PkgConfig::FREETYPE)
target_include_directories(vesk-icons PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(vesk-icons SYSTEM PRIVATE /usr/include/stb)
set_target_properties(vesk-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(vesk-icons PRIVATE -Wno-missing-field-initializers)
