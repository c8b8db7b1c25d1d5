# The music generator: writes assets/music.xm from its own synthesised
# instruments and score. Regenerate with
#   cmake --build build --target vesk-make-music && build/vesk-make-music assets/music.xm
add_executable(vesk-make-music
  tools/music/make_music.cpp tools/music/score.cpp tools/music/instruments.cpp tools/music/xm.cpp)
target_include_directories(vesk-make-music PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(vesk-make-music PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Renders a module with the show's engine and reports its length, levels,
# spectrum, channel balance and loop join: vesk-music-report assets/music.xm
add_executable(vesk-music-report tools/music/music_report.cpp)
target_link_libraries(vesk-music-report PRIVATE PkgConfig::OPENMPT)
set_target_properties(vesk-music-report PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
