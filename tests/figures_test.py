#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The measured figures the pages show and quote are bench/plot's data.

Fails when a block bench/plot writes in docs/performance.md differs from
what bench/plot renders from bench/figures.json, when a chart such a
block shows is missing, and when a figure the README or the performance
page quotes in prose disagrees with that data (or with the other page).
Text only: nothing is timed.
usage: figures_test.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import json
import os
import re
import sys

# The README quotes the figures of this CPU; the performance page those
# of OTHER too.
QUOTED = "zen3"
OTHER = "zen5"
PROSE = ["README.md", "docs/performance.md"]
# Any tool's generated block: the prose is what lies outside them.
GENERATED = re.compile(r"<!-- begin generated: (\S+) \(by [^)]*\) -->.*?<!-- end generated: \1 -->", re.S)


def load_plot(src):
    # Importing must not write bytecode into the source tree.
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader("plot", os.path.join(src, "bench/plot"))
    spec = importlib.util.spec_from_loader("plot", loader)
    plot = importlib.util.module_from_spec(spec)
    loader.exec_module(plot)
    return plot


def claims(plot, data):
    """Each phrase of the prose that quotes figures, as a regular
    expression, what its groups must read and the page it must stand in."""
    cpus = {c["key"]: c for c in data["cpus"]}
    cpu = cpus[QUOTED]
    build = {b["build"]: b for b in cpu["builds"]}
    other = {b["build"]: b for b in cpus[OTHER]["builds"]}

    def median(b, name, builds=build):
        return f"{builds[b]['targets'][name]['figure'][0]:.2f}"

    def times_plain(b):
        ratios = [build[b]["cases"][c]["÷ plain"][0] for c in plot.LONG]
        return f"{min(ratios):.1f}", f"{max(ratios):.1f}"

    def per_build(name, builds=build):
        return tuple(median(b, name, builds) for b in ("gcc", "clang", "gcc, i686"))

    i686_low = other["gcc, i686"]["targets"]["8..255 lowest mean"]["case"].split("/")[1]
    i686_below = other["gcc, i686"]["below"]["8..255 lowest mean"]
    i686_span = (str(i686_below[0]), str(i686_below[-1])) if i686_below else ("none", "none")
    return [
        (r"From 1 KiB on it runs at ([0-9.]+) of the floor's speed with gcc, ([0-9.]+) with clang and ([0-9.]+) "
         r"on i686", per_build("from 1 KiB lowest"), "README.md"),
        (r"([0-9.]+) to ([0-9.]+) times a plain byte loop with gcc", times_plain("gcc"), "README.md"),
        (r"and ([0-9.]+) to ([0-9.]+) with clang", times_plain("clang"), "README.md"),
        (r"every length runs at ([0-9.]+) of the floor or above with gcc, ([0-9.]+) with clang and ([0-9.]+) "
         r"on i686", per_build("8..255 lowest mean"), "README.md"),
        (r"as a mean over start offsets, on an (AMD Zen [0-9]+)", (cpu["title"],), "README.md"),
        (r"The (AMD Zen [0-9]+|Zen [0-9]+) tables are of (the fill of commit [0-9a-f]+)",
         (cpus[OTHER]["title"].removeprefix("AMD "), cpus[OTHER]["fill"].split(" (")[0]), plot.PAGE),
        (r"whose code is that the (Zen [0-9]+) tables measured \(([0-9a-f]+)\)",
         (cpu["title"].removeprefix("AMD "), cpu["fill"].split()[4]), plot.PAGE),
        (r"On the (AMD Zen [0-9]+), from 1 KiB on, the fill runs at ([0-9.]+) of the floor's speed with gcc, "
         r"([0-9.]+) with clang and ([0-9.]+) on i686",
         (cpus[OTHER]["title"],) + per_build("from 1 KiB lowest", other), plot.PAGE),
        (r"each length from 8 to 255 bytes at ([0-9.]+) of the floor or above with gcc, ([0-9.]+) with clang "
         r"and ([0-9.]+) on i686", per_build("8..255 lowest mean", other), plot.PAGE),
        (r"its mean is under 0.90 from ([0-9]+) to ([0-9]+) bytes", i686_span, plot.PAGE),
        (r"lowest at ([0-9]+) bytes, where on the Zen 3", (i686_low,), plot.PAGE),
    ]


def main():
    src = sys.argv[1]
    plot = load_plot(src)
    with open(os.path.join(src, plot.DATA)) as f:
        data = json.load(f)
    if not data.get("cpus"):
        sys.exit(f"FAIL: {plot.DATA} holds no CPU's figures")
    pages = {}
    for page in PROSE:
        with open(os.path.join(src, page)) as f:
            pages[page] = f.read()
    failures = []

    # What bench/plot wrote is what its data renders, and nothing else.
    text = pages[plot.PAGE]
    found = {name: block for name, block in plot.BLOCK.findall(text)}
    if text.count("(by bench/plot) -->") != len(found):
        failures.append(f"{plot.PAGE}: a bench/plot marker without its end marker")
    expected = plot.rendered(data)
    for name in sorted(set(found) | set(expected)):
        if name not in expected:
            failures.append(f"{plot.PAGE}: block {name} is not in {plot.DATA}")
        elif name not in found:
            failures.append(f"{plot.PAGE}: no block {name} for the figures in {plot.DATA}")
        elif found[name] != expected[name]:
            failures.append(f"{plot.PAGE}: block {name} is not what {plot.DATA} renders (bench/plot --render)")
        else:
            for chart in re.findall(r"\]\(([^)]+\.svg)\)", found[name]):
                if not os.path.exists(os.path.join(src, "docs", chart)):
                    failures.append(f"{plot.PAGE}: block {name} shows docs/{chart}, which is not there")

    # The prose quotes the data: every phrase stands in its page, and
    # wherever it stands it reads the same.
    prose = {page: " ".join(GENERATED.sub("", t).split()) for page, t in pages.items()}
    for pattern, groups, home in claims(plot, data):
        if not re.search(pattern, prose[home]):
            failures.append(f"{home}: no longer quotes /{pattern}/")
        for page, t in prose.items():
            for m in re.finditer(pattern, t):
                if m.groups() != tuple(groups):
                    failures.append(f"{page}: \"{m.group(0)}\", but {plot.DATA} gives {', '.join(groups)}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"{plot.PAGE}'s tables are {plot.DATA}'s, and the prose quotes them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
