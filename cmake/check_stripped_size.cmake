# Fails when an executable, stripped of its symbols, is larger than LIMIT bytes.
#   cmake -DSTRIP=<strip> -DEXECUTABLE=<path> -DLIMIT=<bytes> -DWORK_DIR=<dir> -P check_stripped_size.cmake
get_filename_component(name "${EXECUTABLE}" NAME)
set(stripped "${WORK_DIR}/${name}.stripped")
execute_process(COMMAND "${STRIP}" -o "${stripped}" "${EXECUTABLE}" RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot strip ${EXECUTABLE}: ${error}")
endif()
file(SIZE "${stripped}" size)
file(REMOVE "${stripped}")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes stripped, more than the ${LIMIT} allowed")
endif()
message(STATUS "${name}: ${size} bytes stripped (at most ${LIMIT})")
