# testrun_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <arg>...]
#                        [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
#
# Adds one CTest test per case the executable registers, read from its own listing after
# each build (through the target's CROSSCOMPILING_EMULATOR when it has one). Each test runs
# the executable with the exact-name filter, so `ctest -R`, IDEs and CTest's parallelism
# see every case; TEST_PREFIX goes before each name. PROPERTIES (LABELS, TIMEOUT, ...) are set
# on every discovered test. An ignored case is there too, counted by CTest as skipped, with
# its reason as the label "ignored: <reason>". A listing that has not ended after
# DISCOVERY_TIMEOUT seconds (default 60) fails the build rather than hanging it.

function(testrun_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_testrun_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_testrun_include.cmake")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            "-DTEST_EMULATOR=${emulator}"
            "-DTEST_PREFIX=${ARG_TEST_PREFIX}"
            "-DTEST_DISCOVERY_TIMEOUT=${ARG_DISCOVERY_TIMEOUT}"
            "-DTEST_EXTRA_ARGS=${ARG_EXTRA_ARGS}"
            "-DTEST_PROPERTIES=${ARG_PROPERTIES}"
            "-DTESTS_FILE=${tests_file}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/testrunDiscoverTestsScript.cmake"
    BYPRODUCTS "${tests_file}"
    VERBATIM)
  # CTest reads this at test time; before the first build there is nothing to discover.
  file(WRITE "${include_file}"
       "if(EXISTS \"${tests_file}\")\n"
       "  include(\"${tests_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
