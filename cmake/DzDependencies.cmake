# Third-party libraries, all from Debian's packages.

set(OpenGL_GL_PREFERENCE GLVND)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(SDL2 CONFIG QUIET)
find_package(OpenGL QUIET COMPONENTS OpenGL EGL)
find_package(OpenAL QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
  # The intro flight video: demuxing, decoding, scaling and resampling (and encoding, for the
  # tool that makes the video from the map).
  pkg_check_modules(LIBAV QUIET IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
endif()

# Bullet: CMake's own module gives correct paths but no target (Debian's config has a broken
# include dir), so wrap it.
find_package(Bullet QUIET)
if(BULLET_FOUND AND NOT TARGET dz::bullet)
  add_library(dz::bullet INTERFACE IMPORTED)
  set_target_properties(dz::bullet PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${BULLET_LIBRARIES}")
  # Bullet's headers trip -Wextra; mark them as system headers.
  set_target_properties(dz::bullet PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}")
endif()

# Recast/Detour ship neither a CMake config nor pkg-config.
find_path(RECAST_INCLUDE_DIR Recast.h PATHS /usr/include/recastnavigation)
find_library(RECAST_LIB Recast)
find_library(DETOUR_LIB Detour)
find_library(DETOUR_CROWD_LIB DetourCrowd)
if(RECAST_INCLUDE_DIR AND RECAST_LIB AND DETOUR_LIB AND DETOUR_CROWD_LIB AND NOT TARGET dz::recast)
  add_library(dz::recast INTERFACE IMPORTED)
  set_target_properties(dz::recast PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${DETOUR_CROWD_LIB};${DETOUR_LIB};${RECAST_LIB}")
endif()

# stb: headers under /usr/include/stb; the implementations are compiled in our own sources.
find_path(STB_INCLUDE_DIR stb_truetype.h PATHS /usr/include/stb)
if(STB_INCLUDE_DIR AND NOT TARGET dz::stb)
  add_library(dz::stb INTERFACE IMPORTED)
  set_target_properties(dz::stb PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${STB_INCLUDE_DIR}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${STB_INCLUDE_DIR}")
endif()
