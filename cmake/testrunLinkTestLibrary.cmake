# testrun_link_test_library(<target> <library>...)
#
# Links each static library of tests into the target with all of its object files. A
# TESTRUN_TEST registers its case when a static object of its file is built, and nothing in
# the program refers to that file otherwise: linked the usual way, the linker drops the
# object file and the case silently with it.

function(testrun_link_test_library target)
  if(NOT ARGN)
    message(FATAL_ERROR "testrun_link_test_library(${target}): no library given")
  endif()
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()
