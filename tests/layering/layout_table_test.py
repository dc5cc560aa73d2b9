#!/usr/bin/env python3
# tests/layering/layout_table_test.py
#
# Tests of the layout page's check (scripts/layout_table.py) over a small map and page made in a
# temporary folder: a page written by the script passes; a row made stale by hand, a layer the
# map gained, and a page without its markers each fail, naming what differs.
# Run as `layout_table_test.py <script> [unittest args]`.

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

MAP = {
    "root": "/tree",
    "order": ["platform/kernel", "engine", "app"],
    "skipped": [],
    "waivers": [],
    "apart": [],
    "layers": {
        "kernel": {"folder": "platform/kernel", "deps": [], "public": ["platform/kernel/kernel.h"]},
        "engine": {"folder": "engine", "deps": ["kernel"]},
        "app": {"folder": "app", "deps": ["engine", "kernel"], "links": ["storage"]},
        "test_app": {"folder": "tests/app", "deps": ["app"], "tests": "app"},
    },
}

PAGE = """# Layout

Prose before.

<!-- The layer table: made by scripts/layout_table.py from the build's map. -->
<!-- End of the layer table. -->

Prose after.
"""


class LayoutTable(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.map = os.path.join(self.dir.name, "map.json")
        self.page = os.path.join(self.dir.name, "layout.md")
        self.write_map(MAP)
        with open(self.page, "w", encoding="utf-8") as f:
            f.write(PAGE)

    def tearDown(self):
        self.dir.cleanup()

    def write_map(self, data):
        with open(self.map, "w", encoding="utf-8") as f:
            json.dump(data, f)

    def run_script(self, *extra):
        return subprocess.run([sys.executable, SCRIPT, self.map, self.page, *extra],
                              capture_output=True, text=True)

    def read_page(self):
        with open(self.page, encoding="utf-8") as f:
            return f.read()

    def test_a_written_page_passes_and_keeps_its_prose(self):
        self.assertEqual(self.run_script("--write").returncode, 0)
        self.assertEqual(self.run_script().returncode, 0)
        page = self.read_page()
        self.assertTrue(page.startswith("# Layout\n\nProse before.\n"))
        self.assertTrue(page.endswith("Prose after.\n"))
        self.assertIn("app", page)
        self.assertIn("engine kernel (links storage)", page)
        self.assertIn("kernel.h", page)
        self.assertIn("3 floors high", page)  # app on engine on platform/kernel
        self.assertNotIn("test_app", page)

    def test_a_row_changed_by_hand_fails_and_is_named(self):
        self.run_script("--write")
        page = self.read_page().replace("engine kernel (links storage)", "kernel")
        with open(self.page, "w", encoding="utf-8") as f:
            f.write(page)
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("differs from the build's map", result.stderr)
        self.assertIn("engine kernel (links storage)", result.stderr)

    def test_a_layer_the_map_gained_fails_until_the_page_is_written_again(self):
        self.run_script("--write")
        data = json.loads(json.dumps(MAP))
        data["order"].append("viewer")
        data["layers"]["viewer"] = {"folder": "viewer", "deps": ["app"]}
        self.write_map(data)
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("viewer", result.stderr)
        self.assertEqual(self.run_script("--write").returncode, 0)
        self.assertEqual(self.run_script().returncode, 0)
        self.assertIn("4 floors high", self.read_page())

    def test_a_page_without_its_markers_fails(self):
        with open(self.page, "w", encoding="utf-8") as f:
            f.write("# Layout\n")
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("marker lines", result.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
