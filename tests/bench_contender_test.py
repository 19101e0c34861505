#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""velkor_bench --contender=NAME times the floor and NAME alone, and
refuses a name that is no contender (the floor among them).
usage: bench_contender_test.py VELKOR_BENCH
Nothing is timed: one round of one case, its counters' names read.
"""
import json
import subprocess
import sys

CONTENDERS = ["velkor", "plain", "strnlen_memset"]


def counters(bench, *args):
    """Each case's fills, read from the names of its counters."""
    out = subprocess.run([bench, "--rounds=1", "--benchmark_filter=^(length/3/cut|random/0..15)(/|$)",
                          "--benchmark_format=json", *args], check=True, capture_output=True, text=True).stdout
    fills = CONTENDERS + ["floor"]
    return {b["run_name"]: {f for f in fills for k in b if k == f or k.startswith(f + "_")}
            for b in json.loads(out)["benchmarks"]}


def main():
    bench = sys.argv[1]
    failures = []
    for name in CONTENDERS:
        for case, timed in counters(bench, f"--contender={name}").items():
            if timed != {"floor", name}:
                failures.append(f"--contender={name}: {case} has counters of {sorted(timed)}")
    timed_all = counters(bench)
    if len(timed_all) != 2:
        failures.append(f"expected two cases, ran {sorted(timed_all)}")
    for case, timed in timed_all.items():
        if timed != {"floor", *CONTENDERS}:
            failures.append(f"no --contender: {case} has counters of {sorted(timed)}")
    for name in ["floor", "memset"]:
        if subprocess.run([bench, f"--contender={name}", "--benchmark_list_tests"],
                          capture_output=True).returncode == 0:
            failures.append(f"--contender={name} was taken")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("each --contender times the floor and itself alone; no --contender times them all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
