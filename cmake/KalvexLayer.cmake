# Most of a source's compile time goes to parsing the standard headers and boost::format that nearly
# every one of them includes (a 75-line file reads over 100,000 lines of them), so they are parsed
# once into a precompiled header. Every target of one kind is compiled with the same flags, so the first
# target's header serves the others (`property` names the global property that remembers it).
function(kalvex_share_precompiled_headers target property)
  get_property(first GLOBAL PROPERTY ${property})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY ${property} ${target})
  endif()
endfunction()

function(kalvex_precompile_common_headers target)
  kalvex_share_precompiled_headers(${target} KALVEX_LIBRARY_PCH <algorithm> <cstdint> <cstdio> <cstdlib>
                                   <cstring> <map> <memory> <optional> <ostream> <set> <sstream> <string>
                                   <utility> <vector> <boost/format.hpp>)
endfunction()

# kalvex_add_layer(<target> [deps...]): one library from the .cpp files of the current folder.
# Headers are included by their path from the project root ("foundation/base/object.h").
function(kalvex_add_layer target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
    kalvex_precompile_common_headers(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# Test code is compiled for build speed, not run speed: the libraries under test keep the build
# type's optimisation, while test sources share one precompiled header and are not optimised (the
# optimiser costs about half of a test file's compile time, and the tests spend theirs in the libraries).
function(kalvex_lighten_test_build target)
  target_compile_options(${target} PRIVATE -O0)
  kalvex_share_precompiled_headers(${target} KALVEX_TEST_PCH <gtest/gtest.h> <boost/format.hpp> <algorithm>
                                   <cstdint> <functional> <map> <memory> <optional> <set> <sstream>
                                   <stdexcept> <string> <utility> <vector>)
endfunction()

# kalvex_add_tests(<target> [libs...]): one GoogleTest executable from the *_test.cpp files of the
# current folder; the tests run with this folder as working directory so fixtures are found by name.
function(kalvex_add_tests target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  add_executable(${target} ${sources} ${support})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # Every test target links Boost::headers: the shared precompiled header includes boost::format, and
  # a target with other definitions than the header's owner could not use it.
  target_link_libraries(${target} PRIVATE ${ARGN} Boost::headers GTest::gtest GTest::gtest_main)
  kalvex_lighten_test_build(${target})
  # Under the sanitizers a test process takes most of a second to start, so there each executable
  # is a few CTest tests, each running one shard of its test cases, rather than one process per test
  # case; the shards of a long executable run side by side.
  if(KALVEX_SANITIZE)
    set(shards 4)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.shard${shard} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      set_tests_properties(${target}.shard${shard} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kalvex_add_benchmark(<target> [libs...]): one Google Benchmark executable from the .cpp files here.
function(kalvex_add_benchmark target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
endfunction()
