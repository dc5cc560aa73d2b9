#!/usr/bin/env python3
# tests/layering/check_layers_test.py
#
# Tests of the layering check (scripts/check_layers.py) over a small tree made in a temporary
# folder: a clean tree passes, and each kind of undeclared edge fails with the offending
# file:line and include printed. Run as `check_layers_test.py <check script> [unittest args]`.

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

# The fixture's layers: a kernel-like layer with an umbrella, a lower layer with an internal
# header, a product folder above both, its tests, and an interface target sharing a folder.
LAYERS = {
    "kernel": {"folder": "platform/kernel", "deps": [], "public": ["platform/kernel/kernel.h"]},
    "gfx": {"folder": "platform/gfx", "deps": ["kernel"]},
    "screen": {"folder": "platform/screen", "deps": ["kernel"], "only_for": ["platform", "tests"]},
    "engine_interface": {"folder": "engine", "deps": ["kernel"], "owns": ["engine/engine.h"]},
    "engine": {"folder": "engine", "deps": ["engine_interface", "kernel"]},
    "app": {"folder": "app", "deps": ["kernel", "gfx", "engine_interface"]},
    "test_app": {"folder": "tests/app", "deps": ["app", "kernel"], "tests": "app"},
}
ORDER = ["platform/kernel", "platform/screen", "platform/gfx", "engine", "app"]

FILES = {
    "platform/kernel/kernel.h": '#pragma once\n#include "platform/kernel/files.h"\n',
    "platform/kernel/files.h": "#pragma once\n",
    "platform/kernel/files.cpp": '#include "platform/kernel/files.h"\n',
    "platform/gfx/gfx.h": '#pragma once\n#include "platform/kernel/kernel.h"\n',
    "platform/screen/screen.h": '#pragma once\n#include "platform/kernel/kernel.h"\n',
    "platform/gfx/internal/blit.h": '#pragma once\n#include "platform/gfx/gfx.h"\n',
    "platform/gfx/gfx.cpp": '#include "platform/gfx/internal/blit.h"\n#include "internal/blit.h"\n',
    "engine/engine.h": '#pragma once\n#include "platform/kernel/kernel.h"\n',
    "engine/internal/pages.h": '#pragma once\n#include "engine/engine.h"\n',
    "engine/pages.cpp": '#include "engine/internal/pages.h"\n',
    "app/app.h": '#pragma once\n#include "platform/gfx/gfx.h"\n#include "platform/kernel/kernel.h"\n',
    "app/internal/detail.h": "#pragma once\n",
    "app/app.cpp": ('#include "app/app.h"\n#include "app/internal/detail.h"\n'
                    '#include "engine/engine.h"\n#include <vector>\n#include "zlib.h"\n'),
    "tests/app/app_test.cpp": ('#include "app/app.h"\n#include "app/internal/detail.h"\n'
                               '#include "platform/kernel/kernel.h"\n'),
}


def make_tree(root, files, layers, waivers=(), apart=()):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    map_path = os.path.join(root, "map.json")
    with open(map_path, "w", encoding="utf-8") as f:
        json.dump({"root": root, "order": ORDER, "skipped": [], "layers": layers,
                   "waivers": [{"file": f, "include": i} for f, i in waivers],
                   "apart": [list(pair) for pair in apart]}, f)
    return map_path


