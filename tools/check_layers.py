#!/usr/bin/env python3
"""Checks the folders' include rules; exits 1 naming each include that breaks one.

  check_layers.py [source_root]

A folder includes only folders below it: engine/* <- host/frame <- host/script <- host/ui <-
the subsystems, and a subsystem another subsystem's headers only where it builds on it (the
table below). Python (pybind11, Python.h) reaches only the script bridge and the binding
files: bind_*, *_dispatchers.*, and headers of host/script that include it.
"""
import os
import re
import sys

ENGINE_LEVELS = [
    ["engine/math"],
    ["engine/input"],
    ["engine/core"],
    # Pictures draw the UI toolkit's objects, so the toolkit sits below the renderer.
    ["engine/ui"],
    ["engine/physics", "engine/render", "engine/web", "engine/java",
     "engine/anim", "engine/audio", "engine/video"],
    ["engine/assets", "engine/sdk"],
]
HOST_LEVELS = [["host/frame"], ["host/script"], ["host/ui"]]
SUBSYSTEMS = ["host/net", "host/assets", "host/platform", "host/update", "host/worldmap",
              "host/innercity", "host/battle", "host/input", "host/presentation"]
# Subsystems that build on other subsystems.
BUILDS_ON = {
    "host/update": ["host/net", "host/platform"],
    "host/presentation": ["host/assets", "host/input"],
    "host/worldmap": ["host/assets", "host/input", "host/presentation"],
    "host/innercity": ["host/assets", "host/input", "host/presentation"],
    "host/battle": ["host/assets", "host/presentation"],
}
CHECKED = ["engine", "host", "app"]
PYTHON = re.compile(r'#\s*include\s*[<"](pybind11/|Python\.h)')
INCLUDE = re.compile(r'#\s*include\s*"((?:engine|host|app|tests)/[^"]+)"')


def allowed_map():
    allowed = {}
    below = []
    for level in ENGINE_LEVELS:
        for f in level:
            allowed[f] = set(below)
        below += level
    engine = list(below)
    below = list(engine)
    for level in HOST_LEVELS:
        for f in level:
            allowed[f] = set(below)
        below += level
    for f in SUBSYSTEMS:
        allowed[f] = set(below) | set(BUILDS_ON.get(f, []))
    allowed["host"] = set(below) | set(SUBSYSTEMS)
    allowed["app"] = set(below) | set(SUBSYSTEMS) | {"host"}
    return allowed


def folder_of(rel):
    d = os.path.dirname(rel)
    return d


def is_binding_file(rel):
    name = os.path.basename(rel)
    return (rel.startswith("host/script/") or name.startswith("bind_")
            or "_dispatchers." in name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    allowed = allowed_map()
    files = {}
    for top in CHECKED:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith((".h", ".cpp")):
                    rel = os.path.relpath(os.path.join(dirpath, n), root)
                    with open(os.path.join(root, rel), encoding="utf-8") as f:
                        files[rel] = f.read().splitlines()
    # Headers that bring Python in, directly or through other headers.
    python = {rel for rel, lines in files.items() if any(PYTHON.search(l) for l in lines)}
    changed = True
    while changed:
        changed = False
        for rel, lines in files.items():
            if rel in python:
                continue
            for l in lines:
                m = INCLUDE.search(l)
                if m and m.group(1) in python:
                    python.add(rel)
                    changed = True
                    break
    faults = []
    for rel, lines in sorted(files.items()):
        folder = folder_of(rel)
        rules = allowed.get(folder)
        if rules is None:
            faults.append(f"{rel}: folder {folder} is not in the layer order")
            continue
        for no, line in enumerate(lines, 1):
            m = INCLUDE.search(line)
            if m:
                target = m.group(1)
                tfolder = folder_of(target)
                if tfolder != folder and tfolder not in rules:
                    faults.append(f"{rel}:{no}: includes {target}: {folder} may not include "
                                  f"{tfolder} (it is above it or beside it in the layer order)")
                if target in python and not is_binding_file(rel):
                    faults.append(f"{rel}:{no}: includes {target}, which brings in Python: only "
                                  "the script bridge and binding files may")
            elif PYTHON.search(line) and not is_binding_file(rel):
                faults.append(f"{rel}:{no}: includes Python: only the script bridge and binding "
                              "files may")
    for f in faults:
        print(f)
    print(f"layers: {len(files)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
