# Run after each build of a test executable: reads its listing and writes the CTest file
# with one test per case (see testrun_discover_tests).
if(TEST_EMULATOR)
  set(command ${TEST_EMULATOR} "${TEST_EXECUTABLE}")
else()
  set(command "${TEST_EXECUTABLE}")
endif()
execute_process(COMMAND ${command} --list
                TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "testrun_discover_tests: `${TEST_EXECUTABLE} --list` failed (${status}):\n${errors}")
endif()

set(content "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+): (test|benchmark)$")
    set(name "${CMAKE_MATCH_1}")
    set(arguments "")
    foreach(argument IN LISTS TEST_EXTRA_ARGS)
      string(APPEND arguments " [==[${argument}]==]")
    endforeach()
    set(emulator "")
    foreach(part IN LISTS TEST_EMULATOR)
      string(APPEND emulator "[==[${part}]==] ")
    endforeach()
    string(APPEND content
           "add_test([==[${TEST_PREFIX}${name}]==] ${emulator}[==[${TEST_EXECUTABLE}]==] --exact [==[${name}]==]${arguments})\n")
    if(TEST_PROPERTIES)
      set(properties "")
      foreach(part IN LISTS TEST_PROPERTIES)
        string(APPEND properties " [==[${part}]==]")
      endforeach()
      string(APPEND content "set_tests_properties([==[${TEST_PREFIX}${name}]==] PROPERTIES${properties})\n")
    endif()
  endif()
endforeach()
file(WRITE "${TESTS_FILE}" "${content}")
