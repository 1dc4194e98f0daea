# Proves the installed package from the outside: installs this build to a fresh prefix,
# configures and builds the example project against it (nothing of the build tree is
# visible to it), runs the example's executable and its discovered CTest tests.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DTOOLCHAIN=...] [-DEMULATOR=...]
#         [-DCXX_FLAGS=... -DLINKER_FLAGS=...] -P consumer_test.cmake
function(run)
  cmake_parse_arguments(ARG "" "EXPECT_STATUS;OUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${ARG_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${ARG_EXPECT_STATUS}")
    string(JOIN " " shown ${ARG_COMMAND})
    message(FATAL_ERROR "`${shown}` ended with ${status}, not ${ARG_EXPECT_STATUS}\n${out}\n${err}")
  endif()
  if(ARG_OUT)
    set(${ARG_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_in text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected to find:\n${needle}\nin:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(example_build "${WORK_DIR}/example")
run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" EXPECT_STATUS 0)
if(EXISTS "${prefix}/include/testrun/platform/internal" OR EXISTS "${prefix}/include/testrun/runner/internal")
  message(FATAL_ERROR "internal headers were installed")
endif()

set(configure "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${example_build}" "-DCMAKE_PREFIX_PATH=${prefix}"
              -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
if(CXX_FLAGS)
  list(APPEND configure "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
endif()
run(COMMAND ${configure} EXPECT_STATUS 0)
run(COMMAND "${CMAKE_COMMAND}" --build "${example_build}" -j2 EXPECT_STATUS 0)

file(GLOB example_exe "${example_build}/example_tests" "${example_build}/example_tests.exe")
run(COMMAND ${EMULATOR} ${example_exe} --test-threads 1 EXPECT_STATUS 0 OUT out)
expect_in("${out}" "running 6 tests\n")
expect_in("${out}" "test adds_small_numbers ... ok\n")
expect_in("${out}" "test fails_on_purpose ... ignored, fails on purpose\n")
expect_in("${out}" "test reading_past_the_end_panics - should panic ... ok\n")
expect_in("${out}" "test shouting_speed ... ok\n")
expect_in("${out}" "test result: ok. 5 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out")

# The failure on purpose, with its position relative to the example's own sources.
run(COMMAND ${EMULATOR} ${example_exe} --ignored EXPECT_STATUS 101 OUT out)
expect_in("${out}" "panicked at arithmetic_test.cpp:20:")
expect_in("${out}" "assertion `left == right` failed: a deliberate failure\n  left: 4\n right: 5\n")

run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${example_build}" -N EXPECT_STATUS 0 OUT listed)
foreach(name adds_small_numbers fails_on_purpose indexes_within_bounds reading_past_the_end_panics shouts_a_word
             shouting_speed)
  expect_in("${listed}" ": ${name}\n")
endforeach()
expect_in("${listed}" "Total Tests: 6")
run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${example_build}" -j2 --output-on-failure EXPECT_STATUS 0 OUT tested)
expect_in("${tested}" "100% tests passed, 0 tests failed out of 6")
message(STATUS "the installed package builds and runs the example project")
