#!/usr/bin/env python3
# scripts/check_layers.py
#
# The layering check: reads the map CMake writes at configure time (build/layers/map.json:
# each target's folder, DEPS, public headers) and fails on any #include in the tree that
# crosses an edge its folder did not declare, and on an edge declared and never used:
#   - a header of a target that is not in the DEPS of the including folder,
#   - a header its target does not publish (a part of an umbrella header),
#   - another folder's internal/ header,
#   - a DEPS entry of a product folder whose headers no file of the folder includes (a
#     library that is only linked goes in LINKS, which the map does not hold).
# A folder may include all of its own headers; a test, fuzz or bench folder also all headers
# of the folder it tests. The map itself is checked too: a DEPS entry may not point from
# platform/ into product code or from a folder to one later in the layering order, nor name
# a target kept for some folders only (the display, the automation API) from another folder. Two
# folders the map keeps apart (the player program and the main library's slideshows) may not
# reach each other: no layer of one, or of a folder under it, may reach a layer of the other
# through its DEPS or LINKS, directly or through other layers. An include the map waives (a
# file being reworked) passes; a waiver that matches nothing is noted.
#
# Usage: check_layers.py <map.json> [--root <tree>]
# Prints one line per fault (file:line: the include and why) and exits 1 when there is one.

import argparse
import json
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Layers:
    """The map: layers by name, their folders, and which layer owns each header."""

    def __init__(self, data, root):
        self.root = root
        self.order = data.get("order", [])
        self.skipped = data.get("skipped", [])
        self.apart = [tuple(pair) for pair in data.get("apart", [])]
        self.layers = data["layers"]
        self.waivers = {(w["file"], w["include"]) for w in data.get("waivers", [])}
        self.waived = set()
        self.folders = {}
        for name, layer in self.layers.items():
            self.folders.setdefault(layer["folder"], []).append(name)

    def folder_of(self, path):
        """The longest declared folder holding path (relative to the root), or None."""
        best = None
        for folder in self.folders:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def owners_of(self, header, folder):
        """The layers of folder that own header: the one that names it in OWNS, else every
        layer of the folder without an OWNS list."""
        names = self.folders[folder]
        for name in names:
            if header in self.layers[name].get("owns", []):
                return [name]
        return [name for name in names if "owns" not in self.layers[name]]

    def is_public(self, layer, header):
        public = self.layers[layer].get("public")
        if public is not None:
            return header in public
        return not is_internal(header, self.layers[layer]["folder"])

    def deps_of_folder(self, folder):
        deps = set()
        for name in self.folders[folder]:
            deps.update(self.layers[name]["deps"])
        return deps

    def tested_by(self, folder):
        return {self.layers[name]["tests"] for name in self.folders[folder]
                if self.layers[name].get("tests")}


    def path_to(self, start, wanted):
        """The shortest chain of DEPS and LINKS edges from layer start to a layer for which
        wanted is true, as a list of layer names from start; None when there is none."""
        came_from = {start: None}
        pending = [start]
        while pending:
            name = pending.pop(0)
            if name != start and wanted(name):
                path = [name]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return path[::-1]
            layer = self.layers[name]
            for dep in layer["deps"] + layer.get("links", []):
                if dep in self.layers and dep not in came_from:
                    came_from[dep] = name
                    pending.append(dep)
        return None


def in_folder(folder, top):
    return folder == top or folder.startswith(top + "/")


def is_internal(header, folder):
    return "internal" in header[len(folder) + 1:].split("/")[:-1]


def public_list(layers, layer):
    public = layers.layers[layer].get("public")
    if public is not None:
        return ", ".join(public) if public else "nothing"
    return "its headers outside internal/"


