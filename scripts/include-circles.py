#!/usr/bin/env python3
"""Lists the include circles of the tree: groups of units that reach each other through their
includes, so none of them can be read, built or tested without the others.

A unit is a header and the source beside it (MainWindow.h with MainWindow.cpp), with its private
implementation when it has one (MainWindowImpl.h/.cpp belong to MainWindow) and the headers of
its nested classes (a header defining `class DesktopLiveWorkspace::MixKnob` and its source belong
to DesktopLiveWorkspace): a unit uses another when one of its files includes one of the other's. Each circle is printed as
one line, its units in order with the include that closes it; nothing is printed when the tree
has none, and the exit status is then 0 (1 otherwise).

Usage: scripts/include-circles.py [folder ...]   (default: every layer; tests/ is not read)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = ["domain", "sequencer", "audio", "project", "runtime", "ui", "desktop", "mcp", "link"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
NESTED = re.compile(r'^\s*(?:class|struct)\s+(\w+)::\w+\b[^;]*$', re.MULTILINE)


def outer_class_unit(stem):
    """The unit of the class whose nested class the header defines, or None."""
    header = os.path.join(ROOT, stem + ".h")
    if not os.path.exists(header):
        return None
    with open(header, encoding="utf-8", errors="replace") as f:
        found = NESTED.search(f.read())
    if found is None:
        return None
    outer = os.path.join(os.path.dirname(stem), found.group(1))
    return outer if os.path.exists(os.path.join(ROOT, outer + ".h")) and outer != stem else None


def unit_of(path, cache={}):
    stem = os.path.splitext(path)[0]
    if stem not in cache:
        unit = stem
        if stem.endswith("Impl") and os.path.exists(os.path.join(ROOT, stem[: -len("Impl")] + ".h")):
            unit = stem[: -len("Impl")]
        else:
            unit = outer_class_unit(stem) or stem
        cache[stem] = unit
    return cache[stem]


def read_units(folders):
    """Maps each unit to the set of units its files include."""
    uses = {}
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), ROOT)
                with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                unit = unit_of(path)
                targets = uses.setdefault(unit, set())
                for included in INCLUDE.findall(text):
                    if os.path.exists(os.path.join(ROOT, included)) and unit_of(included) != unit:
                        targets.add(unit_of(included))
    return uses


def circles(uses):
    """Tarjan's strongly connected components with more than one unit, each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        # Iterative, so a deep include chain cannot exceed Python's recursion limit.
        work = [(start, iter(sorted(uses.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(uses.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for unit in sorted(uses):
        if unit not in index:
            visit(unit)
    return sorted(found)


def cycle_through(component, uses):
    """One path around the component, from its first unit back to it."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(uses.get(node, ())):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return component


def main():
    folders = sys.argv[1:] or [layer for layer in LAYERS if os.path.isdir(os.path.join(ROOT, layer))]
    uses = read_units(folders)
    found = circles(uses)
    for component in found:
        path = cycle_through(component, uses)
        extra = len(component) - (len(path) - 1)
        line = " -> ".join(path)
        if extra > 0:
            line += f"   (and {extra} more unit{'s' if extra > 1 else ''} in the same circle)"
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
