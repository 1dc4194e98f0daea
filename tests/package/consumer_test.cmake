# Proves the runner from the outside, as another project takes it. MODE:
#   install       installs this build to a fresh prefix and builds examples/ against it
#   package       the clashing consumer (tests/package/consumer) against a fresh install
#   subdirectory  the clashing consumer with the runner's sources as its subdirectory
#   fetchcontent  the same through FetchContent, offline
#   coverage      a consumer with coverage (or, with AddressSanitizer, the leak check) whose
#                 run fails: coverage_consumer/check.cmake
# Each builds, runs the executable and its discovered CTest tests.
#
#   cmake -DMODE=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DTOOLCHAIN=...] [-DEMULATOR=...]
#         [-DCXX_COMPILER=...] [-DCXX_FLAGS=... -DLINKER_FLAGS=...] [-DGDB=...] -P consumer_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/package_test_support.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/build")
if(MODE STREQUAL "coverage")
  include("${CMAKE_CURRENT_LIST_DIR}/coverage_consumer/check.cmake")
  return()
endif()

if(MODE STREQUAL "install" OR MODE STREQUAL "package")
  run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" EXPECT_STATUS 0)
  # Two archives and the contract headers, nothing of the layers' internals.
  file(GLOB archives RELATIVE "${prefix}/lib" "${prefix}/lib/*.a")
  list(SORT archives)
  if(NOT archives STREQUAL "libtestrun.a;libtestrun_main.a")
    message(FATAL_ERROR "the install holds the archives ${archives}")
  endif()
  # The public folder and nothing else: no layer's own header.
  file(GLOB_RECURSE headers RELATIVE "${prefix}/include" "${prefix}/include/*")
  list(SORT headers)
  set(expected_headers
    testrun/bencher.hpp testrun/check.hpp testrun/debug_text.hpp testrun/detail/check_failures.hpp
    testrun/detail/debug_writer.hpp testrun/detail/type_kinds.hpp testrun/panic.hpp testrun/registration.hpp
    testrun/skip.hpp testrun/testrun.hpp)
  if(NOT headers STREQUAL expected_headers)
    message(FATAL_ERROR "the install holds the headers ${headers}")
  endif()
endif()

if(MODE STREQUAL "install")
  set(source "${SOURCE_DIR}/examples")
else()
  set(source "${WORK_DIR}/source")
  file(COPY "${SOURCE_DIR}/tests/package/consumer/" DESTINATION "${source}")
  file(COPY "${SOURCE_DIR}/examples/arithmetic_test.cpp" "${SOURCE_DIR}/examples/words_test.cpp"
       DESTINATION "${source}")
endif()
set(configure "${CMAKE_COMMAND}" -S "${source}" -B "${consumer_build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
              "-DTESTRUN_FROM=${MODE}" "-DTESTRUN_SOURCE_DIR=${SOURCE_DIR}")
if(MODE STREQUAL "install" OR MODE STREQUAL "package")
  list(APPEND configure "-DCMAKE_PREFIX_PATH=${prefix}")
else()
  # The runner's own sources compile too: no optimisation makes that quicker.
  list(APPEND configure -DCMAKE_BUILD_TYPE=Debug)
endif()
if(NOT MODE STREQUAL "install")
  # The package asks for C++20 only.
  list(APPEND configure -DCMAKE_CXX_STANDARD=20 -DCMAKE_CXX_EXTENSIONS=OFF)
