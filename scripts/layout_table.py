#!/usr/bin/env python3
# scripts/layout_table.py
#
# The layer table of docs/layout.md, made from the map CMake writes at configure time
# (build/layers/map.json, the same map the layering check reads), so that the page cannot
# drift from the build: one row per layer of a product folder, in the layering order, with
# the targets it may include, the targets it only links, and what it publishes; then the
# support layers of the tests and fuzzers; then how many floors the house has (the longest
# chain of folders, each standing on the next through its DEPS).
#
# Usage: layout_table.py <map.json> <layout.md>          checks the page: exit 1 and the rows
#                                                        that differ when it is stale
#        layout_table.py <map.json> <layout.md> --write  writes the table into the page
# The table sits between the two marker lines below; the rest of the page is prose by hand.

import argparse
import difflib
import json
import sys
import textwrap

BEGIN = "<!-- The layer table: made by scripts/layout_table.py from the build's map. -->"
END = "<!-- End of the layer table. -->"

COLUMNS = (25, 25, 32)  # folder, target, may include; publishes takes the rest
WIDTH = 112


def is_test_folder(folder):
    return folder.split("/")[0] in ("tests", "fuzz", "bench")


def wrap(text, width):
    return textwrap.wrap(text, width, break_on_hyphens=False, break_long_words=False) or [""]


def publishes(layer):
    """What other folders may include of the layer, in words."""
    parts = []
    if "public" in layer:
        names = [h.rsplit("/", 1)[-1] for h in layer["public"]]
        parts.append(", ".join(names) if names else "nothing")
    if "owns" in layer:
        parts.append(", ".join(h.rsplit("/", 1)[-1] for h in layer["owns"]))
    if "only_for" in layer:
        parts.append("to " + ", ".join(f + "/" for f in layer["only_for"]) + " only")
    return "; ".join(parts)


def rows_of(name, layer, show_folder):
    deps = " ".join(layer["deps"]) or "-"
    if layer.get("links"):
        deps += " (links " + " ".join(layer["links"]) + ")"
    cells = [
        wrap(layer["folder"] if show_folder else "", COLUMNS[0] - 1),
        wrap(name, COLUMNS[1] - 1),
        wrap(deps, COLUMNS[2] - 1),
        wrap(publishes(layer), WIDTH - sum(COLUMNS)),
    ]
    lines = []
    for i in range(max(len(c) for c in cells)):
        parts = [c[i] if i < len(c) else "" for c in cells]
        line = "".join(p.ljust(w) for p, w in zip(parts, COLUMNS)) + parts[3]
        lines.append(line.rstrip())
    return lines


def floors(data):
    """The longest chain of product folders, each naming a target of the next in its DEPS."""
    layers = data["layers"]
    folder_deps = {}
    for layer in layers.values():
        if is_test_folder(layer["folder"]):
            continue
        edges = folder_deps.setdefault(layer["folder"], set())
        for dep in layer["deps"]:
            target = layers.get(dep)
            if target and target["folder"] != layer["folder"]:
                edges.add(target["folder"])
    height = {}

    def climb(folder, path):
        if folder in height:
            return height[folder]
        if folder in path:  # a cycle is the layering check's to report
            return 0
        path.add(folder)
        h = 1 + max((climb(d, path) for d in folder_deps.get(folder, ())), default=0)
        path.discard(folder)
        height[folder] = h
        return h

    return max((climb(f, set()) for f in folder_deps), default=0)


def render(data):
    layers = data["layers"]
    by_folder = {}
    for name, layer in layers.items():
        by_folder.setdefault(layer["folder"], []).append(name)
    header = "".join(h.ljust(w) for h, w in zip(("folder", "target", "may include (DEPS)"), COLUMNS))
    lines = [BEGIN, "", "```", header + "publishes"]
    ordered = [f for f in data["order"] if f in by_folder]
    ordered += sorted(f for f in by_folder if f not in ordered and not is_test_folder(f))
    for folder in ordered:
        for i, name in enumerate(by_folder[folder]):
            lines += rows_of(name, layers[name], i == 0)
    support = sorted(f for f in by_folder if is_test_folder(f) and
                     any("tests" not in layers[n] for n in by_folder[f]))
    for folder in support:
        names = [n for n in by_folder[folder] if "tests" not in layers[n]]
        for i, name in enumerate(names):
            lines += rows_of(name, layers[name], i == 0)
    tested = sum(1 for layer in layers.values() if "tests" in layer)
    summary = (f"{len(ordered)} product folders, {tested} test, fuzz and bench units; the house "
               f"is {floors(data)} floors high (the longest chain of folders, each standing on "
               f"the next).")
    lines += ["```", ""] + textwrap.wrap(summary, 96) + ["", END]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("map")
    parser.add_argument("page")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    with open(args.map, encoding="utf-8") as f:
        data = json.load(f)
    with open(args.page, encoding="utf-8") as f:
        page = f.read().split("\n")
    try:
        begin, end = page.index(BEGIN), page.index(END)
    except ValueError:
        print(f"{args.page}: the marker lines of the layer table are missing", file=sys.stderr)
        return 1
    table = render(data)
    current = page[begin : end + 1]
    if current == table:
        return 0
    if args.write:
        with open(args.page, "w", encoding="utf-8") as f:
            f.write("\n".join(page[:begin] + table + page[end + 1 :]))
        return 0
    print(f"{args.page}: the layer table differs from the build's map; run "
          f"scripts/layout_table.py {args.map} {args.page} --write", file=sys.stderr)
    for line in difflib.unified_diff(current, table, "page", "map", lineterm="", n=0):
        print(line, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
