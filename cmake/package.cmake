# The runner as other projects use it: `testrun` (libtestrun.a, every layer's objects: all a
# test executable needs) and `testrun_main` (libtestrun_main.a, the ready main()), known
# outside as testrun::testrun and testrun::main, the same through find_package,
# add_subdirectory and FetchContent. Consumers are asked for C++20 only; the layers build
# as C++23 inside.
get_property(testrun_layer_objects GLOBAL PROPERTY TESTRUN_LAYER_OBJECTS)

add_library(testrun STATIC)
set_target_properties(testrun PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_features(testrun INTERFACE cxx_std_20)
target_include_directories(testrun INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
foreach(objects IN LISTS testrun_layer_objects)
  # Directly linked, so the objects go into the archive; inside the build the layers' usage
  # (include folders, system libraries, link options) comes along, and for the installed
  # package the same system libraries and link options are restated without the layers.
  target_link_libraries(testrun PUBLIC "$<BUILD_INTERFACE:${objects}>")
  get_target_property(links ${objects} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link AND NOT link MATCHES "testrun_([a-z]+_objects|api)")
      target_link_libraries(testrun INTERFACE "$<INSTALL_INTERFACE:${link}>")
    endif()
  endforeach()
  get_target_property(options ${objects} INTERFACE_LINK_OPTIONS)
  foreach(option IN LISTS options)
    if(option)
      target_link_options(testrun INTERFACE "$<INSTALL_INTERFACE:${option}>")
    endif()
  endforeach()
endforeach()
# Positions recorded by the checks and the registration macros are relative to the
# consumer's source root. Only the macros' view of file names changes: debug information
# keeps the real paths, so a debugger finds the sources.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(testrun INTERFACE "$<BUILD_INTERFACE:-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=>")
endif()

add_library(testrun_main STATIC "${CMAKE_CURRENT_SOURCE_DIR}/runner/registration/src/main.cpp")
set_target_properties(testrun_main PROPERTIES POSITION_INDEPENDENT_CODE ON EXPORT_NAME main)
target_compile_options(testrun_main PRIVATE ${PROJECT_WARNINGS})
target_link_libraries(testrun_main PUBLIC testrun)

add_library(testrun::testrun ALIAS testrun)
add_library(testrun::main ALIAS testrun_main)

if(NOT TESTRUN_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)
install(TARGETS testrun testrun_main EXPORT testrunTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
# The contract is the public folder, installed whole: what <testrun/testrun.hpp> includes,
# debug_text.hpp (debug_text_of, for your own debug_text overloads) and the detail/ the macros
# expand to. The layers' own headers are never installed.
install(DIRECTORY include/testrun DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

set(testrun_config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/testrun")
install(EXPORT testrunTargets NAMESPACE testrun:: DESTINATION "${testrun_config_dir}")
configure_package_config_file(cmake/testrunConfig.cmake.in "${PROJECT_BINARY_DIR}/testrunConfig.cmake"
                              INSTALL_DESTINATION "${testrun_config_dir}")
# 0.x: a minor version may break what the one before it offered.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/testrunConfigVersion.cmake"
                                 VERSION "${TESTRUN_VERSION}" COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/testrunConfig.cmake" "${PROJECT_BINARY_DIR}/testrunConfigVersion.cmake"
              cmake/testrunDiscoverTests.cmake cmake/testrunDiscoverTestsScript.cmake
              cmake/testrunLinkTestLibrary.cmake
        DESTINATION "${testrun_config_dir}")
