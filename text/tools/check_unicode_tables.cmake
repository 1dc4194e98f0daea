# Fails unless generating the tables now gives the committed file byte for byte.
# Run by CTest with GENERATOR, UCD_DIR, COMMITTED and FRESH set.
set(regenerate "python3 text/tools/generate_unicode_tables.py ${UCD_DIR} (from the repository root)")

# Looked up here rather than at configure time, so that installing Python needs no new configure.
find_program(PYTHON3 NAMES python3)
if(NOT PYTHON3)
  message(FATAL_ERROR "python3 not found: it is needed to check that text/src/unicode_tables.inc is current")
endif()
foreach(name UnicodeData.txt PropList.txt SpecialCasing.txt)
  if(NOT EXISTS "${UCD_DIR}/${name}")
    message(FATAL_ERROR "${UCD_DIR}/${name} not found: install the unicode-data package "
                        "(or configure with -DTESTRUN_UNICODE_DATA_DIR=<folder>) to check the Unicode tables")
  endif()
endforeach()

file(REMOVE "${FRESH}")
execute_process(COMMAND "${PYTHON3}" "${GENERATOR}" "${UCD_DIR}" --output "${FRESH}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed (${status}): ${regenerate}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}" "${FRESH}"
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "text/src/unicode_tables.inc differs from what the generator makes of ${UCD_DIR} "
                      "(see ${FRESH}); regenerate it with: ${regenerate}")
endif()
message(STATUS "text/src/unicode_tables.inc is current")
