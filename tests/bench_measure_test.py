#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""bench/measure's order of processes, with a stand-in for the benchmark:
one process per build, group and contender; every build in each group;
the order of the builds and of each build's contenders changing from
one group to the next and from one run to the next; each case keeping
every contender's counters and the floor timed beside velkor_strlset;
and what it keeps of such runs: each figure the median, lowest and
highest of the runs, each chart's curve one median per length, in order.
usage: bench_measure_test.py SOURCE_DIR
Nothing is timed: no benchmark runs.
"""
import os
import re
import sys
import types


def load_measure(src):
    # Run as a module of its own, no bytecode written into the source tree.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(src, "bench"))
    path = os.path.join(src, "bench/measure")
    measure = types.ModuleType("measure")
    measure.__file__ = path
    with open(path) as f:
        exec(compile(f.read(), path, "exec"), measure.__dict__)
    return measure


def kept(measure):
    """What measured() keeps of stand-in runs whose every counter is
    its case's length plus the run's number, so each median is known."""
    import figures  # bench/, beside bench/measure
    names = [f"length/{n}/{k}" for n in range(257) for k in ("uncut", "cut")] + figures.LONG
    names += ["random/0..15"]
    runs = []
    for r in (2, 0, 1):
        counters = {}
        for name in names:
            n = int(re.search(r"\d+", name.split("/", 1)[1])[0])
            counters[name] = {f"{c}{s}": n + r + 1 for c in measure.PEERS + ["floor"]
                              for s in ("", "_worst", "_ns", "_Bpns")}
        runs.append(counters)
    got = measure.measured(runs, False)
    failures = []
    if got["lengths"]["47"]["mean"] != [49, 48, 50]:
        failures.append(f"length 47's mean kept as {got['lengths']['47']['mean']}, not [49, 48, 50]")
    for curve in got["curves"].values():
        for c, values in curve.items():
            want = [n + 2 for n in curve["lengths"]]
            if c != "lengths" and values != want:
                failures.append(f"curve of {c}: not one median per length, in order")
    return failures


def main():
    measure = load_measure(sys.argv[1])
    calls = []

    def run_once(binary, rounds, pattern, contender):
        calls.append((binary, pattern, contender))
        # Each process's floor says which contender it ran beside.
        return {"binary": binary}, {pattern: {contender: 1.0, f"{contender}_ns": 2.0, "floor": 1.0,
                                              "floor_ns": contender}}

    measure.run_once = run_once
    builds = {"gcc": "g", "clang": "c", "i686": "i"}
    groups = ["a", "b", "c", "d"]
    runs = 3
    contexts, all_runs = measure.run(builds, 1, runs, groups, measure.PEERS)
    failures = []
    per = len(builds) * len(measure.PEERS)
    if len(calls) != runs * len(groups) * per:
        failures.append(f"{len(calls)} processes, not one per run, group, build and contender")
    blocks = [calls[i:i + per] for i in range(0, len(calls), per)]
    orders, contender_orders = [], []
    for n, block in enumerate(blocks):
        group = groups[n % len(groups)]
        if {p for _, p, _ in block} != {group} or len(set(block)) != per:
            failures.append(f"block {n}: not every build and contender of group {group} once: {block}")
        orders.append([b for i, (b, _, _) in enumerate(block) if i % len(measure.PEERS) == 0])
        contender_orders.append({b: [c for bb, _, c in block if bb == b] for b in builds.values()})
    for n in range(1, len(blocks)):
        if orders[n] == orders[n - 1]:
            failures.append(f"block {n}: the builds in the order of the block before")
        for b in builds.values():
            if contender_orders[n][b] == contender_orders[n - 1][b]:
                failures.append(f"block {n}: build {b}'s contenders in the order of the block before")
    for r in range(1, runs):
        if orders[r * len(groups)] == orders[(r - 1) * len(groups)]:
            failures.append(f"run {r}: starts with the builds in the order of the run before")
    for name, build_runs in all_runs.items():
        for r, cases in enumerate(build_runs):
            for group in groups:
                case = cases.get(group, {})
                if any(c not in case or f"{c}_ns" not in case for c in measure.PEERS):
                    failures.append(f"{name} run {r} {group}: lacks a contender's counters: {case}")
                if case.get("floor_ns") != measure.PEERS[0]:
                    failures.append(f"{name} run {r} {group}: the floor beside {case.get('floor_ns')}")
    failures += kept(measure)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("one process per build, group and contender, the orders rotating; the floor beside velkor_strlset;"
          " each figure and curve the medians of the runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
