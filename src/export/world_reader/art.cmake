# The World reader's boards, pictures, 3-D models and media lists. Their sources join the
# reader's library (sorvel_export_world_reader); where that library is not defined yet they make
# it alone. The model viewer script is three.js, pinned by the lockfile of frontend/reader-viewer,
# bundled by esbuild into one text and written as a C++ source.
set(art_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET sorvel_export_world_reader)
  file(GLOB_RECURSE art_sources CONFIGURE_DEPENDS ${art_dir}/canvas/*.cpp ${art_dir}/images/*.cpp
       ${art_dir}/models/*.cpp ${art_dir}/media/*.cpp)
  sorvel_area_library(sorvel_export_world_reader
    SOURCES ${art_sources}
    LIBS sorvel_export_common sorvel_persistence sorvel_model_world sorvel_layout_pictures sorvel_archive)
endif()
find_package(pugixml REQUIRED)
find_program(SORVEL_NODE node REQUIRED)
find_program(SORVEL_NPM npm REQUIRED)
set(viewer_source ${PROJECT_SOURCE_DIR}/frontend/reader-viewer)
set(viewer_build ${CMAKE_CURRENT_BINARY_DIR}/reader-viewer)
set(viewer_cpp ${viewer_build}/reader_model_viewer.cpp)
if(DEFINED ENV{XDG_CACHE_HOME})
  set(viewer_npm_cache "$ENV{XDG_CACHE_HOME}/sorvel-npm")
else()
  set(viewer_npm_cache "$ENV{HOME}/.cache/sorvel-npm")
endif()
add_custom_command(
  OUTPUT ${viewer_build}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${viewer_build}
  COMMAND ${CMAKE_COMMAND} -E copy ${viewer_source}/package.json ${viewer_source}/package-lock.json ${viewer_build}
  COMMAND ${SORVEL_NPM} ci --ignore-scripts --no-audit --no-fund --cache ${viewer_npm_cache}
  COMMAND ${CMAKE_COMMAND} -E touch ${viewer_build}/node_modules/.package-lock.json
  WORKING_DIRECTORY ${viewer_build}
  DEPENDS ${viewer_source}/package.json ${viewer_source}/package-lock.json
  COMMENT "Installing the reader model viewer's npm packages (npm ci)"
  VERBATIM)
add_custom_command(
  OUTPUT ${viewer_cpp}
  COMMAND ${SORVEL_NODE} ${viewer_source}/build.mjs --modules ${viewer_build}/node_modules
          --entry ${viewer_source}/viewer.js --out ${viewer_cpp}
  DEPENDS ${viewer_build}/node_modules/.package-lock.json ${viewer_source}/viewer.js ${viewer_source}/build.mjs
  COMMENT "Bundling the reader model viewer"
  VERBATIM)
target_sources(sorvel_export_world_reader PRIVATE ${viewer_cpp})
target_link_libraries(sorvel_export_world_reader PUBLIC sorvel_fonts sorvel_archive pugixml::pugixml)
