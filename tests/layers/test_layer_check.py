#!/usr/bin/env python3
"""The layer check that every build runs (cmake/check_layers.py): what it lets through,
what it stops, and what its messages name."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "cmake" / "check_layers.py"

# A small tree: two stacks over one leaf, so that "below" is more than "named earlier".
LAYERS = """\
# lowest first
base:
net: base
data: net
ui: base
"""


def run_check(layers_file, root, stamp=None):
    command = [sys.executable, str(CHECK), str(layers_file), str(root)]
    if stamp:
        command.append(str(stamp))
    return subprocess.run(command, capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.top = pathlib.Path(self._dir.name)
        self.src = self.top / "src"
        self.layers = self.src / "layers.txt"
        self.write("layers.txt", LAYERS)
        self.stamp = self.top / "layers.checked"

    def tearDown(self):
        self._dir.cleanup()

    def write(self, relative, text):
        path = self.src / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")

    def test_the_product_holds_its_layers(self):
        result = run_check(ROOT / "src" / "layers.txt", ROOT / "src")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_own_layer_and_every_layer_below_pass(self):
        self.write("data/parser.cpp", '#include "data/parser.h"\n#include "net/http.h"\n'
                                      '#include "base/clock.h"\n#include "kivo_version.h"\n'
                                      '#include "QtCore/qglobal.h"\n#include <QString>\n')
        self.write("ui/Tile.qml", "import QtQuick\nimport Kivo.Ui\n")
        self.write("ui/sub/deep.h", '#include "base/clock.h"\n')
        result = run_check(self.layers, self.src, self.stamp)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.stamp.exists())

    def test_reaching_above_or_aside_fails_naming_file_include_and_allowed_layers(self):
        cases = [
            # (file, text, what the message must name)
            ("net/http.cpp", '#include "net/http.h"\n#include "data/parser.h"\n',
             ['src/net/http.cpp:2', 'includes "data/parser.h"', "net may use only base, net", "'data'"]),
            ("ui/tile.h", '#pragma once\n#include "net/http.h"\n',
             ['src/ui/tile.h:2', 'includes "net/http.h"', "ui may use only base, ui", "'net'"]),
            ("base/clock.cpp", '  #  include "ui/tile.h"\n',
             ['src/base/clock.cpp:1', 'includes "ui/tile.h"', "base may use only base"]),
            ("ui/Tile.qml", "import QtQuick\nimport Kivo.Data.Parsers 1.0\n",
             ["src/ui/Tile.qml:2", "imports Kivo.Data.Parsers,", "ui may use only base, ui"]),
            ("ui/Old.qml", "import QtQuick\nimport Kivo\n",
             ["src/ui/Old.qml:2", "imports Kivo, which is no module", "from base, ui"]),
            ("data/parser.cpp", '#include "../ui/tile.h"\n',
             ['src/data/parser.cpp:1', 'includes "../ui/tile.h"', "rooted at src/"]),
            ("extra/thing.cpp", "int x;\n", ["src/extra/thing.cpp", "folder 'extra' is in no layer"]),
        ]
        for relative, text, expected in cases:
            with self.subTest(relative):
                self.tearDown()  # each case on a tree of its own
                self.setUp()
                self.write(relative, text)
                result = run_check(self.layers, self.src, self.stamp)
                self.assertEqual(result.returncode, 1, result.stderr)
                for piece in expected:
                    self.assertIn(piece, result.stderr)
                self.assertFalse(self.stamp.exists(), "a failed check must not mark the build checked")

    def test_every_wrong_include_is_reported_at_once(self):
        self.write("base/a.cpp", '#include "net/http.h"\n#include "ui/tile.h"\n')
        self.write("net/b.cpp", '#include "data/parser.h"\n')
        result = run_check(self.layers, self.src)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count("may use only"), 3, result.stderr)

    def test_a_layer_may_build_only_on_layers_named_above_it(self):
        # Lowest first is what keeps the graph free of cycles.
        for text, expected in [
            ("net: data\ndata: net\n", "'net' builds on 'data', which is not a layer named above it"),
            ("base:\nbase: base\n", "layer 'base' is named twice"),
            ("Base Layer\n", "expected 'layer: layers below it'"),
        ]:
            with self.subTest(text):
                self.write("layers.txt", text)
                result = run_check(self.layers, self.src)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
