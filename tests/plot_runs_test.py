#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""bench/measure's order of processes, with a stand-in for the benchmark:
one process per build, group and contender; every build in each group;
the order of the builds and of each build's contenders changing from
one group to the next and from one run to the next; each case keeping
every contender's counters and the floor timed beside velkor_strlset.
usage: plot_runs_test.py SOURCE_DIR
Nothing is timed: no benchmark runs.
"""
import os
import sys
import types


def load_measure(src):
    # Run as a module of its own, no bytecode written into the source tree.
    sys.dont_write_bytecode = True
    path = os.path.join(src, "bench/measure")
    measure = types.ModuleType("measure")
    measure.__file__ = path
    with open(path) as f:
        exec(compile(f.read(), path, "exec"), measure.__dict__)
    return measure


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
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("one process per build, group and contender, the orders rotating; the floor beside velkor_strlset")
    return 0


if __name__ == "__main__":
    sys.exit(main())
