#!/usr/bin/env python3
"""Checks that includes between the folders of src/ (and sim/) go down the layers.

A folder may include its own headers and those of folders on a lower layer; two folders on the
same layer may include each other's headers only where the folder graph stays free of cycles.
Prints every include that breaks this and ends 1; prints the folder graph's size and ends 0
when there is none.

Usage: tools/check-layers.py [--graph]   (--graph also lists each folder's includes)
"""
import collections
import pathlib
import re
import sys

# Lowest first. The feature folders form a chain of their own: the catalogue's dialogs and the
# selection (records) come first, since prices, teletext, analysis, charts and depots choose
# securities with them; the menus that tie several features together live in app.
LAYERS = [
    ["platform"],
    ["ui", "sim"],
    ["calendar", "config", "log"],
    ["db"],
    ["records", "editor"],
    ["prices", "analysis"],
    ["teletext", "chart"],
    ["portfolio"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    edges = collections.defaultdict(collections.Counter)
    faults = []
    files = sorted(p for base in ("src", "sim") for p in (root / base).rglob("*")
                   if p.suffix in (".cpp", ".h", ".inc"))
    for path in files:
        rel = path.relative_to(root)
        folder = rel.parts[1] if rel.parts[0] == "src" else "sim"
        if folder not in RANK:
            faults.append(f"{rel}: folder {folder} has no layer")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if target == folder:
                continue
            if target not in RANK:
                faults.append(f"{rel}: includes {target}/, which has no layer")
                continue
            edges[folder][target] += 1
            if RANK[target] > RANK[folder]:
                faults.append(f"{rel}: {folder}/ includes {target}/ from a higher layer")

    # Same-layer includes must not close a cycle.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in edges[node]:
            if state.get(nxt) == 1:
                faults.append("cycle: " + " -> ".join(trail + [node, nxt]))
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = 2

    for node in list(edges):
        if node not in state:
            visit(node, [])

    if "--graph" in sys.argv:
        for folder in sorted(edges, key=lambda f: (RANK.get(f, 99), f)):
            print(f"{folder:10} " + " ".join(f"{t}:{n}" for t, n in sorted(edges[folder].items())))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    count = sum(len(t) for t in edges.values())
    print(f"layers OK: {len(files)} files, {len(edges)} folders, {count} folder includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
