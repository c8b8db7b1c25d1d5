# The libraries of the Windows build, each found through the pkg-config file
# its cross build installed (windows.sh points PKG_CONFIG_LIBDIR there), with
# the flags of a static link; under the names the native build uses.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
foreach(library SDL2:sdl2 PNG:libpng OPENMPT:libopenmpt)
  string(REPLACE ":" ";" parts ${library})
  list(GET parts 0 name)
  list(GET parts 1 module)
  pkg_check_modules(${name} REQUIRED ${module})
  # The program has a main() of its own (app/windows_main.cpp), not SDL's.
  list(REMOVE_ITEM ${name}_STATIC_LDFLAGS -lSDL2main)
  list(REMOVE_ITEM ${name}_STATIC_CFLAGS_OTHER -Dmain=SDL_main)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${${name}_STATIC_CFLAGS_OTHER}"
    INTERFACE_LINK_LIBRARIES "${${name}_STATIC_LDFLAGS}")
endforeach()