def run_check(files, layers, waivers=(), apart=()):
    with tempfile.TemporaryDirectory() as root:
        map_path = make_tree(root, files, layers, waivers, apart)
        done = subprocess.run([sys.executable, CHECK, map_path], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_check(FILES, LAYERS)
        self.assertEqual(code, 0, out)

    def test_undeclared_edges_fail_with_the_offending_line(self):
        # (file, line added at its end, words the fault must carry)
        cases = [
            # a header of a target outside the folder's DEPS (the engine, not its interface)
            ("app/app.cpp", '#include "engine/internal/pages.h"', "internal header of engine"),
            ("platform/gfx/gfx.cpp", '#include "engine/engine.h"',
             "engine_interface is not in the DEPS of platform/gfx"),
            # a part of an umbrella header instead of the umbrella
            ("app/app.cpp", '#include "platform/kernel/files.h"',
             "not a public header of kernel"),
            # another folder's internal header, spelled from the top or relatively
            ("app/app.cpp", '#include "platform/gfx/internal/blit.h"',
             "internal header of platform/gfx"),
            ("app/app.cpp", '#include "../platform/gfx/internal/blit.h"',
             "internal header of platform/gfx"),
            # a lower layer reaching up, and a test folder reaching past its DEPS
            ("platform/kernel/files.cpp", '#include "app/app.h"',
             "app is not in the DEPS of platform/kernel"),
            ("tests/app/app_test.cpp", '#include "engine/engine.h"',
             "engine_interface is not in the DEPS of tests/app"),
            # a tree header in angle brackets, a file in no declared folder
            ("app/app.cpp", "#include <app/app.h>", "included with quotes"),
            ("tools/gen.cpp", '#include "app/app.h"', "lies in no declared folder"),
        ]
        for path, line, reason in cases:
            with self.subTest(path=path, line=line):
                files = dict(FILES)
                before = files.get(path, "")
                files[path] = before + line + "\n"
                number = before.count("\n") + 1
                code, out = run_check(files, LAYERS)
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)
                if not path.startswith("tools/"):
                    self.assertIn(f"{path}:{number}: {line}", out)
                self.assertEqual(sum(1 for l in out.splitlines() if l.startswith(path)), 1, out)

    def test_waivers_pass_only_their_include(self):
        files = dict(FILES)
        files["app/app.cpp"] += ('#include "platform/kernel/files.h"\n'
                                 '#include "platform/gfx/internal/blit.h"\n')
        waived = ("app/app.cpp", "platform/kernel/files.h")
        code, out = run_check(files, LAYERS, [waived])
        self.assertEqual(code, 1, out)
        self.assertNotIn("files.h", out)
        self.assertIn('app/app.cpp:7: #include "platform/gfx/internal/blit.h"', out)
        # A waiver whose include is gone is noted, and the tree passes.
        code, out = run_check(FILES, LAYERS, [waived])
        self.assertEqual(code, 0, out)
        self.assertIn("matches no include", out)

    def test_deps_pointing_up_fail(self):
        cases = [
            ("gfx", "app", "the platform never depends on product code"),
            ("engine", "app", "app is a higher layer than engine"),
            # a target kept for some folders: the platform and tests may name it, app may not
            ("app", "screen", "screen is only for platform, tests"),
        ]
        for layer, dep, reason in cases:
            with self.subTest(layer=layer, dep=dep):
                layers = json.loads(json.dumps(LAYERS))
                layers[layer]["deps"].append(dep)
                code, out = run_check(FILES, layers)
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)
        for layer, path in (("gfx", "platform/gfx/gfx.cpp"), ("test_app", "tests/app/app_test.cpp")):
            with self.subTest(layer=layer):
                layers = json.loads(json.dumps(LAYERS))
                layers[layer]["deps"].append("screen")
                files = dict(FILES)
                files[path] += '#include "platform/screen/screen.h"\n'
                code, out = run_check(files, layers)
                self.assertEqual(code, 0, out)

    def test_deps_never_included_fail(self):
        # An edge no file of the folder uses is a fault in a product folder; a test folder's
        # DEPS are also what its program links, and pass.
        for layer, dep, fails in (("app", "screen", True), ("engine", "gfx", True),
                                  ("test_app", "gfx", False)):
            with self.subTest(layer=layer, dep=dep):
                layers = json.loads(json.dumps(LAYERS))
                layers[layer]["deps"].append(dep)
                if layer == "app":
                    layers["screen"].pop("only_for")
                code, out = run_check(FILES, layers)
                self.assertEqual(code, 1 if fails else 0, out)
                self.assertEqual(f"names {dep} in its DEPS and no file" in out, fails, out)


    def test_folders_kept_apart_fail_when_they_reach_each_other(self):
        # Two programs kept apart (a viewer with a window folder under it, and an editor) on a
        # layer both use, and a bridge outside both.
        layers = json.loads(json.dumps(LAYERS))
        layers.update({
            "shared": {"folder": "shared", "deps": ["kernel"]},
            "viewer": {"folder": "viewer", "deps": ["shared"]},
            "viewer_ui": {"folder": "viewer/ui", "deps": ["viewer"]},
            "editor": {"folder": "editor", "deps": ["shared"]},
            "bridge": {"folder": "bridge", "deps": ["kernel"]},
            "test_viewer": {"folder": "tests/viewer", "deps": ["viewer", "editor"],
                            "tests": "viewer"},
        })
        files = dict(FILES)
        files.update({
            "shared/shared.h": '#pragma once\n#include "platform/kernel/kernel.h"\n',
            "viewer/viewer.h": '#pragma once\n#include "shared/shared.h"\n',
            "viewer/ui/frame.cpp": '#include "viewer/viewer.h"\n',
            "editor/editor.h": '#pragma once\n#include "shared/shared.h"\n',
            "bridge/bridge.h": '#pragma once\n#include "platform/kernel/kernel.h"\n',
            "tests/viewer/viewer_test.cpp": ('#include "editor/editor.h"\n'
                                             '#include "viewer/viewer.h"\n'),
        })
        apart = [("viewer", "editor")]
        # Both on the shared layer, and a test of one that uses the other: the tree passes.
        code, out = run_check(files, layers, apart=apart)
        self.assertEqual(code, 0, out)

        # (layer, the edge added, the path the fault must name, its first words)
        cases = [
            # an include with its DEPS edge, from either side
            ("editor", "deps", "viewer", "editor -> viewer", "editor: editor reaches viewer"),
            ("viewer", "deps", "editor", "viewer -> editor", "viewer: viewer reaches editor"),
            # a folder under one of them that only links the other
            ("viewer_ui", "links", "editor", "viewer_ui -> editor",
             "viewer/ui: viewer_ui reaches editor"),
            # through a layer outside both
            ("viewer", "links", "bridge", "viewer -> bridge -> editor",
             "viewer: viewer reaches editor"),
        ]
        for layer, kind, dep, path, start in cases:
            with self.subTest(layer=layer, dep=dep):
                changed = json.loads(json.dumps(layers))
                changed[layer].setdefault(kind, []).append(dep)
                if dep == "bridge":
                    changed["bridge"]["links"] = ["editor"]
                tree = dict(files)
                if kind == "deps":
                    folder = changed[layer]["folder"]
                    tree[f"{folder}/uses.cpp"] = f'#include "{dep}/{dep}.h"\n'
                code, out = run_check(tree, changed, apart=apart)
                self.assertEqual(code, 1, out)
                self.assertIn(f"through {path}: ", out)
                self.assertIn(start, out)
                # The viewer's window folder reaches the editor only through the viewer: it is
                # the viewer's edge that is named, once.
                self.assertEqual(sum(1 for l in out.splitlines() if "kept apart" in l), 1, out)
        # Kept apart means in both directions, whichever folder the map names first.
        changed = json.loads(json.dumps(layers))
        changed["editor"]["links"] = ["viewer"]
        code, out = run_check(files, changed, apart=[("editor", "viewer")])
        self.assertEqual(code, 1, out)
        self.assertIn("editor/ and viewer/ are kept apart", out)


if __name__ == "__main__":
    CHECK = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
