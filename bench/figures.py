# SPDX-License-Identifier: MIT
"""What bench/measure keeps in bench/figures.json and bench/render shows:
the file, the fills and builds, the cases and columns, the charts' names.

Shared by the two, so that a case or a column is named in one place.
"""
import json
import os
import re
import statistics

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = "bench/figures.json"
# Files of the project, under its licence, the charts too.
SPDX = "SPDX-License-Identifier: MIT"
# Each chart names, in a comment of its own, the fill whose runs it
# shows; a CPU's page shows its chart only where that is the fill its
# figures measured.
DRAWN_FROM = "drawn from the runs of "

PEERS = ["velkor", "plain", "strnlen_memset"]
TITLES = {"velkor": "velkor_strlset", "plain": "plain loop", "strnlen_memset": "strnlen + memset"}
# (build name, preset, chart suffix)
BUILDS = [("gcc", "bench", ""), ("clang", "bench-clang", "-clang"), ("gcc, i686", "bench-i686", "-i686")]
TABLE_LENGTHS = [0, 1, 3, 7, 8, 9, 11, 13, 15, 16, 17, 24, 31, 32, 33, 47, 48, 63, 64, 65, 80, 96, 127, 128,
                 160, 192, 224, 255, 256]
LONG = ["long/1024", "long/4096", "long/65536", "long/1048576", "misaligned/4096"]
# The charts' points: every length for the fractions, powers of two and
# the long strings for the throughput.
FRACTION_LENGTHS = list(range(257))
THROUGHPUT_LENGTHS = [1, 2, 4, 8, 16, 32, 64, 128, 256, 1 << 10, 4 << 10, 64 << 10, 1 << 20]


def plain_ratio(b):
    """velkor_strlset's fraction of the floor over the plain loop's: each
    against the floor of its own process, so that a process that ran at
    another clock speed shifts neither."""
    return b["velkor"] / b["plain"]


MID = range(8, 256)
# Summary figure: its cases and counter, its target, whether the i686
# build is held to it, and the name of the lengths under it, if listed.
TARGETS = [("from 1 KiB lowest", LONG, "velkor", 0.95, True, None),
           ("8..255 lowest mean", [f"length/{n}/uncut" for n in MID], "velkor", 0.90, True, "mean"),
           ("8..255 lowest worst offset", [f"length/{n}/uncut" for n in MID], "velkor_worst", 0.85, True,
            "worst offset"),
           ("8..255 lowest cut mean", [f"length/{n}/cut" for n in MID], "velkor", 0.85, True, "cut"),
           ("0..7 lowest mean, uncut and cut", [f"length/{n}/{m}" for n in range(8) for m in ("uncut", "cut")],
            "velkor", 0.95, False, None),
           ("random pools lowest", "random/", "velkor", 0.90, False, None)]
# Per length: column, case, and what it shows of the case.
LENGTH_COLUMNS = [("mean", "uncut", lambda b: b["velkor"]), ("worst", "uncut", lambda b: b["velkor_worst"]),
                  ("cut, mean", "cut", lambda b: b["velkor"]), ("cut, worst", "cut", lambda b: b["velkor_worst"]),
                  ("÷ plain", "uncut", plain_ratio), ("cut ÷ plain", "cut", plain_ratio),
                  ("strnlen+memset", "uncut", lambda b: b["strnlen_memset"])]
CASE_COLUMNS = [("velkor_strlset ns", lambda b: b["velkor_ns"]), ("fraction of floor", lambda b: b["velkor"]),
                ("plain loop", lambda b: b["plain"]), ("strnlen+memset", lambda b: b["strnlen_memset"]),
                ("÷ plain", plain_ratio)]
INSTRUCTION_CASES = [("length/7/uncut", 7), ("length/15/uncut", 15), ("length/31/uncut", 31),
                     ("length/64/uncut", 64), ("long/1024", 1024)]
BUILD_TYPES = ["none", "Debug", "Release", "RelWithDebInfo", "MinSizeRel", "None"]
SUMMARY_CASES = ["length/7/uncut", "length/15/uncut", "long/1024", "long/1048576", "random/0..63"]


def figure(values):
    """The median of values, with their lowest and highest."""
    values = list(values)
    return [round(v, 4) for v in (statistics.median(values), min(values), max(values))]


def chart(kind, suffix, key):
    """The file name, under docs/, of a CPU's chart of kind for a build."""
    return f"{kind}{suffix}-{key}.svg"


def page(key):
    """The page, from the top of the tree, of a CPU's figures."""
    return f"docs/performance-{key}.md"


def load():
    with open(os.path.join(ROOT, DATA)) as f:
        return json.load(f)


def save(data):
    """DATA with every list of numbers on one line, so that a new
    measurement reads as a diff of figures."""
    text = json.dumps(data, indent=1, ensure_ascii=False)
    text = re.sub(r"\[[-0-9.,\s]*\]",
                  lambda m: "[" + ", ".join(n.strip() for n in m.group(0)[1:-1].split(",")) + "]", text)
    with open(os.path.join(ROOT, DATA), "w") as f:
        f.write(text + "\n")
