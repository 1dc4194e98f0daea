#!/usr/bin/env python3
"""The Windows executables say exactly what the Linux ones say: the same bytes on standard
output and standard error and the same exit status, for runs, listings and command-line
errors in every format (run times and thread ids masked). The Linux output is the one the
Linux suite checks against jq, xmllint and the golden texts, so this carries those checks
over to Windows. It also shows that no report holds a carriage return.

usage: parity_test.py LINUX_BUILD_DIR WINDOWS_BUILD_DIR"""
import os
import re
import sys

import wine_harness

UNSTABLE = {"TESTRUN_UNSTABLE": "1", "TERM": None, "MSYSCON": None}
Z = ["-Z", "unstable-options"]

DASHBOARD = "crates/app/dashboard_projection_tests"
FIXTURE = "tests/fixtures/runner_fixture_tests"
# A project's own executable, whose JUnit document is the one CI servers read.
JUNIT_CI = "tests/fixtures/junit_ci_fixture_tests"

# Each case is (executable, arguments) or (executable, arguments, extra environment).
CASES = [
    (DASHBOARD, ["--test-threads", "1"]),
    (DASHBOARD, ["--list"]),
    (DASHBOARD, ["--test-threads", "1", "--skip", "url", "--exact", "dashboard_projection_maps_snapshot_fields"]),
    (DASHBOARD, ["--help"]),
    (DASHBOARD, ["--bogus"]),
    (DASHBOARD, ["--color=purple"]),
    (DASHBOARD, ["--format", "json"]),
    (DASHBOARD, ["--test-threads", "0"]),
    (DASHBOARD, ["--shuffle"]),
    (FIXTURE, ["--test-threads", "1", "check_fails", "check_eq_fails", "print_and_fail", "should_panic"]),
    (FIXTURE, ["--test-threads", "1", "--show-output", "print_and_pass", "ignored"]),
    # What the structured-format tests feed to jq and xmllint on Linux.
    (FIXTURE, Z + ["--format", "json", "--test-threads", "1", "print_and_fail", "should_panic_not_raised",
                   "ignored_with_message", "print_and_pass"]),
    (FIXTURE, Z + ["--format", "junit", "--test-threads", "1", "--ensure-time", "--show-output", "print_and_fail",
                   "should_panic_not_raised", "ignored_with_message", "slow_pass", "print_and_pass"],
     {"TESTRUN_TIME_UNIT": "100,200"}),
    # What tests/e2e/junit_ci_test.cpp validates and reads with junitparser on Linux.
    (JUNIT_CI, ["--format", "junit", "--test-threads", "1"]),
    (JUNIT_CI, ["--format", "json", "--test-threads", "1"]),
] + [
    (exe, Z + ["--format", fmt, "--test-threads", "1"] + extra)
    for fmt in ("pretty", "terse", "json", "junit")
    for exe, extra in ((DASHBOARD, []), (DASHBOARD, ["--list"]), (FIXTURE, ["check_fails", "print_and_pass"]),
                       (DASHBOARD, ["--shuffle-seed", "7", "--report-time"]))
]


def main():
    linux_dir, windows_dir = sys.argv[1], sys.argv[2]
    if not os.path.exists(os.path.join(linux_dir, DASHBOARD)):
        print(f"FAILED: no Linux build in {linux_dir}: build the default preset first (scripts/test.sh)")
        sys.exit(1)
    failures = 0
    for exe, args, *extra in CASES:
        env = {**UNSTABLE, **(extra[0] if extra else {})}
        linux_exe, windows_exe = os.path.join(linux_dir, exe), os.path.join(windows_dir, exe + ".exe")
        linux = wine_harness.run([linux_exe] + args, env, windows=False)
        windows = wine_harness.run([windows_exe] + args, env)
        # The help names the program as it was started, which Wine gives as a Windows path.
        linux = (linux[0], re.sub(rb"^Usage: \S+ ", b"Usage: {PROGRAM} ", linux[1]), linux[2])
        windows = (windows[0], re.sub(rb"^Usage: \S+ ", b"Usage: {PROGRAM} ", windows[1]), windows[2])
        what = " ".join([os.path.basename(exe)] + args)
        same = linux[0] == windows[0] and wine_harness.mask(linux[1]) == wine_harness.mask(windows[1]) and \
            wine_harness.mask(linux[2]) == wine_harness.mask(windows[2])
        carriage_return = b"\r" in windows[1] or b"\r" in windows[2]
        if same and not carriage_return:
            print("ok: " + what)
            continue
        failures += 1
        print("FAILED: " + what + (" (carriage return in the output)" if carriage_return else ""))
        for name, l, w in (("status", linux[0], windows[0]), ("stdout", linux[1], windows[1]),
                           ("stderr", linux[2], windows[2])):
            if name == "status" and l != w or name != "status" and wine_harness.mask(l) != wine_harness.mask(w):
                print(f"  {name}: linux {l!r:.600}\n  {name}: windows {w!r:.600}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
