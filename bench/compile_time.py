#!/usr/bin/env python3
"""Measures what a test file costs to build on our runner and on its peers.

For each framework (ours, GoogleTest, Catch2 v2, doctest) it writes one file with 200 tests
and one with a single test, the same bodies and the same check in each framework's own
form, then measures with the same compiler and flags:

  compile   wall time of compiling the file to an object (median of --runs)
  object    size of that object
  link      wall time of linking it with the framework's ready main (median of --runs)
  binary    size of the linked executable

The framework mains are compiled once beforehand and are not part of the figures, as in a
real project where they are built once. The table goes to standard output and to --out.

usage: compile_time.py --prefix TESTRUN_PREFIX [--runs N] [--cxx g++] [--out FILE]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

FLAGS = ["-std=c++20", "-O2"]

FRAMEWORKS = {
    # name: (include, test macro, check, main source or None)
    "ours": ("#include <testrun/testrun.hpp>\n", "TESTRUN_TEST({name})", "CHECK_EQ({a}, {b});", None),
    "gtest": ("#include <gtest/gtest.h>\n", "TEST(Compile, {name})", "EXPECT_EQ({a}, {b});", None),
    "catch2": ("#include <catch2/catch.hpp>\n", 'TEST_CASE("{name}")', "REQUIRE({a} == {b});",
               "#define CATCH_CONFIG_MAIN\n#include <catch2/catch.hpp>\n"),
    "doctest": ("#include <doctest/doctest.h>\n", 'TEST_CASE("{name}")', "REQUIRE({a} == {b});",
                "#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n#include <doctest/doctest.h>\n"),
}
SIZES = (200, 1)


def test_file(framework: str, count: int) -> str:
    include, macro, check, _ = FRAMEWORKS[framework]
    out = [include, "\nvolatile int g_seed = 1;\n\n"]
    for i in range(count):
        name = f"item_{i:03d}"
        body = f"  const int value = g_seed + {i};\n  {check.format(a='value', b=i + 1)}\n"
        out.append(f"{macro.format(name=name)} {{\n{body}}}\n\n")
    return "".join(out)


def link_inputs(framework: str, prefix: str, main_object: str | None) -> list[str]:
    if framework == "ours":
        lib = os.path.join(prefix, "lib")
        return [os.path.join(lib, "libtestrun_main.a"), os.path.join(lib, "libtestrun.a"), "-pthread"]
    if framework == "gtest":
        return ["-lgtest_main", "-lgtest", "-pthread"]
    return [main_object, "-pthread"]


def timed(command: list[str]) -> float:
    start = time.perf_counter()
    subprocess.run(command, check=True)
    return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--prefix", required=True, help="where the testrun package is installed")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--out")
    args = parser.parse_args()
    include = ["-I", os.path.join(args.prefix, "include")]

    rows = []
    with tempfile.TemporaryDirectory() as work:
        for framework, (_, _, _, main_source) in FRAMEWORKS.items():
            main_object = None
            if main_source is not None:
                source = os.path.join(work, f"{framework}_main.cpp")
                with open(source, "w", encoding="utf-8") as f:
                    f.write(main_source)
                main_object = os.path.join(work, f"{framework}_main.o")
                subprocess.run([args.cxx, *FLAGS, "-c", source, "-o", main_object], check=True)
            for count in SIZES:
                stem = os.path.join(work, f"{framework}_{count}")
                with open(stem + ".cpp", "w", encoding="utf-8") as f:
                    f.write(test_file(framework, count))
                compile_command = [args.cxx, *FLAGS, *include, "-c", stem + ".cpp", "-o", stem + ".o"]
                link_command = [args.cxx, *FLAGS, stem + ".o", *link_inputs(framework, args.prefix, main_object),
                                "-o", stem]
                compiles, links = [], []
                for _ in range(args.runs):
                    compiles.append(timed(compile_command))
                    links.append(timed(link_command))
                rows.append((framework, count, statistics.median(compiles), os.path.getsize(stem + ".o"),
                             statistics.median(links), os.path.getsize(stem)))
                # The executable must run and pass, or the figures measure a broken build.
                subprocess.run([stem], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    lines = [f"Compiler: {args.cxx} {' '.join(FLAGS)}; medians of {args.runs} runs.", "",
             "| framework | tests | compile | object | link | executable |", "|---|---|---|---|---|---|"]
    for framework, count, compile_s, object_size, link_s, binary_size in rows:
        lines.append(f"| {framework} | {count} | {compile_s:.3f} s | {object_size / 1024:.0f} KiB | "
                     f"{link_s:.3f} s | {binary_size / 1024:.0f} KiB |")
    lines.append("")
    for count in SIZES:
        measured = {r[0]: r[2] for r in rows if r[1] == count}
        fastest = min(measured.values())
        ratios = ", ".join(f"{name} {value / fastest:.2f}x" for name, value in measured.items())
        lines.append(f"Compile time of the {count}-test file against the fastest: {ratios}")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
