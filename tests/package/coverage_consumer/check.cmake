# MODE coverage of consumer_test.cmake: the consumer beside this file, built against a fresh
# install, runs with a failing test. With coverage its data file is written; in a build with
# AddressSanitizer (CXX_FLAGS) LeakSanitizer's report is, and the status stays the run's.
run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" EXPECT_STATUS 0)

set(leak_check FALSE)
if(CXX_FLAGS MATCHES "sanitize=address")
  set(leak_check TRUE)
endif()
set(configure "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${consumer_build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
              "-DCMAKE_PREFIX_PATH=${prefix}")
append_build_options(configure)
if(leak_check)
  list(APPEND configure -DMEASURE_COVERAGE=OFF)
endif()
run(COMMAND ${configure} EXPECT_STATUS 0)
run(COMMAND "${CMAKE_COMMAND}" --build "${consumer_build}" -j2 EXPECT_STATUS 0)

file(GLOB exe "${consumer_build}/coverage_tests" "${consumer_build}/coverage_tests.exe")
execute_process(COMMAND ${EMULATOR} ${exe} --test-threads 1 WORKING_DIRECTORY "${consumer_build}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 101)
  message(FATAL_ERROR "the run ended with ${status}, not 101\n${out}\n${err}")
endif()
expect_in("${out}" "test fails_on_purpose ... FAILED\n")
expect_in("${out}" "test result: FAILED. 2 passed; 1 failed;")

if(leak_check)
  expect_in("${err}" "ERROR: LeakSanitizer: detected memory leaks")
  message(STATUS "coverage: a failing run of the consumer gets LeakSanitizer's report")
else()
  file(GLOB_RECURSE data "${consumer_build}/*coverage_test.cpp.gcda")
  if(NOT data)
    message(FATAL_ERROR "a failing run wrote no coverage data\n${out}\n${err}")
  endif()
  message(STATUS "coverage: a failing run of the consumer writes its coverage data")
endif()
