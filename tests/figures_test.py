#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The measured figures the pages show and quote are bench/figures.json's.

Fails when a CPU's page (docs/performance-KEY.md) or the generated block
of docs/performance.md is not what bench/render writes from
bench/figures.json, when a page is left of a CPU the file does not hold,
when a chart a page shows is missing, when the README's quote of the
figures disagrees with the file, and when the prose of the README or of
docs/performance.md quotes any other figure. Text only: nothing is timed.
usage: figures_test.py SOURCE_DIR
"""
import glob
import importlib.machinery
import importlib.util
import os
import re
import sys

README = "README.md"
# The README's one quote: a CPU and a build, their lowest mean over 8..255
# bytes and the range of ÷ plain from 1 KiB on, and the link to the page
# of that CPU.
QUOTE = re.compile(
    r"On an? (?P<title>[A-Z][^,]*?) with (?P<build>gcc|clang), every length from 8 to 255 bytes runs at "
    r"(?P<mean>[0-9.]+) of the floor's speed or above \(a mean over start offsets\), and strings from 1 KiB on "
    r"at (?P<low>[0-9.]+) to (?P<high>[0-9.]+) times a plain byte loop \(\[[^]]*\]\(docs/performance-"
    r"(?P<key>[a-z0-9]+)\.md\)")
# A figure in prose: a decimal or a percentage. Versions are no figures.
FIGURE = re.compile(r"(?<![\w.])\d+\.\d+(?![\w.])|\b\d+ ?%")
VERSION = re.compile(r"\b(?:CMake|gcc|clang|g\+\+|version|release) \d+(?:\.\d+)+")
# Any tool's generated block, code blocks and code spans: the prose is
# what lies outside them.
GENERATED = re.compile(r"<!-- begin generated: (\S+) \(by [^)]*\) -->.*?<!-- end generated: \1 -->", re.S)
CODE = re.compile(r"```.*?```|`[^`]*`", re.S)


def load_render(src):
    """bench/render as a module, and the one it shares with bench/measure."""
    # Importing must not write bytecode into the source tree.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(src, "bench"))
    import figures
    path = os.path.join(src, "bench/render")
    loader = importlib.machinery.SourceFileLoader("render", path)
    spec = importlib.util.spec_from_loader("render", loader)
    render = importlib.util.module_from_spec(spec)
    render.__file__ = path
    loader.exec_module(render)
    return render, figures


def prose(text):
    """text without its generated blocks and code, its lines joined."""
    return " ".join(CODE.sub("", GENERATED.sub("", text)).split())


def check_pages(src, render, data, failures):
    """Every page bench/render writes is what it writes from data."""
    keys = [c["key"] for c in data["cpus"]]
    for cpu in data["cpus"]:
        name = render.page(cpu["key"])
        try:
            with open(os.path.join(src, name)) as f:
                text = f.read()
        except FileNotFoundError:
            failures.append(f"{name}: missing; bench/render writes it")
            continue
        if text != render.cpu_page(cpu):
            failures.append(f"{name}: not what bench/render writes from {render.DATA}")
        for chart in re.findall(r"\]\(([^)]+\.svg)\)", text):
            if not os.path.exists(os.path.join(src, "docs", chart)):
                failures.append(f"{name}: shows docs/{chart}, which is not there")
    for path in glob.glob(os.path.join(src, render.page("*"))):
        key = os.path.basename(path).removeprefix("performance-").removesuffix(".md")
        if key not in keys:
            failures.append(f"{render.page(key)}: no CPU {key} in {render.DATA}")

    with open(os.path.join(src, render.PAGE)) as f:
        text = f.read()
    found = dict(render.BLOCK.findall(text))
    if text.count("(by bench/render) -->") != len(found):
        failures.append(f"{render.PAGE}: a bench/render marker without its end marker")
    expected = render.rendered(data)
    for name in sorted(set(found) | set(expected)):
        if found.get(name) != expected.get(name):
            failures.append(f"{render.PAGE}: block {name} is not what bench/render writes from {render.DATA}")


def check_quote(readme, render, figures, data, failures):
    """The README's quote reads as the figures of the CPU it links."""
    quotes = list(QUOTE.finditer(readme))
    if len(quotes) != 1:
        failures.append(f"{README}: {len(quotes)} quotes of the figures, not one, as /{QUOTE.pattern}/")
        return []
    q = quotes[0]
    cpu = {c["key"]: c for c in data["cpus"]}.get(q["key"])
    if not cpu or not cpu.get("builds"):
        failures.append(f"{README}: links docs/performance-{q['key']}.md, a CPU {render.DATA} has no figures of")
        return [q.group(0)]
    build = {b["build"]: b for b in cpu["builds"]}[q["build"]]
    ratios = [build["cases"][c]["÷ plain"][0] for c in figures.LONG]
    expected = {"title": cpu["title"], "build": q["build"],
                "mean": f"{build['targets']['8..255 lowest mean']['figure'][0]:.2f}",
                "low": f"{min(ratios):.1f}", "high": f"{max(ratios):.1f}", "key": q["key"]}
    for name, value in expected.items():
        if q[name] != value:
            failures.append(f"{README}: quotes {name} {q[name]}, but {render.DATA} gives {value}")
    return [q.group(0)]


def main():
    src = sys.argv[1]
    render, figures = load_render(src)
    data = render.load()
    if not data.get("cpus"):
        sys.exit(f"FAIL: {render.DATA} holds no CPU's figures")
    failures = []
    check_pages(src, render, data, failures)
    texts = {}
    for name in (README, render.PAGE):
        with open(os.path.join(src, name)) as f:
            texts[name] = prose(f.read())
    quoted = check_quote(texts[README], render, figures, data, failures)

    # No other figure in prose: a speed changes, and no sentence with it.
    for name, text in texts.items():
        for q in quoted:
            text = text.replace(q, "")
        for m in FIGURE.finditer(VERSION.sub("", text)):
            failures.append(f"{name}: quotes a figure, {m.group(0)!r}, that no check holds to {render.DATA}")

    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"the pages are what bench/render writes from {render.DATA}, and the README quotes it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