def resolve(root, including, spelled):
    """The tree path an include names (relative to the root), or None for a header from
    outside the tree. Quoted includes look beside the including file first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), spelled))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside
    rooted = os.path.normpath(spelled)
    if not rooted.startswith("..") and os.path.isfile(os.path.join(root, rooted)):
        return rooted
    return None


def source_files(root):
    for top, dirs, files in os.walk(root):
        # Hidden folders and build trees are not the project's sources.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.exists(os.path.join(top, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(top, name), root)


def check_map(layers):
    """Faults of the DEPS lists themselves."""
    faults = []
    rank = {folder: i for i, folder in enumerate(layers.order)}
    for name, layer in sorted(layers.layers.items()):
        folder = layer["folder"]
        for dep in layer["deps"]:
            if dep not in layers.layers:
                continue
            dep_folder = layers.layers[dep]["folder"]
            if dep_folder == folder:
                continue
            only_for = layers.layers[dep].get("only_for")
            if only_for and not any(folder == prefix or folder.startswith(prefix + "/")
                                    for prefix in only_for):
                faults.append(f"{folder}: {name} names {dep} in its DEPS: {dep} is only for "
                              f"{', '.join(only_for)}")
                continue
            if folder.startswith("platform/") and not dep_folder.startswith("platform/"):
                faults.append(f"{folder}: {name} names {dep} ({dep_folder}) in its DEPS: "
                              "the platform never depends on product code")
            elif (folder in rank and dep_folder in rank and rank[dep_folder] > rank[folder]):
                faults.append(f"{folder}: {name} names {dep} ({dep_folder}) in its DEPS: "
                              f"{dep_folder} is a higher layer than {folder}")
    return faults


def check_apart(layers):
    """Layers of folders kept apart that reach each other. A layer is named only where its own
    edge leaves its folder: the layers that reach the other folder through it are not."""
    faults = []
    for first, second in layers.apart:
        for mine, theirs in ((first, second), (second, first)):
            for name, layer in sorted(layers.layers.items()):
                folder = layer["folder"]
                if not in_folder(folder, mine):
                    continue
                path = layers.path_to(
                    name, lambda other: in_folder(layers.layers[other]["folder"], theirs))
                if not path or in_folder(layers.layers[path[1]]["folder"], mine):
                    continue
                reached = path[-1]
                faults.append(f"{folder}: {name} reaches {reached} "
                              f"({layers.layers[reached]['folder']}) through "
                              f"{' -> '.join(path)}: {mine}/ and {theirs}/ are kept apart "
                              "(what both use belongs in a layer below both)")
    return faults


def check_unused(layers, used):
    """DEPS entries of product folders that no file of the folder includes."""
    faults = []
    for folder, names in sorted(layers.folders.items()):
        if folder.split("/")[0] in ("tests", "bench", "fuzz"):
            continue
        for name in names:
            for dep in layers.layers[name]["deps"]:
                if dep not in layers.layers or layers.layers[dep]["folder"] == folder:
                    continue
                if dep not in used.get(folder, set()):
                    faults.append(f"{folder}: {name} names {dep} in its DEPS and no file of "
                                  f"{folder} includes a header of it (a library only linked "
                                  "goes in LINKS)")
    return faults


def check_file(layers, path, text, used):
    """Faults of one file's includes; used gathers, per folder, the layers it includes."""
    faults = []
    folder = layers.folder_of(path)
    deps = layers.deps_of_folder(folder)
    tested = layers.tested_by(folder)
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        spelled = match.group(2)
        if (path, spelled) in layers.waivers:
            layers.waived.add((path, spelled))
            continue
        header = resolve(layers.root, path, spelled) if match.group(1) == '"' else None
        if header is None:
            rooted = os.path.normpath(spelled)
            if os.path.isfile(os.path.join(layers.root, rooted)):
                faults.append(f'{path}:{number}: #include <{spelled}>: '
                              "a header of the tree is included with quotes")
            continue
        where = f'{path}:{number}: #include "{spelled}"'
        header_folder = layers.folder_of(header)
        if header_folder is None:
            faults.append(f"{where}: names a file outside every declared folder")
            continue
        if header_folder == folder or header_folder in tested:
            continue
        owners = layers.owners_of(header, header_folder)
        used.setdefault(folder, set()).update(owners)
        if is_internal(header, header_folder):
            faults.append(f"{where}: an internal header of {header_folder}")
            continue
        declared = [owner for owner in owners if owner in deps]
        if not declared:
            faults.append(f"{where}: {' or '.join(owners) or header_folder} is not in the "
                          f"DEPS of {folder}")
            continue
        if not any(layers.is_public(owner, header) for owner in declared):
            faults.append(f"{where}: not a public header of {declared[0]} (it publishes "
                          f"{public_list(layers, declared[0])})")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("map")
    parser.add_argument("--root")
    args = parser.parse_args()
    with open(args.map, encoding="utf-8") as f:
        data = json.load(f)
    layers = Layers(data, os.path.abspath(args.root or data["root"]))

    faults = check_map(layers) + check_apart(layers)
    used = {}
    checked = 0
    for path in source_files(layers.root):
        if any(path.startswith(skip + "/") for skip in layers.skipped):
            continue
        if layers.folder_of(path) is None:
            faults.append(f"{path}: lies in no declared folder (give its folder a "
                          "CMakeLists.txt that declares its target)")
            continue
        with open(os.path.join(layers.root, path), encoding="utf-8", errors="replace") as f:
            faults.extend(check_file(layers, path, f.read(), used))
        checked += 1
    faults.extend(check_unused(layers, used))

    for fault in faults:
        print(fault)
    for path, spelled in sorted(layers.waivers - layers.waived):
        print(f'note: the waiver for {path}: #include "{spelled}" matches no include; '
              "remove it from the folder's CMakeLists.txt")
    if faults:
        print(f"layering: {len(faults)} fault(s) against the declared edges "
              "(the DEPS lists in the folders' CMakeLists.txt are the map)")
        return 1
    print(f"layering: {checked} files follow the declared edges")
    return 0


if __name__ == "__main__":
    sys.exit(main())
