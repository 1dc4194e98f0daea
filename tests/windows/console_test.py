#!/usr/bin/env python3
"""The Windows console as the reports meet it, shown on a real Wine console: Wine gives a
program whose standard streams are a pseudo-terminal a console, whose text attributes it
renders as ANSI escapes on that terminal.

usage: console_test.py DASHBOARD_EXE TERMINAL_TESTS_EXE"""
import sys

import wine_harness

GREEN_OK = b"\x1b[32mok"


def check(condition, what, shown=b""):
    if not condition:
        print("FAILED: " + what)
        if shown:
            print(repr(shown[:2000]))
        sys.exit(1)
    print("ok: " + what)


def main():
    dashboard, terminal_tests = sys.argv[1], sys.argv[2]
    no_description = {"TERM": None, "TERMINFO": None, "TERMINFO_DIRS": None, "MSYSCON": None}

    status, shown = wine_harness.run_on_terminal([dashboard], no_description)
    check(status == 0, "a run on a console passes")
    check(GREEN_OK in shown, "automatic colour on a console sets the green attribute for ok", shown)
    check(b"test result: " in shown and b"5 passed" in shown, "the summary reaches the console", shown)

    for args, what in (([ "--no-capture"], "--no-capture"), (["--color", "never"], "--color never")):
        status, shown = wine_harness.run_on_terminal([dashboard] + args, no_description)
        check(status == 0 and b"5 passed" in shown and GREEN_OK not in shown,
              "no colour on a console with " + what, shown)

    # The console-attribute terminal against the console's own attributes, read back.
    status, shown = wine_harness.run_on_terminal([terminal_tests, "--gtest_filter=WindowsConsole.*"], no_description)
    # The console draws spaces as cursor moves: compare without them.
    text = wine_harness.strip_escapes(shown).replace(b" ", b"")
    check(status == 0 and b"[PASSED]1test." in text and b"SKIPPED" not in text,
          "attribute defaults and changes read back from the console", text)


if __name__ == "__main__":
    main()
