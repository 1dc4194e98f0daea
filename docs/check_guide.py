#!/usr/bin/env python3
"""Keeps the user guide true: its code compiles and its sessions print what they show.

  - Every ```cpp block of a page must stand, line for line, in one of the sources under
    examples/, which the build compiles into the guide's executables.
  - Every ```console block is a session: each line starting with "$ " is a command (an
    optional VAR=value prefix, then one of the guide's executables and its arguments), and
    the lines up to the next command are what it prints on standard output. The checker
    runs each command and compares. Thread ids and times, which change from run to run,
    are compared as patterns: "(N)" for a thread id, "0.00s" for a time, 0.0 for a JSON
    "exec_time".

usage: check_guide.py DOCS_DIR BIN_DIR
"""
import os
import re
import shlex
import subprocess
import sys

FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.S | re.M)
THREAD_ID = re.compile(r"\(\d+\)")
SECONDS = re.compile(r"\b\d+\.\d+s\b")
EXEC_TIME = re.compile(r'"exec_time": [0-9.e-]+')


def normalise(text: str) -> str:
    text = EXEC_TIME.sub('"exec_time": 0.0', text)
    return SECONDS.sub("0.00s", THREAD_ID.sub("(N)", text))


def example_sources(docs: str) -> str:
    texts = []
    for root, _, files in os.walk(os.path.join(docs, "examples")):
        for name in sorted(files):
            if name.endswith((".cpp", ".hpp")):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    texts.append(f.read())
    return "\n".join(texts)


def sessions(block: str):
    command, output = None, []
    for line in block.splitlines(keepends=True):
        if line.startswith("$ "):
            if command is not None:
                yield command, "".join(output)
            command, output = line[2:].strip(), []
        else:
            output.append(line)
    if command is not None:
        yield command, "".join(output)


def run(command: str, bin_dir: str) -> str:
    words = shlex.split(command)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TESTRUN_") and k != "XML_OUTPUT_FILE"}
    while words and re.match(r"^[A-Z_]+=", words[0]):
        key, _, value = words.pop(0).partition("=")
        env[key] = value
    exe = os.path.join(os.path.abspath(bin_dir), os.path.basename(words[0]))
    result = subprocess.run([exe, *words[1:]], env=env, cwd=bin_dir, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=120, check=False)
    return result.stdout.decode("utf-8")


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    docs, bin_dir = sys.argv[1:]
    sources = example_sources(docs)
    failures, checked = [], 0
    for name in sorted(os.listdir(docs)):
        if not name.endswith(".md"):
            continue
        with open(os.path.join(docs, name), encoding="utf-8") as f:
            page = f.read()
        for match in FENCE.finditer(page):
            language, block = match.group(1), match.group(2)
            line = page.count("\n", 0, match.start()) + 1
            if language == "cpp":
                checked += 1
                if block not in sources:
                    failures.append(f"{name}:{line}: this C++ block is not in docs/examples")
            elif language == "console":
                for command, expected in sessions(block):
                    checked += 1
                    actual = run(command, bin_dir)
                    if normalise(actual) != normalise(expected):
                        failures.append(f"{name}:{line}: `{command}` printed\n{actual}\ninstead of\n{expected}")
    for failure in failures:
        print(failure, file=sys.stderr)
    if checked == 0:
        print("no blocks found: wrong folder?", file=sys.stderr)
        return 1
    print(f"{checked} blocks checked, {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
