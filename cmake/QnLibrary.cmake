# The sources that a batch cannot hold beside the others (a name of theirs clashes with another
# file's of the same library), each compiled on its own; paths from the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)

# qn_unity(target): the target's sources compiled a batch at a time (QN_UNITY): the headers that
# every file reads are read once per batch instead of once per file.
function(qn_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QN_UNITY_BATCH})
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST QN_UNITY_ALONE)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# qn_library(name folder deps... [EXCLUDE regex]): one library from every .cpp below a folder.
# A folder with no sources yet gives an interface library, so that the layers above still link.
function(qn_library name dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    if(QN_UNITY)
      qn_unity(${name})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app)
    target_link_libraries(${name} PUBLIC ${ARG_UNPARSED_ARGUMENTS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app)
    target_link_libraries(${name} INTERFACE ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# qn_tests(name folder library [COST n] [TIMEOUT seconds] [BATCHES n]): one GoogleTest executable
# from every .cpp below tests/<folder>. A test ends as failed after TIMEOUT (10 minutes unless
# given), so that a hang costs minutes; tests of a higher COST start first.
# With BATCHES (and QN_TEST_BATCHES), the program's plain tests (label unit) run in that many
# processes, GoogleTest's shards, rather than one process a test: most of these tests take a few
# milliseconds, and a process of their own costs a third of a second under AddressSanitizer (its
# start, the fonts' set-up, the leak check at exit), six times the tests themselves. Tests that
# read pictures or the screen stay one process each. Every test writes its result to
# <build>/test-results, which scripts/test.sh counts.
function(qn_tests name dir lib)
  cmake_parse_arguments(ARG "" "COST;TIMEOUT;BATCHES" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # Each test program has a home of its own (tests/support/own_home_environment.cpp).
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/own_home_environment.cpp)
  target_link_libraries(${name} PRIVATE ${lib} qn_test_support GTest::gmock GTest::gtest_main)
  if(QN_PCH)
    # The test framework's and the standard library's headers that nearly every test file reads are
    # read once for the whole executable.
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <cstring> <cstdint> <algorithm>
                              <memory> <map> <functional>)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # In batches too: a test file's time goes mostly to instantiating the test framework's and the
  # standard library's templates, which a batch instantiates once.
  if(QN_UNITY)
    qn_unity(${name})
    # A fixture in a test file's anonymous namespace is, to GCC, one of a header's once the file is
    # read into its batch; each file still is a translation unit of its own in a plain build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # A test program's own files are compiled unoptimised, in some 40 % less time: what the tests
  # check is the libraries' code, optimised as the tree says. The crash and sampler tests read their
  # own frames back, which optimising changes, so they keep the tree's level.
  if(NOT name STREQUAL "qn_diagnostics_tests")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  qn_register_tests(${name} ${ARGN})
endfunction()

# qn_register_tests(name [COST n] [TIMEOUT seconds] [BATCHES n]): registers a GoogleTest
# executable's tests with CTest as qn_tests describes, labelled by name: pictures compared with
# golden images, the X11 screen, and the rest.
function(qn_register_tests name)
  cmake_parse_arguments(ARG "" "COST;TIMEOUT;BATCHES" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(schedule TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    list(APPEND schedule COST ${ARG_COST})
  endif()
  set(results ${CMAKE_BINARY_DIR}/test-results)
  set(env "QN_HEADLESS=1;QN_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} TEST_FILTER "*Golden*-*X11*:*Grab*" XML_OUTPUT_DIR ${results}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS golden ENVIRONMENT "${env}" ${schedule})
  # Tests that read pixels back from the display take it in turn: a window of another test on the
  # same display would show in their picture.
  gtest_discover_tests(${name} TEST_FILTER "*X11*:*Grab*" XML_OUTPUT_DIR ${results}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS x11 RESOURCE_LOCK x11_display ENVIRONMENT "${env}" ${schedule})
  set(plain "-*Golden*:*X11*:*Grab*")
  if(ARG_BATCHES AND QN_TEST_BATCHES)
    foreach(index RANGE 1 ${ARG_BATCHES})
      set(test ${name}.batch${index}of${ARG_BATCHES})
      math(EXPR shard "${index} - 1")
      # As the one-process-a-test form runs them: disabled tests too (none is left out unnoticed).
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${plain} --gtest_also_run_disabled_tests
        --gtest_brief=1 --gtest_output=xml:${results}/${test}.xml
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${test} PROPERTIES LABELS unit
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_BATCHES};GTEST_SHARD_INDEX=${shard}" ${schedule})
    endforeach()
  else()
    gtest_discover_tests(${name} TEST_FILTER "${plain}" XML_OUTPUT_DIR ${results}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit ENVIRONMENT "${env}" ${schedule})
  endif()
endfunction()
