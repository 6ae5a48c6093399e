#!/usr/bin/env python3
"""Joins the help topics data/help/NNNN.txt (UTF-8) into ZENTAR.HLP (code page 437).

Topic n is made of the lines after the n-th marker line (a line starting with "~"), so every
number up to the highest gets a marker, with or without text. Checks that every topic fits the
help window: at most 21 lines of at most 76 characters, all in code page 437.
Usage: make_help.py HELP-DIR OUTPUT-FILE
"""
import pathlib
import re
import sys

MAX_LINES = 21
MAX_WIDTH = 76


def main():
    src, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    topics = {}
    errors = []
    for f in sorted(src.glob("*.txt")):
        if not re.fullmatch(r"\d{4}\.txt", f.name):
            errors.append("%s: name must be NNNN.txt" % f)
            continue
        lines = f.read_text(encoding="utf-8").rstrip("\n").split("\n")
        for i, line in enumerate(lines, 1):
            if line.startswith("~"):
                errors.append("%s:%d: a line may not start with ~" % (f, i))
            if len(line) > MAX_WIDTH:
                errors.append("%s:%d: longer than %d characters" % (f, i, MAX_WIDTH))
            try:
                line.encode("cp437")
            except UnicodeEncodeError as e:
                errors.append("%s:%d: no code page 437 form for %r" % (f, i, line[e.start]))
        if len(lines) > MAX_LINES:
            errors.append("%s: %d lines, at most %d fit" % (f, len(lines), MAX_LINES))
        topics[int(f.stem)] = lines
    if errors:
        sys.exit("\n".join(errors))
    last = max(topics, default=0)
    text = ["ZENTAR Hilfe: jedes Thema beginnt nach seiner Zeile mit ~"]
    for n in range(1, last + 1):
        text.append("~%d" % n)
        text.extend(topics.get(n, []))
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(("\r\n".join(text) + "\r\n").encode("cp437"))


if __name__ == "__main__":
    main()
