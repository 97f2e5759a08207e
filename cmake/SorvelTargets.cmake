# Helpers shared by every area's CMakeLists.txt.

# sorvel_area_library(NAME SOURCES ... [LIBS ...])
# A static library of one area; it joins the sorvel_core aggregate.
function(sorvel_area_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  target_link_libraries(sorvel_core INTERFACE ${name})
endfunction()

# sorvel_add_subdirectories(): adds every direct subfolder that has a CMakeLists.txt,
# so a new area needs no edit of its parent.
function(sorvel_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# sorvel_isolate_test(TEST ...): a test that is not a GoogleTest executable runs with a home and
# XDG folders under the build tree, never the real ones.
function(sorvel_isolate_test)
  set(home ${PROJECT_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home}/home ${home}/config ${home}/data ${home}/cache ${home}/state)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      HOME=${home}/home XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
      XDG_CACHE_HOME=${home}/cache XDG_STATE_HOME=${home}/state)
  endforeach()
endfunction()

# sorvel_add_test(NAME LABEL unit|oracle|e2e SOURCES ... [LIBS ...] [RESOURCE_LOCK NAME] [PROCESSORS N]
#                 [TIMEOUT SECONDS])
# One GoogleTest executable; each test case is its own CTest test with the label. Test cases
# that name one RESOURCE_LOCK never run at the same time as each other; PROCESSORS is what one
# test case takes of `ctest -j` (a window test runs a display, the program and its web processes).
# TIMEOUT bounds each test case where work that should be near-linear must not run away.
function(sorvel_add_test name)
  cmake_parse_arguments(T "" "LABEL;RESOURCE_LOCK;PROCESSORS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  # Every test process runs with a home and XDG folders of its own (tests/support/isolated_home.cpp).
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/isolated_home.cpp)
  # Tests name shared helpers from the root ("tests/support/files.hpp"), linked libraries or not.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    SORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties LABELS ${T_LABEL})
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(T_PROCESSORS)
    list(APPEND properties PROCESSORS ${T_PROCESSORS})
  endif()
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A file carried in the program byte for byte: writes <build>/<symbol>.cpp defining
# `namespace_name::symbol` (unsigned char array) and `symbol_size`, and sets `out_var` to its path.
function(sorvel_embed_bytes out_var source namespace_name symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} hex HEX)
  file(SIZE ${source} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT ${output} CONTENT
"#include <cstddef>
namespace ${namespace_name} {
extern const unsigned char ${symbol}[] = {${bytes}};
extern const std::size_t ${symbol}_size = ${size};
}
")
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

# sorvel_write_link_graph(FILE): one line per library of ours, "name dep,dep,...", naming the
# libraries of ours it links directly; the layering test reads it (cmake/CheckLibraryCycles.cmake).
function(sorvel_write_link_graph file)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(text "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(lib IN LISTS targets)
      get_target_property(type ${lib} TYPE)
      if(NOT type MATCHES "^(STATIC|OBJECT|SHARED|MODULE)_LIBRARY$")
        continue()
      endif()
      get_target_property(links ${lib} LINK_LIBRARIES)
      set(ours "")
      foreach(link IN LISTS links)
        if(TARGET ${link})
          get_target_property(imported ${link} IMPORTED)
          if(NOT imported)
            list(APPEND ours ${link})
          endif()
        endif()
      endforeach()
      list(JOIN ours "," ours)
      string(APPEND text "${lib} ${ours}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${text}")
endfunction()
