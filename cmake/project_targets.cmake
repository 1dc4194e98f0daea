# A layer of the runner. Its objects are compiled once, position-independent (a shared
# library of tests may link them), and all layers' objects make the one archive `testrun`
# that other projects link (cmake/package.cmake). The suites link a layer on its own through
# the static library testrun_<name>. include/testrun/<name>/ holds the layer's contract
# (include/testrun/<name>/internal/ what only its tests and fuzzers need), src/ the rest. A
# layer sees the headers of the layers it names and nothing else, so an upward include does
# not compile. LAYERS and PRIVATE_LAYERS name lower layers; LIBS are other libraries.
function(testrun_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;PRIVATE_LAYERS;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "testrun_layer(${name}): no SOURCES")
  endif()
  set(objects testrun_${name}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${objects}
    PUBLIC "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(${objects} PRIVATE ${PROJECT_WARNINGS})
  # Only inside this build: the installed archive holds every layer and names none of them.
  list(TRANSFORM ARG_LAYERS REPLACE "(.+)" "$<BUILD_INTERFACE:testrun_\\1_objects>" OUTPUT_VARIABLE public_objects)
  list(TRANSFORM ARG_PRIVATE_LAYERS REPLACE "(.+)" "$<BUILD_INTERFACE:testrun_\\1_objects>"
       OUTPUT_VARIABLE private_objects)
  target_link_libraries(${objects} PUBLIC ${public_objects} ${ARG_LIBS} PRIVATE ${private_objects})
  set_property(GLOBAL APPEND PROPERTY TESTRUN_LAYER_OBJECTS ${objects})

  if(TESTRUN_BUILD_TESTS)
    list(TRANSFORM ARG_LAYERS PREPEND testrun_ OUTPUT_VARIABLE public_layers)
    list(TRANSFORM ARG_PRIVATE_LAYERS PREPEND testrun_ OUTPUT_VARIABLE private_layers)
    add_library(testrun_${name} STATIC)
    target_link_libraries(testrun_${name} PUBLIC ${objects} ${public_layers} PRIVATE ${private_layers})
  endif()
endfunction()

# A library of this repository that is not part of the runner (the application, the test
# support): its own include/ and src/, like a layer.
function(testrun_project_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "testrun_project_library(${target}): no SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target}
    PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A GoogleTest executable; each of its tests is one CTest test.
function(testrun_project_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "testrun_project_tests(${target}): no SOURCES")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Under Wine a listing that has not ended in time is asked for again (cmake/wine-run.sh).
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery_timeout 120)
  else()
    set(discovery_timeout 60)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${discovery_timeout} PROPERTIES TIMEOUT 300)
endfunction()

# The linkage of an executable that users run: static runtime where TESTRUN_STATIC_RUNTIME allows.
function(testrun_shipped_executable target)
  if(TESTRUN_STATIC_RUNTIME)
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
function(testrun_prebuild_terminfo target)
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
