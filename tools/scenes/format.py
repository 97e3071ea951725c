#!/usr/bin/env python3
"""Writes the scene files in their compact layout: every vector, colour and small object of plain values
on one line, everything else one key or entry per line.

    python3 tools/scenes/format.py            # formats scenes/*.json and scenes/prefabs/*.json
    python3 tools/scenes/format.py FILE...    # formats these files
    python3 tools/scenes/format.py --check    # writes nothing; exit 1 if a file is not formatted

The layout depends only on what a file holds (its keys stay in their order, its values as they are), so
running it again changes nothing, and any edit, however it was laid out, comes back to the same text.

A value that holds nothing nested deeper than one more level ([0.9, 1.125]; {"image": "a.svg", "size":
[0.9, 1.125], "order": 23}; a prefab entry with a name and a position) goes on one line when it fits in
110 columns, else its entries fill the lines below its opening bracket. An array of numbers always stays
on one line.
"""

import argparse
import glob
import json
import os
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WIDTH = 110
INDENT = "  "


def one_line(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def depth(value):
    if isinstance(value, dict):
        return 1 + max((depth(v) for v in value.values()), default=0)
    if isinstance(value, list):
        return 1 + max((depth(v) for v in value), default=0)
    return 0


def is_vector(value):
    return isinstance(value, list) and all(
        isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)


def layout(value, indent, used):
    """The text of `value`, whose first line starts at column `used` and continues at `indent`."""
    if not isinstance(value, (dict, list)) or not value or is_vector(value):
        return one_line(value)
    text = one_line(value)
    if depth(value) <= 2:
        if used + len(text) + 1 <= WIDTH:  # + 1: the comma after it
            return text
        lines = packed(value, used + 1)
        if lines:
            return lines
    inner = indent + INDENT
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = one_line(k) + ": "
            items.append(inner + key + layout(v, inner, len(inner) + len(key)))
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    items = [inner + layout(v, inner, len(inner)) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + indent + "]"


def packed(value, column):
    """A small container that does not fit on one line: its entries filled into lines that start at
    `column`, just after the opening bracket; None when an entry does not fit on a line by itself."""
    if isinstance(value, dict):
        pieces = [one_line(k) + ": " + one_line(v) for k, v in value.items()]
        open_, close = "{", "}"
    else:
        pieces = [one_line(v) for v in value]
        open_, close = "[", "]"
    if any(column + len(piece) + 2 > WIDTH for piece in pieces):
        return None
    lines, line = [], ""
    for i, piece in enumerate(pieces):
        tail = 1 if i + 1 < len(pieces) else 2  # the comma after it, or the bracket and a comma
        if line and column + len(line) + 2 + len(piece) + tail > WIDTH:
            lines.append(line + ",")
            line = piece
        else:
            line = line + ", " + piece if line else piece
    lines.append(line)
    return open_ + ("\n" + " " * column).join(lines) + close


def render(value):
    """The formatted text of a scene file's JSON value, with its final newline."""
    return layout(value, "", 0) + "\n"


def scene_files():
    return sorted(glob.glob(os.path.join(ROOT, "scenes", "*.json")) +
                  glob.glob(os.path.join(ROOT, "scenes", "prefabs", "*.json")))


def write(path, text):
    """Written beside the file and renamed over it, so a failure leaves the old file whole."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 if a file is not formatted")
    parser.add_argument("files", nargs="*", help="scene files (default: every scene file and prefab)")
    args = parser.parse_args(argv)
    status = 0
    for path in args.files or scene_files():
        shown = os.path.relpath(path, ROOT) if not args.files else path
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError as e:
            print(f"format: {shown}: cannot read it: {e.strerror}", file=sys.stderr)
            status = 2
            continue
        try:
            text = render(json.loads(current))
        except json.JSONDecodeError as e:
            print(f"format: {shown}: line {e.lineno}, column {e.colno}: {e.msg}", file=sys.stderr)
            status = 2
            continue
        if text == current:
            continue
        if args.check:
            print(f"format: {shown} is not formatted; run tools/scenes/format.py", file=sys.stderr)
            status = max(status, 1)
        else:
            write(path, text)
            print(f"format: wrote {shown}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
