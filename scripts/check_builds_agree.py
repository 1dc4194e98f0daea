#!/usr/bin/env python3
"""Fails when the CMake and the Bazel build of the tree compile different sources.

    scripts/check_builds_agree.py <CMake build folder>... -- <bazel command...>

CMake's side comes from its file API (each build folder is configured again with the query
in place), Bazel's from `bazel query`. Every C++ source that one build compiles the other
must compile too, except the files named below as belonging to one build only, and every
header of the tree must be listed in Bazel (CMake needs no header lists). A Bazel query lists
both branches of every select(), so CMake's side is the union of the folders given: a Linux
and a Windows configuration cover every source; with the Linux one alone, the Windows
sources are left out of the comparison.
"""
import json
import pathlib
import re
import subprocess
import sys

# Built by CMake alone: the fuzzers (clang and libFuzzer), the micro-benchmarks and their
# tools (Google Benchmark), the consumers of the installed package, the user guide's
# examples (built on the package's targets), and the generated
# workloads (which live in the build folder).
CMAKE_ONLY = re.compile(r"^(fuzz/|bench/micro/|bench/tools/|bench/peers/|examples/|docs/|tests/package/)")
# Sources of the Windows build, left out when no Windows configuration of CMake is given.
WINDOWS_ONLY = re.compile(r"(^|/)windows/|windows_console_test\.cpp$|terminal_detection_test\.cpp$")
CXX = (".cpp", ".cc")
HEADERS = (".hpp", ".h", ".inc")


def cmake_sources(build: pathlib.Path, source: pathlib.Path) -> set[str]:
    query = build / ".cmake" / "api" / "v1" / "query" / "codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    codemodel = json.loads((reply / index["reply"]["codemodel-v2"]["jsonFile"]).read_text())
    found = set()
    for configuration in codemodel["configurations"]:
        for target in configuration["targets"]:
            data = json.loads((reply / target["jsonFile"]).read_text())
            for entry in data.get("sources", []):
                path = pathlib.Path(entry["path"])
                if not path.is_absolute():
                    path = source / path
                if build in path.parents or source not in path.parents:
                    continue  # generated in the build folder, or a package's own sources
                path = path.relative_to(source)
                found.add(path.as_posix())
    return found


def bazel_sources(bazel: list[str]) -> set[str]:
    out = subprocess.run(bazel + ["query", "--noshow_progress", "labels(srcs, //...) + labels(hdrs, //...)"],
                         check=True, capture_output=True, text=True).stdout
    found = set()
    for label in out.split():
        if not label.startswith("//"):
            continue
        package, _, name = label[2:].partition(":")
        found.add(f"{package}/{name}" if package else name)
    return found


def is_windows_build(build: pathlib.Path) -> bool:
    cache = (build / "CMakeCache.txt").read_text(errors="replace")
    return re.search(r"^CMAKE_TOOLCHAIN_FILE:\w+=.*mingw", cache, re.M) is not None


def main() -> int:
    if "--" not in sys.argv:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    builds = [pathlib.Path(arg).resolve() for arg in sys.argv[1:split]]
    bazel = sys.argv[split + 1:]
    source = pathlib.Path(__file__).resolve().parent.parent
    cmake = set()
    for build in builds:
        cmake |= {p for p in cmake_sources(build, source) if p.endswith(CXX)}
    windows_covered = any(is_windows_build(build) for build in builds)
    listed = bazel_sources(bazel)
    bazel_cxx = {p for p in listed if p.endswith(CXX)}
    tracked = subprocess.run(["git", "ls-files"], cwd=source, check=True, capture_output=True, text=True).stdout.split()
    headers = {p for p in tracked if p.endswith(HEADERS) and not p.startswith("third_party/")}

    problems = []
    for path in sorted(cmake - bazel_cxx):
        if not CMAKE_ONLY.search(path):
            problems.append(f"compiled by CMake, not by Bazel: {path}")
    for path in sorted(bazel_cxx - cmake):
        if windows_covered or not WINDOWS_ONLY.search(path):
            problems.append(f"compiled by Bazel, not by CMake: {path}")
    for path in sorted(headers - listed):
        if not CMAKE_ONLY.search(path) and path != "text/src/unicode_tables.inc":
            problems.append(f"a header Bazel does not list: {path}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} differences between the CMake and the Bazel build")
        return 1
    covered = "Linux and Windows" if windows_covered else "Linux (no Windows configuration given)"
    print(f"CMake and Bazel compile the same {len(cmake & bazel_cxx)} sources, {covered}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
