#!/usr/bin/env python3
"""Measures the synthetic workloads on our runner, the peers and the floors, and prints one
table with the ratios to the thread-per-item floor and to each peer.

Every measurement is one whole process: wall time (monotonic clock from fork to reap), CPU
time (user + system) and peak RSS from the rusage that wait4 returns for that child.
Every command runs under bench/tools/measure_child, a small launcher that forks, execs and
reaps it and reports the figures (a child forked from this script would inherit its peak
RSS). All commands of the matrix run once per round, in the same order, for several rounds (so
load drifting on the machine hits every command alike); the table shows medians. One
warm-up round is discarded.

usage: compare.py --bin BUILD_DIR [--runs N] [--out FILE] [--only WORKLOAD,...]
BUILD_DIR holds bench/ (workloads, floors, peers, empty_program) and
crates/app/dashboard_projection_tests.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

FORMATS = ["pretty", "terse", "json", "junit"]
OUTPUTS = ["file", "pipe"]
COUNTS = {"trivial": 10_000, "print": 2_000, "sleep": 40}


@dataclass
class Case:
    workload: str  # trivial, print, sleep, list
    fmt: str  # pretty, terse, json, junit (peers: their nearest reporter)
    output: str  # file or pipe
    subject: str  # ours, ours-tN, threads, loop, gtest, catch2, doctest, empty
    argv: list
    env: dict = field(default_factory=dict)
    wall: list = field(default_factory=list)
    cpu: list = field(default_factory=list)
    rss: list = field(default_factory=list)


def clean_env(extra: dict) -> dict:
    env = {k: v for k, v in os.environ.items() if not k.startswith("TESTRUN_")}
    env.update(extra)
    return env


def peer_args(peer: str, fmt: str, side_file: str) -> list:
    """The nearest reporter of each peer to our format (default console and JUnit/XML)."""
    table = {
        "gtest": {"pretty": [], "terse": ["--gtest_brief=1"],
                  "json": [f"--gtest_output=json:{side_file}"], "junit": [f"--gtest_output=xml:{side_file}"]},
        "catch2": {"pretty": [], "terse": ["-r", "compact"], "json": ["-r", "xml"], "junit": ["-r", "junit"]},
        "doctest": {"pretty": [], "terse": ["--minimal"], "json": ["-r=xml"], "junit": ["-r=junit"]},
    }
    return table[peer][fmt]


def ours_args(fmt: str) -> tuple:
    if fmt in ("json", "junit"):
        return ["-Z", "unstable-options", "--format", fmt], {"TESTRUN_UNSTABLE": "1"}
    if fmt == "terse":
        return ["--format", "terse"], {}
    return [], {}


def build_matrix(bindir: str, workloads: list, scratch: str) -> list:
    bench = os.path.join(bindir, "bench")
    cases = []
    side = os.path.join(scratch, "side-report")
    for workload in workloads:
        if workload == "list":
            cases.append(Case("list", "pretty", "file", "ours",
                              [os.path.join(bindir, "crates", "app", "dashboard_projection_tests"), "--list"]))
            cases.append(Case("list", "pretty", "file", "empty", [os.path.join(bench, "empty_program")]))
            continue
        if workload in ("trivial", "print"):
            # Capture cost is judged on one thread, where scheduling noise between the two
            # cores (milliseconds on a VM) does not drown a difference of microseconds.
            cases.append(Case(workload, "pretty", "file", "ours-t1",
                              [os.path.join(bench, f"workload_{workload}"), "--test-threads", "1"]))
        if workload == "sleep":
            for threads in (2, 8):
                cases.append(Case("sleep", "pretty", "file", f"ours-t{threads}",
                                  [os.path.join(bench, "workload_sleep"), "--test-threads", str(threads)]))
            cases.append(Case("sleep", "pretty", "file", "ours", [os.path.join(bench, "workload_sleep")]))
            for subject in ("threads", "loop", "gtest", "catch2", "doctest"):
                cases.append(Case("sleep", "pretty", "file", subject, [os.path.join(bench, f"{subject}_sleep")]))
            continue
        for output in OUTPUTS:
            for fmt in FORMATS:
                args, env = ours_args(fmt)
                cases.append(Case(workload, fmt, output, "ours", [os.path.join(bench, f"workload_{workload}"), *args], env))
                for peer in ("gtest", "catch2", "doctest"):
                    cases.append(Case(workload, fmt, output, peer,
                                      [os.path.join(bench, f"{peer}_{workload}"), *peer_args(peer, fmt, side)]))
            for floor in ("threads", "loop"):
                cases.append(Case(workload, "-", output, floor, [os.path.join(bench, f"{floor}_{workload}")]))
    return cases


def run_once(case: Case, scratch: str, launcher: str) -> tuple:
    """One run through the launcher, which reports wall, CPU and peak RSS on descriptor 3."""
    env = clean_env(case.env)
    report_r, report_w = os.pipe()
    os.set_inheritable(report_w, True)
    argv = [launcher, *case.argv]

    def move_report_fd():
        os.dup2(report_w, 3)

    if case.output == "file":
        with open(os.path.join(scratch, "stdout.txt"), "wb") as out:
            proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL, env=env,
                                    preexec_fn=move_report_fd, close_fds=False)
            os.close(report_w)
            proc.wait()
    else:
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                preexec_fn=move_report_fd, close_fds=False)
        os.close(report_w)
        fd = proc.stdout.fileno()
        while os.read(fd, 1 << 16):
            pass
        proc.stdout.close()
        proc.wait()
    with os.fdopen(report_r) as report:
        fields = report.read().split()
    if proc.returncode != 0 or len(fields) != 5:
        raise SystemExit(f"{' '.join(argv)}: the launcher failed")
    wall_ns, user_ns, system_ns, rss_kib, status = (int(x) for x in fields)
    if status != 0:
        raise SystemExit(f"{' '.join(case.argv)} exited with {status}")
    return wall_ns / 1e9, (user_ns + system_ns) / 1e9, rss_kib / 1024.0


def median(values: list) -> float:
    return statistics.median(values) if values else float("nan")


def wall(case) -> float:
    return median(case.wall) if case else float("nan")


def ms(seconds: float, digits: int = 1) -> str:
    return "-" if seconds != seconds else f"{seconds * 1000:.{digits}f}"


def subject_table(title: str, cases: list, digits: int) -> list:
    """Wall, CPU and peak RSS of each command, times in ms with `digits` decimals."""
    if not cases:
        return []
    lines = [title, "", "| subject | wall ms | CPU ms | RSS MiB |", "|---|---|---|---|"]
    for c in cases:
        lines.append(f"| {c.subject} | {ms(median(c.wall), digits)} | {ms(median(c.cpu), digits)} | "
                     f"{median(c.rss):.1f} |")
    return lines + [""]


def ratio(a: float, b: float) -> str:
    return f"{a / b:.2f}" if b == b and a == a and b > 0 else "-"


def find(cases, **key):
    for case in cases:
        if all(getattr(case, k) == v for k, v in key.items()):
            return case
    return None


def source_revision() -> str:
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        return subprocess.run(["git", "-C", here, "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def report(cases: list, runs: int, load_before: tuple, load_after: tuple) -> str:
    lines = []
    lines.append(f"Sources at {source_revision()}, {time.strftime('%Y-%m-%d %H:%M %Z')}. "
                 f"Medians of {runs} alternating runs; machine: {os.cpu_count()} processors; "
                 f"load average before {load_before[0]:.2f}, after {load_after[0]:.2f}.")
    lines.append("Times in ms (wall); CPU = user + system ms; RSS = peak MiB. "
                 "Ratios are wall-time ratios of our runner to the column.")
    lines.append("")
    peers = ["gtest", "catch2", "doctest"]
    rows = [c for c in cases if c.workload in ("trivial", "print") and c.subject == "ours"]
    if rows:
        lines.append("### trivial (10,000 tests) and print (2,000 tests)")
        lines.append("")
        lines.append("| workload | output | format | ours | ours CPU | ours RSS | threads floor | loop floor | gtest | catch2 "
                     "| doctest | /threads | /gtest | /catch2 | /doctest | peer RSS min |")
        lines.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
        for ours in rows:
            workload = ours.workload
            floor_t = find(cases, workload=workload, output=ours.output, subject="threads")
            floor_l = find(cases, workload=workload, output=ours.output, subject="loop")
            peer_cases = [find(cases, workload=workload, output=ours.output, fmt=ours.fmt, subject=p) for p in peers]
            ow = wall(ours)
            cells = [workload, ours.output, ours.fmt, ms(ow), ms(median(ours.cpu)), f"{median(ours.rss):.1f}",
                     ms(wall(floor_t)), ms(wall(floor_l))]
            cells += [ms(wall(p)) for p in peer_cases]
            cells += [ratio(ow, wall(floor_t))] + [ratio(ow, wall(p)) for p in peer_cases]
            peer_rss = [median(p.rss) for p in peer_cases if p]
            cells += [f"{min(peer_rss):.1f}" if peer_rss else "-"]
            lines.append("| " + " | ".join(cells) + " |")
        lines.append("")
        lines.append("Peers by format: pretty = their default console reporter; terse = GoogleTest "
                     "`--gtest_brief=1`, Catch2 `-r compact`, doctest `--minimal`; json = GoogleTest "
                     "`--gtest_output=json:FILE` (console output as well), Catch2 and doctest `-r xml`; "
                     "junit = GoogleTest `--gtest_output=xml:FILE`, Catch2 and doctest `-r junit`. The floors "
                     "write the same lines whatever the format.")
        lines.append("")
    lines += subject_table("### sleep (40 tests of 50 ms, pretty, to a file)",
                           [c for c in cases if c.workload == "sleep"], 1)
    lines += subject_table("### --list of the five registered tests",
                           [c for c in cases if c.workload == "list"], 2)
    lines += targets(cases)
    return "\n".join(lines) + "\n"


def targets(cases: list) -> list:
    """The required bounds, each with its measured figure."""
    out = ["### Targets", ""]

    def verdict(ok: bool) -> str:
        return "met" if ok else "MISSED"

    for fmt in FORMATS:
        ours = find(cases, workload="trivial", output="file", fmt=fmt, subject="ours")
        floor = find(cases, workload="trivial", output="file", subject="threads")
        if ours and floor:
            r = median(ours.wall) / median(floor.wall)
            out.append(f"- trivial, {fmt}, to a file: {r:.2f}x the thread floor (bound 1.00x): "
                       f"{verdict(r <= 1.0)}")
    for threads, ideal, slack in ((2, 1.0, 0.05), (8, 0.25, 0.10)):
        c = find(cases, workload="sleep", subject=f"ours-t{threads}")
        if c:
            w = median(c.wall)
            out.append(f"- sleep, --test-threads {threads}: {w:.3f} s against ideal {ideal} s "
                       f"(+{(w / ideal - 1) * 100:.1f} %, bound +{slack * 100:.0f} %): {verdict(w <= ideal * (1 + slack))}")
    empty = find(cases, workload="list", subject="empty")
    if empty:
        base, cpu_base = median(empty.wall), median(empty.cpu)

        def per_test(case, values) -> float:
            start = base if values is case.wall else cpu_base
            return (median(values) - start) / COUNTS[case.workload] * 1e6

        for subject, output, label in (("ours-t1", "file", "--test-threads 1, to a file"),
                                       ("ours", "file", "default threads, to a file (information)"),
                                       ("ours", "pipe", "default threads, to a pipe (information)")):
            printing = find(cases, workload="print", output=output, fmt="pretty", subject=subject)
            trivial = find(cases, workload="trivial", output=output, fmt="pretty", subject=subject)
            if not (printing and trivial):
                continue
            extra = per_test(printing, printing.wall) - per_test(trivial, trivial.wall)
            cpu_extra = per_test(printing, printing.cpu) - per_test(trivial, trivial.cpu)
            line = (f"- print against trivial, pretty, {label}: {per_test(printing, printing.wall):.1f} us against "
                    f"{per_test(trivial, trivial.wall):.1f} us of wall time per test, capture adds {extra:+.1f} us "
                    f"({cpu_extra:+.1f} us of CPU time)")
            if subject == "ours-t1":
                line += f" (bound 2 us): {verdict(extra <= 2)}"
            out.append(line)
    listing = find(cases, workload="list", subject="ours")
    if listing and empty:
        r = median(listing.wall) / median(empty.wall)
        out.append(f"- --list: {median(listing.wall) * 1000:.2f} ms, {r:.2f}x the empty program's "
                   f"{median(empty.wall) * 1000:.2f} ms (bound 1.50x): {verdict(r <= 1.5)}")
    ours = find(cases, workload="trivial", output="file", fmt="pretty", subject="ours")
    if ours:
        peer_rss = [median(c.rss) for c in cases
                    if c.workload == "trivial" and c.output == "file" and c.fmt == "pretty"
                    and c.subject in ("gtest", "catch2", "doctest")]
        if peer_rss:
            leanest = min(peer_rss)
            mine = median(ours.rss)
            out.append(f"- peak RSS, trivial: {mine:.1f} MiB against the leanest peer's {leanest:.1f} MiB "
                       f"(bound +5 MiB): {verdict(mine <= leanest + 5)}")
    out.append("")
    return out


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--out")
    parser.add_argument("--only", default="trivial,print,sleep,list")
    parser.add_argument("--skip-missing", action="store_true", help="leave out commands not built")
    args = parser.parse_args()
    workloads = args.only.split(",")
    launcher = os.path.join(args.bin, "bench", "measure_child")
    if not os.access(launcher, os.X_OK):
        raise SystemExit(f"missing {launcher}; build the target measure_child first")
    with tempfile.TemporaryDirectory(prefix="compare-peers-") as scratch:
        cases = build_matrix(args.bin, workloads, scratch)
        missing = sorted({c.argv[0] for c in cases if not os.access(c.argv[0], os.X_OK)})
        if missing and not args.skip_missing:
            raise SystemExit(f"missing executables (build them first): {' '.join(missing)}")
        for path in missing:
            print(f"skipping {path}: not built", file=sys.stderr)
        cases = [c for c in cases if c.argv[0] not in missing]
        load_before = os.getloadavg()
        def measure(case: Case, keep: bool) -> None:
            wall, cpu, rss = run_once(case, scratch, launcher)
            if keep:
                case.wall.append(wall)
                case.cpu.append(cpu)
                case.rss.append(rss)

        listing = [c for c in cases if c.workload == "list"]
        for round_no in range(args.runs + 1):
            for case in cases:
                if case.workload != "list":
                    measure(case, round_no > 0)
            # The listing is so short that it gets more samples than the rest, and it follows
            # the sleep workload, after which the processors idle: one unrecorded run of each
            # command first, then the commands in turn, so neither side always runs cold.
            for case in listing:
                measure(case, False)
            for _ in range(5):
                for case in listing:
                    measure(case, round_no > 0)
            print(f"round {round_no}/{args.runs} done", file=sys.stderr)
        load_after = os.getloadavg()
    text = report(cases, args.runs, load_before, load_after)
    print(text)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
