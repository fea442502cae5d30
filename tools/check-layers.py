#!/usr/bin/env python3
"""Checks the include direction between the project's folders.

Follows every #include "..." of the C and C++ sources from folder to folder. A file directly in a
folder counts for that folder; a file in a subfolder counts for that subfolder. The layer table in
platform/README.md (section "Layers") gives each folder a level, 1 at the top. A folder may include
folders on lower levels only. A folder that the table does not list takes the level of the nearest
folder above it that the table lists, and may also include that folder and the folders between
(an adapter in platform/audio/pulse/ includes its port in platform/audio/).

Exits 1, naming the files, when an include goes against the table or the folders include each
other in a cycle; prints the folder count and the edges otherwise. --graph prints every edge.

usage: tools/check-layers.py [--root DIR] [--graph]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
SKIPPED_DIRS = {".git", "build", "res", "data", "node_modules"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
TABLE_ROW = re.compile(r"^\|\s*(\d+)\s*\|([^|]*)\|")


def read_table(root):
    """The folder -> level map from the Layers section of platform/README.md."""
    path = os.path.join(root, "platform", "README.md")
    levels = {}
    in_section = False
    with open(path, encoding="utf-8") as readme:
        for line in readme:
            if line.startswith("## "):
                in_section = line.strip() == "## Layers"
                continue
            match = TABLE_ROW.match(line) if in_section else None
            if not match:
                continue
            for folder in re.findall(r"`([^`]+)`", match.group(2)):
                levels[folder.strip("/")] = int(match.group(1))
    if not levels:
        sys.exit(f"check-layers: no layer table in {path} (section '## Layers')")
    return levels


def listed_ancestor(folder, levels):
    """The folder itself or the nearest folder above it that the table lists, else None."""
    while folder:
        if folder in levels:
            return folder
        folder = os.path.dirname(folder)
    return None


def collect_edges(root):
    """{(from folder, to folder): [(file, included text), ...]} over every source file."""
    edges = {}
    folders = set()
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith("build"))
        folder = os.path.relpath(dirpath, root)
        if folder == ".":
            folder = ""
        for name in filenames:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            folders.add(folder)
            file = os.path.join(folder, name)
            with open(os.path.join(root, file), encoding="utf-8", errors="replace") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                # Resolved as the compiler does: beside the file first, then from the root.
                target = None
                for candidate in (os.path.join(folder, included), included):
                    candidate = os.path.normpath(candidate)
                    if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
                        target = candidate
                        break
                if target is None:
                    continue
                to_folder = os.path.dirname(target)
                if to_folder != folder:
                    edges.setdefault((folder, to_folder), []).append((file, included))
    return folders, edges


def find_cycles(edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, []).append(target)
        graph.setdefault(target, [])
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in graph[node]:
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--graph", action="store_true", help="print every edge between folders")
    args = parser.parse_args()

    levels = read_table(args.root)
    folders, edges = collect_edges(args.root)
    problems = []

    for folder in sorted(folders):
        if folder and listed_ancestor(folder, levels) is None:
            problems.append(f"{folder}/: not in the layer table of platform/README.md")

    for (source, target), uses in sorted(edges.items()):
        if args.graph:
            print(f"{source or '.'} -> {target or '.'} ({len(uses)})")
        source_entry = listed_ancestor(source, levels)
        target_entry = listed_ancestor(target, levels)
        if source_entry is None or target_entry is None:
            continue
        downward = levels[target_entry] > levels[source_entry]
        # An unlisted subfolder may include the folders above it up to its listed one.
        into_own_entry = source.startswith(target + "/") and target.startswith(source_entry)
        if downward or into_own_entry:
            continue
        file, included = uses[0]
        more = f" (and {len(uses) - 1} more)" if len(uses) > 1 else ""
        problems.append(
            f"{file}: includes \"{included}\": {source}/ (level {levels[source_entry]}) may not include "
            f"{target}/ (level {levels[target_entry]}){more}")

    for group in find_cycles(edges):
        problems.append("cycle among folders: " + " <-> ".join(f"{g or '.'}/" for g in group))

    if problems:
        for problem in problems:
            print("check-layers: " + problem, file=sys.stderr)
        return 1
    print(f"check-layers: {len(folders)} folders, {len(edges)} edges between them, every include goes down "
          f"the layer table, no cycle among the folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
