# Run after each build of a test executable: reads its listing (one JSON event a line) and
# writes the CTest file with one test per case (see testrun_discover_tests).
#
#   cmake -DTEST_EXECUTABLE=<path> -DTEST_PARAMETERS=<file> -DTESTS_FILE=<path> -P testrunDiscoverTestsScript.cmake
#
# The parameters file sets TEST_PREFIX, TEST_DISCOVERY_TIMEOUT, TEST_EMULATOR (a list),
# TEST_EMULATOR_CODE and TEST_ARGUMENTS_CODE (arguments as CMake code, each ending or
# beginning with a space), TEST_PROPERTIES_CODE (names and values as CMake code, LABELS
# apart) and TEST_LABELS (the given labels, one list).
include("${TEST_PARAMETERS}")

include("${CMAKE_CURRENT_LIST_DIR}/testrunDiscoverTests.cmake")

execute_process(COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --list --format json
                TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "testrun_discover_tests: `${TEST_EXECUTABLE} --list --format json` failed (${status}):\n${errors}")
endif()

# The listing becomes a list of its lines. A name or reason may hold `;`, `[`, `]` and `\`,
# which CMake's list splitting reads as separators, brackets and escapes: control characters
# stand in for them while the lines are split, since JSON escapes every control character
# and so a listing holds none.
string(ASCII 1 backslash_stand_in)
string(ASCII 2 open_stand_in)
string(ASCII 3 close_stand_in)
string(ASCII 4 semicolon_stand_in)
string(REPLACE "\\" "${backslash_stand_in}" listing "${listing}")
string(REPLACE "[" "${open_stand_in}" listing "${listing}")
string(REPLACE "]" "${close_stand_in}" listing "${listing}")
string(REPLACE ";" "${semicolon_stand_in}" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# The run of one case ends with its counts: the console formats' summary, the JSON suite
# event or the JUnit suite. Neither regular expression holds a `;`, which would split it in
# several.
string(CONCAT skipped [==[test result: ok\. 0 passed. 0 failed. 1 ignored. ]==]
                      [==[|"event": "ok", "passed": 0, "failed": 0, "ignored": 1, ]==]
                      [==[|errors="0" failures="0" tests="1" skipped="1" ]==])
string(CONCAT ran_nothing [==[test result: ok\. 0 passed. 0 failed. 0 ignored. 0 measured. ]==]
                          [==[|"event": "ok", "passed": 0, "failed": 0, "ignored": 0, "measured": 0, ]==]
                          [==[|errors="0" failures="0" tests="0" ]==])

set(content "")
testrun_bracket_argument("${TEST_EXECUTABLE}" executable)
foreach(line IN LISTS lines)
  string(REPLACE "${backslash_stand_in}" "\\" line "${line}")
  string(REPLACE "${open_stand_in}" "[" line "${line}")
  string(REPLACE "${close_stand_in}" "]" line "${line}")
  string(REPLACE "${semicolon_stand_in}" ";" line "${line}")
  string(JSON event ERROR_VARIABLE not_json GET "${line}" event)
  if(not_json OR NOT event STREQUAL "discovered")
    continue()
  endif()
  string(JSON name GET "${line}" name)
  string(JSON ignored GET "${line}" ignore)
  string(JSON reason GET "${line}" ignore_message)
  testrun_bracket_argument("${TEST_PREFIX}${name}" test)
  testrun_bracket_argument("${name}" exact)
  string(APPEND content "add_test(${test} ${TEST_EMULATOR_CODE}${executable} --exact ${exact}${TEST_ARGUMENTS_CODE})\n")
  # An ignored case runs nothing and says so, as a case that skips itself does: CTest counts
  # both as skipped.
  set(labels "${TEST_LABELS}")
  if(ignored AND NOT reason STREQUAL "")
    # Last, so that a bracket in the reason cannot join it to another label; `\;` keeps a
    # `;` in the label.
    string(REPLACE ";" "\\;" reason "${reason}")
    if(labels STREQUAL "")
      set(labels "ignored: ${reason}")
    else()
      string(APPEND labels ";ignored: ${reason}")
    endif()
  endif()
  string(APPEND content "set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION [==[${skipped}]==]"
                        " FAIL_REGULAR_EXPRESSION [==[${ran_nothing}]==]${TEST_PROPERTIES_CODE}")
  if(NOT labels STREQUAL "")
    testrun_bracket_argument("${labels}" labels)
    string(APPEND content " LABELS ${labels}")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${TESTS_FILE}" "${content}")
