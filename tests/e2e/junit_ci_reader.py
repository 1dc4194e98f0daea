#!/usr/bin/python3
"""Reads a JUnit document with junitparser, the library CI-side tools read JUnit with, and
prints what it understood, so a test can compare that with what the executable knows.

usage: junit_ci_reader.py DOCUMENT

One line for the suites and one per test case, fields separated by tabs:
    suites  {tests} {failures} {errors} {skipped} {time}
    suite   {name} {tests} {failures} {errors} {skipped} {time}
    case    {classname} {name} {passed|failure|skipped|error} {time} {type} {text as JSON} {message}
The message comes last, as it is (it may hold tabs); type and text are "-" for a passed case."""
import json
import sys

from junitparser import JUnitXml


def out(*fields):
    sys.stdout.buffer.write("\t".join(str(f) for f in fields).encode("utf-8") + b"\n")


def main():
    xml = JUnitXml.fromfile(sys.argv[1])
    out("suites", xml.tests, xml.failures, xml.errors, xml.skipped, xml.time)
    for suite in xml:
        out("suite", suite.name, suite.tests, suite.failures, suite.errors, suite.skipped, suite.time)
        for case in suite:
            if not case.result:
                out("case", case.classname, case.name, "passed", case.time, "-", "-", "")
                continue
            for result in case.result:
                kind = type(result).__name__.lower()
                message = result.message if result.message is not None else "(none)"
                out("case", case.classname, case.name, kind, case.time, result.type or "-",
                    json.dumps(result.text), message)


if __name__ == "__main__":
    main()
