# The installable package `testrun`: the runner's libraries and their contract headers
# (never the internal/ ones), a relocatable package configuration, and CTest discovery of
# registered cases. Consumers write find_package(testrun) and link testrun::testrun (and
# testrun::main for a ready main()).
include(CMakePackageConfigHelpers)

set(testrun_libraries text platform runner_checks runner_model reports runner testrun testrun_main)
set_target_properties(runner_checks PROPERTIES EXPORT_NAME checks)
set_target_properties(runner_model PROPERTIES EXPORT_NAME model)
set_target_properties(testrun_main PROPERTIES EXPORT_NAME main)
# Our headers need C++23; a consumer on an older default gets it from the target.
target_compile_features(testrun INTERFACE cxx_std_23)
target_include_directories(testrun_main PUBLIC "$<INSTALL_INTERFACE:${TESTRUN_INSTALL_INCLUDEDIR}>")

install(TARGETS ${testrun_libraries} EXPORT testrunTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        INCLUDES DESTINATION "${TESTRUN_INSTALL_INCLUDEDIR}")
foreach(library_dir text platform runner/checks runner/model reports runner/core runner/testrun)
  install(DIRECTORY "${library_dir}/include/" DESTINATION "${TESTRUN_INSTALL_INCLUDEDIR}"
          PATTERN internal EXCLUDE)
endforeach()

set(testrun_config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/testrun")
install(EXPORT testrunTargets NAMESPACE testrun:: DESTINATION "${testrun_config_dir}")
configure_package_config_file(cmake/testrunConfig.cmake.in "${CMAKE_BINARY_DIR}/testrunConfig.cmake"
                              INSTALL_DESTINATION "${testrun_config_dir}")
write_basic_package_version_file("${CMAKE_BINARY_DIR}/testrunConfigVersion.cmake"
                                 VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/testrunConfig.cmake" "${CMAKE_BINARY_DIR}/testrunConfigVersion.cmake"
              cmake/testrunDiscoverTests.cmake cmake/testrunDiscoverTestsScript.cmake
        DESTINATION "${testrun_config_dir}")
