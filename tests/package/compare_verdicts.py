"""Compares what CTest made of a discovered executable with the executable's own truth.

    compare_verdicts.py <dir>

The directory holds listing.json and run.json, the executable's `--list --format json` and
`--format json` event lines; ctest-tests.json, `ctest --show-only=json-v1`;
ctest-junit.xml, `ctest --output-junit`; and expected.json, the test prefix, the extra
arguments, and the labels and environment given to every test. Every listed case must be one CTest test, named
prefix + name, running exactly that case with both property lists whole, and CTest's
verdict must be the run's.
"""

import json
import sys
import xml.etree.ElementTree as ElementTree

CTEST_STATUS = {"ok": "run", "failed": "fail", "ignored": "notrun"}


def events(path):
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def property_of(test, name):
    for entry in test.get("properties", []):
        if entry["name"] == name:
            return entry["value"]
    return None


def main(directory):
    listing_path, run_path = f"{directory}/listing.json", f"{directory}/run.json"
    tests_path, junit_path = f"{directory}/ctest-tests.json", f"{directory}/ctest-junit.xml"
    with open(f"{directory}/expected.json", encoding="utf-8") as file:
        expected = json.load(file)
    prefix, extra_args = expected["prefix"], expected["extra_args"]
    labels, environment = expected["labels"], expected["environment"]
    faults = []
    listed = [e for e in events(listing_path) if e.get("event") == "discovered"]
    names = [e["name"] for e in listed]
    reasons = {e["name"]: e["ignore_message"] for e in listed if e["ignore"]}
    verdicts = {}
    for e in events(run_path):
        if e.get("type") == "test" and e.get("event") in CTEST_STATUS:
            if e["name"] in verdicts:
                faults.append(f"the run reports {e['name']!r} twice")
            verdicts[e["name"]] = e["event"]
    if sorted(verdicts) != sorted(names):
        faults.append(f"the run reports {sorted(verdicts)}, the listing holds {sorted(names)}")

    with open(tests_path, encoding="utf-8") as file:
        tests = json.load(file)["tests"]
    by_name = {}
    for test in tests:
        if test["name"] in by_name:
            faults.append(f"CTest holds {test['name']!r} twice")
        by_name[test["name"]] = test
    expected_names = sorted(prefix + name for name in names)
    if sorted(by_name) != expected_names:
        faults.append(f"CTest holds {sorted(by_name)}, expected {expected_names}")
    for name in names:
        test = by_name.get(prefix + name)
        if test is None:
            continue
        if test["command"][-2 - len(extra_args) :] != ["--exact", name] + extra_args:
            faults.append(f"{name!r} runs {test['command']}")
        wanted = list(labels)
        if name in reasons and reasons[name]:
            wanted.append("ignored: " + reasons[name])
        # CTest keeps labels sorted.
        if sorted(property_of(test, "LABELS") or []) != sorted(wanted):
            faults.append(f"{name!r} has the labels {property_of(test, 'LABELS')}, expected {wanted}")
        if property_of(test, "ENVIRONMENT") != environment:
            faults.append(f"{name!r} has the environment {property_of(test, 'ENVIRONMENT')}")

    cases = ElementTree.parse(junit_path).getroot().iter("testcase")
    seen = {}
    for case in cases:
        name = case.get("name")
        if name in seen:
            faults.append(f"CTest's JUnit holds {name!r} twice")
        seen[name] = case
    if sorted(seen) != expected_names:
        faults.append(f"CTest's JUnit holds {sorted(seen)}, expected {expected_names}")
    for name in names:
        case = seen.get(prefix + name)
        if case is None or name not in verdicts:
            continue
        status = case.get("status")
        if status != CTEST_STATUS[verdicts[name]]:
            faults.append(f"CTest says {status} for {name!r}, the run says {verdicts[name]}")
        output = case.findtext("system-out") or ""
        if "running 1 test\n" not in output or f"\ntest {name} ... " not in output:
            faults.append(f"the CTest test of {name!r} did not run that case alone:\n{output}")

    kinds = sorted(set(verdicts.values()))
    if kinds != ["failed", "ignored", "ok"]:
        faults.append(f"the run has only the verdicts {kinds}: it proves too little")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(names)} cases: CTest agrees with the run on every one")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
