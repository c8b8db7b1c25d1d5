# The asset generator: paints the ten pictures under assets/. The build makes
# the tool but never runs it (the pictures are committed); a script test runs
# it into a scratch folder and checks that it gives the committed bytes.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
file(GLOB VESK_ASSET_GENERATOR_SOURCES CONFIGURE_DEPENDS tools/asset_generator/*.cpp)
add_executable(asset-generator ${VESK_ASSET_GENERATOR_SOURCES})
target_link_libraries(asset-generator PRIVATE PkgConfig::FREETYPE)
target_include_directories(asset-generator SYSTEM PRIVATE /usr/include/stb)
set_target_properties(asset-generator PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(asset-generator PRIVATE -Wno-missing-field-initializers)
