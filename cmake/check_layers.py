#!/usr/bin/env python3
"""Checks every source of src/ against the layers in src/layers.txt.

A C++ source may include "folder/..." and a QML file may import Kivo.Folder... only when
that folder is its own layer or one below it. Every build runs this (src/CMakeLists.txt),
so a wrong include fails the build with the file, the include and the layers it may use.

    check_layers.py LAYERS_FILE SOURCE_ROOT [STAMP]

STAMP is written when everything holds, for the build to know the check is current.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QML_IMPORT = re.compile(r"^\s*import\s+Kivo\.([A-Za-z]+)((?:\.\w+)*)")
# The one module of everything that each layer's module replaced: importing it finds nothing.
WHOLE_KIVO_IMPORT = re.compile(r"^\s*import\s+Kivo\s*(\d+(\.\d+)?)?\s*(;|$)")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".qml"}


class LayerError(Exception):
    pass


def read_layers(path):
    """The layers file as {layer: set of layers it may use, itself included}."""
    allowed = {}
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        name, colon, below = line.partition(":")
        name = name.strip()
        if not colon or not re.fullmatch(r"[a-z_]+", name):
            raise LayerError(f"{path}:{number}: expected 'layer: layers below it', got '{raw}'")
        if name in allowed:
            raise LayerError(f"{path}:{number}: layer '{name}' is named twice")
        reach = {name}
        for lower in below.split():
            if lower not in allowed:
                # Lowest first: a layer may only build on one named above it, which also
                # keeps the graph free of cycles.
                raise LayerError(
                    f"{path}:{number}: '{name}' builds on '{lower}', which is not a layer named above it")
            reach |= allowed[lower]
        allowed[name] = reach
    return allowed


def ordered(layers, names):
    """Names in the order of the layers file, so that messages read bottom-up."""
    order = list(layers)
    return sorted(names, key=order.index)


def check(layers_file, root):
    """Every violation under root, as one message each."""
    layers = read_layers(layers_file)
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root)
        shown = f"{root.name}/{relative.as_posix()}"
        if len(relative.parts) < 2:
            problems.append(f"{shown}: sources belong in a layer's folder, not at the top of {root.name}/")
            continue
        layer = relative.parts[0]
        if layer not in layers:
            problems.append(f"{shown}: folder '{layer}' is in no layer of {layers_file.name}; add it there")
            continue
        may_use = ", ".join(ordered(layers, layers[layer]))
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if path.suffix == ".qml":
                if WHOLE_KIVO_IMPORT.match(line):
                    problems.append(f"{shown}:{number}: imports Kivo, which is no module; import the modules of "
                                    f"the types used (Kivo.Ui, Kivo.State, ...), from {may_use}")
                    continue
                match = QML_IMPORT.match(line)
                if not match:
                    continue
                used = match.group(1).lower()
                what = f"imports Kivo.{match.group(1)}{match.group(2)}"
            else:
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target.startswith("../"):
                    problems.append(f'{shown}:{number}: includes "{target}"; includes are rooted at {root.name}/')
                    continue
                if "/" not in target:
                    continue  # a file of its own folder, or a generated header
                used = target.split("/", 1)[0]
                if used not in layers:
                    continue  # not one of ours (a library's header in quotes)
                what = f'includes "{target}"'
            if used not in layers[layer]:
                problems.append(f"{shown}:{number}: {what}, but {layer} may use only {may_use} "
                                f"(layer '{used}' is not below it in {layers_file.name})")
    return problems


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    layers_file, root = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    try:
        problems = check(layers_file, root)
    except LayerError as error:
        print(f"layer check: {error}", file=sys.stderr)
        return 1
    if problems:
        print(f"layer check: sources that break {layers_file.name}:", file=sys.stderr)
        for problem in problems:
            print(f"  {problem}", file=sys.stderr)
        return 1
    if len(argv) == 4:
        pathlib.Path(argv[3]).write_text("layers hold\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
