# The source folders of the engine, the packages and the game, in one place for both the
# desktop build (CMakeLists.txt) and the browser build (web/CMakeLists.txt).
# FPS_ROOT is the repository's top folder.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS ${FPS_ROOT}/platform/*.cpp)
file(GLOB_RECURSE PACKAGE_SOURCES CONFIGURE_DEPENDS ${FPS_ROOT}/packages/*.cpp)
set(GAME_DIRS state match menu controls player weapons enemies effects audio items bot)
set(GAME_SOURCES)
foreach(dir ${GAME_DIRS})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${FPS_ROOT}/${dir}/*.cpp)
  list(APPEND GAME_SOURCES ${dir_sources})
endforeach()
