# Each library has its own folder: include/<prefix>/ holds its contract (include/<prefix>/
# internal/ what only its tests and fuzzers need) and src/ the rest. A library sees the
# headers of what it links and nothing else, so an upward include does not compile.
function(project_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "project_library(${target}): no SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target}
    PUBLIC "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:${TESTRUN_INSTALL_INCLUDEDIR}>"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A GoogleTest executable; each of its tests is one CTest test.
function(project_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "project_tests(${target}): no SOURCES")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    PROJECT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PROJECT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Under Wine a listing that has not ended in time is asked for again (cmake/wine-run.sh).
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery_timeout 120)
  else()
    set(discovery_timeout 60)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${discovery_timeout} PROPERTIES TIMEOUT 300)
endfunction()

# The linkage of an executable that users run: static runtime where STATIC_RUNTIME allows.
function(project_shipped_executable target)
  if(STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# Terminfo fixtures for the tests of `target`: a Windows test cannot run tic or infocmp (Wine
# passes a Linux program neither its standard streams nor its exit status), so a Windows
# build runs them on the Linux host, into ${CMAKE_BINARY_DIR}/terminfo where
# test_support::terminfo_database and infocmp_output read them. SOURCES are files of terminfo
# sources, each compiled into <its name> and, with extended capabilities, <its name>-x;
# INFOCMP names entries of the system's database to describe. Linux tests run the tools
# themselves.
function(prebuild_terminfo target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;INFOCMP" ${ARGN})
  find_program(TIC_PROGRAM tic REQUIRED)
  find_program(INFOCMP_PROGRAM infocmp REQUIRED)
  set(dir "${CMAKE_BINARY_DIR}/terminfo")
  set(outputs)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(stem "${source}" NAME_WE)
    get_filename_component(source "${source}" ABSOLUTE)
    add_custom_command(
      OUTPUT "${dir}/${stem}.stamp"
      COMMAND "${CMAKE_COMMAND}" -E rm -rf "${dir}/${stem}" "${dir}/${stem}-x"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/${stem}" "${dir}/${stem}-x"
      COMMAND "${TIC_PROGRAM}" -o "${dir}/${stem}" "${source}"
      COMMAND "${TIC_PROGRAM}" -x -o "${dir}/${stem}-x" "${source}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${dir}/${stem}.stamp"
      DEPENDS "${source}"
      COMMENT "Compiling the terminfo fixtures ${stem} with tic"
      VERBATIM)
    list(APPEND outputs "${dir}/${stem}.stamp")
  endforeach()
  foreach(name IN LISTS ARG_INFOCMP)
    foreach(flag "" "-L")
      set(view "${dir}/infocmp/${name}${flag}.txt")
      add_custom_command(
        OUTPUT "${view}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/infocmp"
        COMMAND sh -c "\"$0\" -1 ${flag} \"$1\" > \"$2\"" "${INFOCMP_PROGRAM}" "${name}" "${view}"
        COMMENT "Describing the terminfo entry ${name} with infocmp ${flag}"
        VERBATIM)
      list(APPEND outputs "${view}")
    endforeach()
  endforeach()
  add_custom_target(${target}_terminfo DEPENDS ${outputs})
  add_dependencies(${target} ${target}_terminfo)
endfunction()
