#!/usr/bin/env python3
"""Joins the help topics data/help/NNNN.txt (UTF-8) into ZENTAR.HLP (code page 437).

Topic n is made of the lines after the n-th marker line (a line starting with "~"), so every
number up to the highest gets a marker, with or without text. Checks that every topic fits the
help window: at most 21 lines of at most 76 characters, all in code page 437.
HELP-DIR/links.tsv (optional) chains topics into series: a line "FROM TO" makes the marker
line of FROM "~FROM >TO", and the help window shows TO on PgDn ("#" starts a comment).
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
    links = {}
    link_file = src / "links.tsv"
    if link_file.exists():
        for i, line in enumerate(link_file.read_text(encoding="utf-8").split("\n"), 1):
            line = line.split("#")[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2 or not all(p.isdigit() for p in parts):
                errors.append("%s:%d: FROM TO expected" % (link_file, i))
                continue
            a, b = int(parts[0]), int(parts[1])
            if a in links:
                errors.append("%s:%d: topic %d already goes on" % (link_file, i, a))
            for n in (a, b):
                if n not in topics:
                    errors.append("%s:%d: no topic %d" % (link_file, i, n))
            links[a] = b
    if errors:
        sys.exit("\n".join(errors))
    last = max(topics, default=0)
    text = ["ZENTAR Hilfe: jedes Thema beginnt nach seiner Zeile mit ~"]
    for n in range(1, last + 1):
        text.append("~%d" % n + (" >%d" % links[n] if n in links else ""))
        text.extend(topics.get(n, []))
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(("\r\n".join(text) + "\r\n").encode("cp437"))


if __name__ == "__main__":
    main()
