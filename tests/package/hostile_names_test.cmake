# Builds the project in hostile_names/ (names, reasons and labels CMake reads as syntax),
# runs its discovered tests under real CTest with a JUnit file, and compares every verdict
# CTest gives with the executable's own JSON events (compare_verdicts.py). MODE:
#   package       against a fresh install of this build
#   subdirectory  with the runner's sources as its subdirectory
#
#   cmake -DMODE=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DPYTHON=... [-DTOOLCHAIN=...]
#         [-DEMULATOR=...] [-DCXX_FLAGS=... -DLINKER_FLAGS=...] -P hostile_names_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/package_test_support.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/build")
set(configure "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/package/hostile_names" -B "${consumer_build}"
              "-DTESTRUN_FROM=${MODE}" "-DTESTRUN_SOURCE_DIR=${SOURCE_DIR}" -DCMAKE_CXX_STANDARD=20
              -DCMAKE_CXX_EXTENSIONS=OFF)
if(MODE STREQUAL "package")
  run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" EXPECT_STATUS 0)
  list(APPEND configure "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
else()
  # The runner's own sources compile too: no optimisation makes that quicker.
  list(APPEND configure -DCMAKE_BUILD_TYPE=Debug)
endif()
append_build_options(configure)
run(COMMAND ${configure} EXPECT_STATUS 0)
run(COMMAND "${CMAKE_COMMAND}" --build "${consumer_build}" -j2 EXPECT_STATUS 0)

# The truth: the executable's own listing and run, in the environment CTest gives each test.
file(GLOB exe "${consumer_build}/hostile_tests" "${consumer_build}/hostile_tests.exe")
run(COMMAND ${EMULATOR} ${exe} --list --format json EXPECT_STATUS 0 OUT listing)
file(WRITE "${WORK_DIR}/listing.json" "${listing}")
run(COMMAND "${CMAKE_COMMAND}" -E env A=1 B=2 ${EMULATOR} ${exe} --format json EXPECT_STATUS 101 OUT events)
file(WRITE "${WORK_DIR}/run.json" "${events}")

# What CTest makes of it. Some cases fail on purpose, so CTest does too: its verdicts are
# compared one by one below.
run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" --show-only=json-v1 EXPECT_STATUS 0 OUT tests)
file(WRITE "${WORK_DIR}/ctest-tests.json" "${tests}")
run(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" -j2 --output-junit "${WORK_DIR}/ctest-junit.xml")

# As hostile_names/CMakeLists.txt gives them.
file(WRITE "${WORK_DIR}/expected.json"
     [==[{ "prefix": "hostile; [", "extra_args": ["--skip", "no; [such] case"], "labels": ["unit", "fast"],
          "environment": ["A=1", "B=2"] }]==])
run(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/compare_verdicts.py" "${WORK_DIR}" EXPECT_STATUS 0 OUT compared)
message(STATUS "${MODE}: ${compared}")
