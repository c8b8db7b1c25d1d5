# Installing the program as a desktop program, and the Debian package of it:
#   cmake --install build --prefix ~/.local      (or /usr/local, as root)
#   cd build && cpack -G DEB                      (vesk_VERSION-1_ARCH.deb)
# Only what playing needs: the program, its desktop entry, icons, manual page
# and AppStream metadata, and the licence and notices that must travel with
# it; no tests, benchmarks or tools.
include(GNUInstallDirs)

# The id names the desktop entry and the metadata alike, as software centres
# and desktops expect; SDL names the window's class after the program.
set(VESK_APP_ID io.github.vesk.Vesk)

install(TARGETS vesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its table of library addresses resolved at start and then made read-only,
# as Debian builds its own programs.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(vesk PRIVATE -Wl,-z,relro,-z,now)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/${VESK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${VESK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/vesk-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vesk.png)
endforeach()
# Made at configure time, so a build of the program alone (./play.sh) installs too.
configure_file(${CMAKE_SOURCE_DIR}/data/vesk.6.in ${CMAKE_BINARY_DIR}/generated/vesk.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/vesk.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD_PARTY.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package ------------------------------------------------------
# Packages what is built: cpack does not build the rest of the tree (tests,
# benchmarks) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of that version (data/changelog says what changed).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(VESK_PACKAGE_CONTACT "The Vesk developers <vesk@users.noreply.github.com>"
  CACHE STRING "The Debian package's maintainer: a name and an address")
set(CPACK_PACKAGE_CONTACT "${VESK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show computed in software")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A loading screen, seven effect scenes and a credits finale over a sliding\n\
checkerboard floor, every pixel computed in software into a 640 x 480 frame\n\
and played with tracker music, full screen or in a window. The show can also\n\
render itself offline to PNG pictures and WAV, or to a video through ffmpeg.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A show to watch, not a game to play.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links against, with the versions it needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Video captures run ffmpeg; playing and PNG captures do not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_STRIP_FILES ON)
# What a Debian package has beside a plain install: the copyright file in the
# machine-readable format, the changelog, and the manual page compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/data/debian_files.cmake)
set(CPACK_VESK_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_VESK_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_VESK_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
