#!/usr/bin/env python3
"""Lists the QML texts a person reads that are not marked for translation.

A string literal with a letter in it, given to a property that is shown as text (text,
title, label, subtitle, placeholderText, Accessible.name/description), must be inside
qsTr(...): on the property's own line, in an object of a model list
({ mode: ..., label: "M3U link" }), and on the lines that go on with the value (a line
that opens with "?", ":" or "+" after such a property). A line may opt out with the
comment "// not translated: WHY" (a brand name, an address). Exit status 1 when any is
found, with file:line and the literal.
"""
import re
import sys
from pathlib import Path

SHOWN = r"(?:text|title|label|subtitle|placeholderText|heading|message|Accessible\.name|Accessible\.description)"
# The property at the start of a line, or a key inside an object literal ({ label: "..." }).
PROPERTY = re.compile(r"(?:^\s*|[{,]\s*)" + SHOWN + r"\s*:\s*(?P<value>.*)$")
# A line that goes on with the value of the line before: "? a", ": b", "+ c".
CONTINUATION = re.compile(r"^\s*(?P<value>[?:+].*)$")
LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')
MARKER = re.compile(r"(qsTr|qsTranslate|qsTrId|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(\s*(\"[^\"]*\"\s*,\s*)?$")
OPT_OUT = "// not translated:"


def code_of(line: str) -> str:
    """The line without a trailing // comment (one outside a string)."""
    inside = False
    for i, ch in enumerate(line):
        if ch == '"' and (i == 0 or line[i - 1] != "\\"):
            inside = not inside
        elif not inside and line.startswith("//", i):
            return line[:i]
    return line


def unmarked_in(value: str):
    for literal in LITERAL.finditer(value):
        if not re.search(r"[^\W\d_]", literal.group(0)[1:-1]):
            continue  # symbols and numbers only
        before = value[: literal.start()]
        # Compared with, not shown: mode === "loading" ? ... : ...
        if re.search(r"(===|!==|==|!=)\s*$", before) or re.match(r"\s*(===|!==|==|!=)", value[literal.end():]):
            continue
        # Inside a marker opened earlier on the line: qsTr("a" + "b"), qsTr("%1").arg(x)
        opened = [m for m in re.finditer(r"(qsTr|qsTranslate|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(", before)]
        if opened and before[opened[-1].end():].count("(") >= before[opened[-1].end():].count(")"):
            continue
        if not MARKER.search(before):
            yield literal.group(0)


def unmarked(path: Path):
    in_value = False  # the line before was a shown property (or went on with one)
    in_marker = False  # the value goes on inside a qsTr( opened on a line before
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        code = code_of(line)
        match = PROPERTY.search(code)
        if not match and in_value:
            match = CONTINUATION.match(code)
        in_value = bool(match)
        if not match:
            in_marker = False
            continue
        value = match.group("value")
        if OPT_OUT not in line and not in_marker:
            for literal in unmarked_in(value):
                yield number, literal
        # qsTr("first line "
        #      + "second line") goes on marked.
        opens = value.count("(") - value.count(")")
        in_marker = (in_marker and opens >= 0) or bool(re.search(r"qsTr\s*\(", value) and opens > 0)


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
