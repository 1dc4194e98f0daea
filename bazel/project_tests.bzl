"""The GoogleTest executables of the suites, declared the same way in every BUILD file."""

def project_tests(name, srcs, deps = [], size = "small", timeout = "short", local_defines = None, **kwargs):
    """A cc_test of GoogleTest cases, like CMake's testrun_project_tests.

    It is linked statically like the CMake suites, gets GoogleTest's main, and finds the
    files it reads from the runfiles folder: PROJECT_SOURCE_DIR is the test's working
    directory unless local_defines says otherwise.
    """
    native.cc_test(
        name = name,
        srcs = srcs,
        size = size,
        timeout = timeout,
        linkstatic = True,
        local_defines = local_defines if local_defines != None else ['PROJECT_SOURCE_DIR=\\".\\"'],
        deps = deps + ["@googletest//:gtest_main"],
        **kwargs
    )
