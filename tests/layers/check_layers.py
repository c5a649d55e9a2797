#!/usr/bin/env python3
"""The folders of the program and the layer depend on each other in one
direction only. Reads every #include of the sources (not of tests, benchmarks
or fuzz targets) and fails, naming the file and line, when

- two folders include each other, directly or around a circle;
- a folder of the layer (platform/) includes one of the program;
- a folder includes one that stands above it in RANKS;
- a program folder includes Qt, SQLite, libical, libcurl or D-Bus.

Usage: check_layers.py [SOURCE_ROOT]"""
import os
import re
import sys

# Low to high: a folder may include only folders of a lower rank (or
# itself). A folder not listed is held to the other rules alone.
RANKS = [
    ["platform/base"],
    ["platform/codepage", "platform/xml", "platform/gdi", "platform/pim"],
    ["platform/ui", "platform/edb", "platform/net", "platform/alarms"],
    ["platform/apptscreens"],
    ["platform/device"],
    ["resources", "settings"],
    ["calendar"],
    ["categories"],
    ["appointments"],
    ["screen"],
    ["views"],
    ["settingsui"],
    ["monthview"],
    ["weekview"],
    ["search", "yearview"],
    ["print"],
    ["shell"],
]
SKIP = {"tests", "bench", "fuzz", "tools", "docs", "cmake"}
LIBRARY_HEADER = re.compile(r'#\s*include\s*<(Q[A-Za-z]*|sqlite3\.h|libical/|curl/|dbus/|gio/|libsecret/)')
LOCAL_HEADER = re.compile(r'#\s*include\s*"([^"]+)"')


def folder_of(path):
    """A program folder, a folder of the layer, or a command-line tool of
    the layer (platform/x/tool), which stands on top of it."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 3 and parts[2] == "tool":
        return "/".join(parts[:3])
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def sources(root):
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        first = rel.split(os.sep)[0]
        if rel != "." and first.startswith(".") or first in SKIP or first.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            if name.endswith((".cpp", ".h")):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def find_cycle(edges):
    """A circle of folders as a list, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    rank = {f: i for i, level in enumerate(RANKS) for f in level}
    problems = []
    edges = {}
    where = {}
    for path in sorted(sources(root)):
        here = folder_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if not here.startswith("platform/") and LIBRARY_HEADER.match(line.strip()):
                    problems.append(f"{path}:{number}: the program includes a library of the layer: {line.strip()}")
                m = LOCAL_HEADER.match(line.strip())
                if not m or not os.path.exists(os.path.join(root, m.group(1))):
                    continue
                there = folder_of(m.group(1))
                if there == here:
                    continue
                edges.setdefault(here, set()).add(there)
                where.setdefault((here, there), f"{path}:{number}")
                if here.startswith("platform/") and not there.startswith("platform/"):
                    problems.append(f"{path}:{number}: the layer includes the program's {m.group(1)}")
                elif here in rank and there in rank and rank[there] > rank[here]:
                    problems.append(f"{path}:{number}: {here} includes {m.group(1)} of the higher {there}")
    cycle = find_cycle(edges)
    if cycle:
        steps = [f"{a} -> {b} ({where[(a, b)]})" for a, b in zip(cycle, cycle[1:])]
        problems.append("folders include each other: " + "; ".join(steps))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
