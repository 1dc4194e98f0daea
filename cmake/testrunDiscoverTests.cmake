# testrun_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <arg>...]
#                        [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
#
# Adds one CTest test per case the executable registers, read from its own listing after
# each build (through the target's CROSSCOMPILING_EMULATOR when it has one). Each test runs
# the executable with the exact-name filter, so `ctest -R`, IDEs and CTest's parallelism
# see every case; TEST_PREFIX goes before each name. PROPERTIES (LABELS, ENVIRONMENT,
# TIMEOUT, ...) are set on every discovered test, a list value ("A=1;B=2") whole. CTest
# counts a case that passed as passed, one that failed as failed, and an ignored case, or
# one that skipped itself at run time, as skipped; an ignored case also carries its reason
# as the label "ignored: <reason>". A test whose run selected no case fails, so a case the
# filter cannot reach never passes unseen. A listing that has not ended after
# DISCOVERY_TIMEOUT seconds (default 60) fails the build rather than hanging it.

include_guard(GLOBAL)

# `text` as a bracket argument that nothing in it can close; also used by the post-build
# script.
function(testrun_bracket_argument text out)
  string(LENGTH "${text}" length)
  # The text may also end in what would complete the closing bracket early.
  set(equals "")
  string(FIND "${text}]]" "]]" at)
  while(NOT at EQUAL length)
    string(APPEND equals "=")
    string(FIND "${text}]${equals}]" "]${equals}]" at)
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(testrun_discover_tests target)
  # Each argument is read as given: cmake_parse_arguments would split a value holding `;`
  # into several and join those after an unbalanced `[`.
  set(keywords TEST_PREFIX EXTRA_ARGS DISCOVERY_TIMEOUT PROPERTIES)
  set(test_prefix "")
  set(timeout 60)
  set(arguments_code "")
  set(properties_code "")
  set(labels "")
  set(keyword "")
  set(property "")
  set(indices "")
  if(ARGC GREATER 1)
    math(EXPR last "${ARGC} - 1")
    foreach(index RANGE 1 ${last})
      list(APPEND indices ${index})
    endforeach()
  endif()
  foreach(index IN LISTS indices)
    set(argument "${ARGV${index}}")
    if(argument IN_LIST keywords AND property STREQUAL "")
      set(keyword "${argument}")
      continue()
    endif()
    if(keyword STREQUAL "TEST_PREFIX")
      set(test_prefix "${argument}")
    elseif(keyword STREQUAL "DISCOVERY_TIMEOUT")
      set(timeout "${argument}")
    elseif(keyword STREQUAL "EXTRA_ARGS")
      testrun_bracket_argument("${argument}" quoted)
      string(APPEND arguments_code " ${quoted}")
    elseif(keyword STREQUAL "PROPERTIES")
      # Names and values alternate; the labels go on last, with an ignored case's own.
      if(property STREQUAL "")
        set(property "${argument}")
      else()
        if(property STREQUAL "LABELS")
          set(labels "${argument}")
        else()
          testrun_bracket_argument("${property}" name)
          testrun_bracket_argument("${argument}" value)
          string(APPEND properties_code " ${name} ${value}")
        endif()
        set(property "")
      endif()
    else()
      message(FATAL_ERROR "testrun_discover_tests(${target}): unexpected argument `${argument}`")
    endif()
  endforeach()
  if(NOT property STREQUAL "")
    message(FATAL_ERROR "testrun_discover_tests(${target}): the property ${property} has no value")
  endif()
  if(NOT timeout MATCHES "^[0-9]+([.][0-9]+)?$")
    message(FATAL_ERROR "testrun_discover_tests(${target}): DISCOVERY_TIMEOUT `${timeout}` is not a number of seconds")
  endif()

  set(emulator_code "")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  foreach(part IN LISTS emulator)
    testrun_bracket_argument("${part}" quoted)
    string(APPEND emulator_code "${quoted} ")
  endforeach()

  # What the post-build script needs, as CMake code it includes: a command line would lose
  # the `;` in a value. Generated, so that generator expressions in the values still work.
  set(parameters "")
  foreach(pair PREFIX=test_prefix DISCOVERY_TIMEOUT=timeout EMULATOR=emulator EMULATOR_CODE=emulator_code
               ARGUMENTS_CODE=arguments_code PROPERTIES_CODE=properties_code LABELS=labels)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 variable)
    testrun_bracket_argument("${${variable}}" value)
    string(APPEND parameters "set(TEST_${name} ${value})\n")
  endforeach()
  set(parameters_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_testrun_parameters_$<CONFIG>.cmake")
  file(GENERATE OUTPUT "${parameters_file}" CONTENT "${parameters}")

  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_testrun_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_testrun_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            "-DTEST_PARAMETERS=${parameters_file}"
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
