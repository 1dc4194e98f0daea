#!/bin/sh
# Coverage is not collected by the Bazel build: nothing to merge or report.
exit 0