endif()
if(CXX_COMPILER)
  list(APPEND configure "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
endif()
append_build_options(configure)
run(COMMAND ${configure} EXPECT_STATUS 0)
run(COMMAND "${CMAKE_COMMAND}" --build "${consumer_build}" -j2 EXPECT_STATUS 0 OUT built)
expect_not_in("${built}" "-std=gnu++23")

if(MODE STREQUAL "subdirectory" OR MODE STREQUAL "fetchcontent")
  # As a subproject the runner needs nothing but a compiler.
  file(READ "${consumer_build}/CMakeCache.txt" cache)
  foreach(dependency GTest_DIR benchmark_DIR ICU_INCLUDE_DIR Python3_EXECUTABLE)
    expect_not_in("${cache}" "${dependency}:")
  endforeach()
endif()

if(MODE STREQUAL "install")
  set(exe_name example_tests)
  set(count 6)
  set(prefix_name "")
else()
  set(exe_name consumer_tests)
  set(count 12)
  set(prefix_name "consumer.")
endif()
file(GLOB exe "${consumer_build}/${exe_name}" "${consumer_build}/${exe_name}.exe")
run(COMMAND ${EMULATOR} ${exe} --test-threads 1 EXPECT_STATUS 0 OUT out)
math(EXPR passed "${count} - 1")
expect_in("${out}" "running ${count} tests\n")
expect_in("${out}" "test adds_small_numbers ... ok\n")
expect_in("${out}" "test fails_on_purpose ... ignored, fails on purpose\n")
expect_in("${out}" "test reading_past_the_end_panics - should panic ... ok\n")
expect_in("${out}" "test shouting_speed ... ok\n")
if(NOT MODE STREQUAL "install")
  expect_in("${out}" "test kept_from_a_static_library ... ok\n")
endif()
expect_in("${out}" "test result: ok. ${passed} passed; 0 failed; 1 ignored; 0 measured; 0 filtered out")

# The failure on purpose, with its position relative to the consumer's source root.
run(COMMAND ${EMULATOR} ${exe} --ignored EXPECT_STATUS 101 OUT out)
expect_in("${out}" "panicked at arithmetic_test.cpp:20:71:\n")
expect_in("${out}" "assertion `left == right` failed: a deliberate failure\n  left: 4\n right: 5\n")

# Positions are the compiler's, the same whichever compiles the consumer: a registered test
# stands where its name would be written right after the macro's parenthesis, at the line of
# the macro's name (src/positions_test.cpp also checks where checks stand).
if(NOT MODE STREQUAL "install")
  run(COMMAND ${EMULATOR} ${exe} --format json --list EXPECT_STATUS 0 OUT listed_json)
  expect_in("${listed_json}" "\"name\": \"registered_with_blanks\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"src/positions_test.cpp\", \"start_line\": 60, \"start_col\": 14, \"end_line\": 60, \"end_col\": 36 }")
  expect_in("${listed_json}" "\"name\": \"registered_on_the_next_line\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"src/positions_test.cpp\", \"start_line\": 62, \"start_col\": 25, \"end_line\": 62, \"end_col\": 52 }")
endif()

# The CI formats need no gate in a consumer's executable.
run(COMMAND ${EMULATOR} ${exe} --format json --shuffle --exact adds_small_numbers EXPECT_STATUS 0 OUT out)
expect_in("${out}" "{ \"type\": \"test\", \"name\": \"adds_small_numbers\", \"event\": \"ok\"")
run(COMMAND ${EMULATOR} ${exe} --format junit --exact adds_small_numbers EXPECT_STATUS 0 OUT out)
expect_in("${out}" "<testcase classname=\"")

run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" -N EXPECT_STATUS 0 OUT listed)
foreach(name adds_small_numbers fails_on_purpose indexes_within_bounds reading_past_the_end_panics shouts_a_word
             shouting_speed)
  expect_in("${listed}" ": ${prefix_name}${name}\n")
endforeach()
# Nothing of the runner's own suites reaches the consumer's CTest.
expect_in("${listed}" "Total Tests: ${count}")
run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" -j2 --output-on-failure EXPECT_STATUS 0 OUT tested)
expect_in("${tested}" "100% tests passed, 0 tests failed out of ${count}")
# The ignored case is skipped, not passed, and its reason is its label.
string(REGEX MATCH "${prefix_name}fails_on_purpose [.]*[*]+Skipped" skipped "${tested}")
if(NOT skipped)
  message(FATAL_ERROR "the ignored case was not skipped:\n${tested}")
endif()
if(NOT MODE STREQUAL "install")
  run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" --print-labels EXPECT_STATUS 0 OUT labels)
  expect_in("${labels}" "ignored: fails on purpose")
  expect_in("${labels}" "consumer")
endif()

# A debugger finds the consumer's sources from a breakpoint in a test, though the positions
# the runner reports are relative.
if(GDB)
  run(COMMAND "${GDB}" -batch -nx -ex "break platform::output_file_count" -ex run
              --args ${exe} --exact own_names_beside_the_runners --test-threads 1
      EXPECT_STATUS 0 OUT debugged)
  expect_in("${debugged}" "hit Breakpoint 1, platform::output_file_count ()")
  expect_in("${debugged}" "4\tstd::size_t output_file_count() { return 7; }")
endif()
message(STATUS "${MODE}: the consumer builds and runs")
