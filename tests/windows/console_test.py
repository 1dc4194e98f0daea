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

    for args, env, what in (
            (["--no-capture"], {}, "--no-capture"),
            ([], {"TESTRUN_NOCAPTURE": "1"}, "TESTRUN_NOCAPTURE"),
            (["--color", "never"], {}, "--color never")):
        status, shown = wine_harness.run_on_terminal([dashboard] + args, {**no_description, **env})
        check(status == 0 and b"5 passed" in shown and GREEN_OK not in shown,
              "no colour on a console with " + what, shown)

    # With TERM naming a system description, its escapes (xterm's sgr0 holds "ESC ( B") go
    # through the console to the terminal; console attributes never show that sequence.
    status, shown = wine_harness.run_on_terminal([dashboard], {**no_description, "TERM": "xterm-256color"})
    check(status == 0 and GREEN_OK in shown and b"\x1b(B\x1b[m" in shown,
          "automatic colour on a console with a system description writes its escapes", shown)

    # The console-attribute terminal against the console's own colours, read back.
    status, shown = wine_harness.run_on_terminal([terminal_tests, "--gtest_filter=WindowsConsole.*"], no_description)
    # The console draws spaces as cursor moves: compare without them.
    text = wine_harness.strip_escapes(shown).replace(b" ", b"")
    check(status == 0 and b"[PASSED]1test." in text and b"SKIPPED" not in text,
          "colour defaults and every palette colour read back from the console", text)


if __name__ == "__main__":
    main()
