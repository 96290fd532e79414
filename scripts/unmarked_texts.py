#!/usr/bin/env python3
"""Lists the QML texts a person reads that are not marked for translation.

A string literal with a letter in it, given to a property that is shown as text (text,
title, label, subtitle, placeholderText, Accessible.name/description), must be inside
qsTr(...). A line may opt out with the comment "// not translated: WHY" (a brand name,
an address). Exit status 1 when any is found, with file:line and the literal.
"""
import re
import sys
from pathlib import Path

SHOWN = r"(?:text|title|label|subtitle|placeholderText|heading|message|Accessible\.name|Accessible\.description)"
PROPERTY = re.compile(r"^\s*" + SHOWN + r"\s*:\s*(?P<value>.*)$")
LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')
MARKER = re.compile(r"(qsTr|qsTranslate|qsTrId|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(\s*(\"[^\"]*\"\s*,\s*)?$")
OPT_OUT = "// not translated:"


def unmarked(path: Path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if OPT_OUT in line:
            continue
        match = PROPERTY.match(line)
        if not match:
            continue
        value = match.group("value").split("//")[0]
        for literal in LITERAL.finditer(value):
            if not re.search(r"[^\W\d_]", literal.group(0)[1:-1]):
                continue  # symbols and numbers only
            before = value[: literal.start()]
            # Compared with, not shown: mode === "loading" ? ... : ...
            if re.search(r"(===|!==|==|!=)\s*$", before) or re.match(r"\s*(===|!==|==|!=)", value[literal.end():]):
                continue
            if not MARKER.search(before):
                yield number, literal.group(0)


def main() -> int:
    roots = [Path(a) for a in sys.argv[1:]] or [Path("src")]
    found = 0
    for root in roots:
        for path in sorted(root.rglob("*.qml")):
            for number, literal in unmarked(path):
                print(f"{path}:{number}: {literal} is shown but not marked with qsTr()", file=sys.stderr)
                found += 1
    if found:
        print(f"{found} text(s) not marked for translation", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
