# What the package test scripts share (consumer_test.cmake, hostile_names_test.cmake): running
# a command with an expected status, looking for texts, and the build options every
# consumer takes from the build under test.

# run(COMMAND cmd... [EXPECT_STATUS s] [OUT var]): runs cmd; a status other than s (when
# given) fails with the command, its output and its errors.
function(run)
  cmake_parse_arguments(ARG "" "EXPECT_STATUS;OUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${ARG_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(DEFINED ARG_EXPECT_STATUS AND NOT "${status}" STREQUAL "${ARG_EXPECT_STATUS}")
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

function(expect_not_in text needle)
  string(FIND "${text}" "${needle}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "expected not to find:\n${needle}\nin:\n${text}")
  endif()
endfunction()

# Appends to the configure command in `var` what the build under test was made with: its
# toolchain (a cross build) and its compiler and linker flags (a sanitizer build, whose
# instrumented libraries need the same instrumentation in the consumer).
macro(append_build_options var)
  if(TOOLCHAIN)
    list(APPEND ${var} "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  if(CXX_FLAGS)
    list(APPEND ${var} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  endif()
endmacro()
