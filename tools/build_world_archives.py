#!/usr/bin/python3
"""Builds the sample world map's asset archives from their source folders.

Source layout (SOURCE, normally sample/worldmap):
  materials/NAME.mat         materials, shared; each archive gets the ones it uses
  ground/ decorations/ cities/ march/   one template per file, STEM.prefab
  labels/STEM.json           UI packages

Each template STEM.prefab becomes the public archive "-STEM.prefab.ab" (the archive path a
script loads, and its file name in OUTPUT) holding the template under the public asset name
the host looks for, plus every material its "MeshRenderer" components name and every
texture those materials name under "_MainTex", both under their own names. Textures are
generated (tools/world_textures.py). Each UI package STEM.json becomes "STEM.ab". Archives
in OUTPUT that no source makes any more are removed.

Usage: build_world_archives.py SOURCE OUTPUT [--stamp FILE]
"""

import argparse
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import build_archive  # noqa: E402
import world_textures  # noqa: E402

TEMPLATE_FOLDERS = ("ground", "decorations", "cities", "march")
# The asset name prefix of public archive paths (those beginning with "-").
PUBLIC_PREFIX = "Assets/Resources/Public/OperatingSystem/"


class WorldBuildError(Exception):
    pass


def materials_of(node, found):
    """The material names of every MeshRenderer in a template tree, in tree order."""
    for c in node.get("components", []):
        if c.get("type") == "MeshRenderer":
            for m in c.get("fields", {}).get("materials", []):
                if m not in found:
                    found.append(m)
    for child in node.get("children", []):
        materials_of(child, found)
    return found


def stage_template(source, prefab, stage):
    stem = os.path.basename(prefab)[: -len(".prefab")]
    tree = build_archive.read_json(prefab)
    target = os.path.join(stage, PUBLIC_PREFIX, "-%s.prefab" % stem)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(prefab, target)
    for mat in materials_of(tree, []):
        path = os.path.join(source, "materials", mat)
        if not os.path.isfile(path):
            raise WorldBuildError("%s names the material %s, which %s/materials lacks" %
                                  (prefab, mat, source))
        shutil.copyfile(path, os.path.join(stage, mat))
        for tex in build_archive.read_json(path).get("textures", {}).values():
            if tex not in world_textures.TEXTURES:
                raise WorldBuildError("%s names the texture %s, which no tool makes" % (path, tex))
            world_textures.write(stage, tex)
    return "-%s.prefab.ab" % stem


def build_all(source, output):
    """Builds every archive into OUTPUT; returns their file names."""
    built = []
    os.makedirs(output, exist_ok=True)
    jobs = []
    for folder in TEMPLATE_FOLDERS:
        d = os.path.join(source, folder)
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            if name.endswith(".prefab"):
                jobs.append(("template", os.path.join(d, name)))
    labels = os.path.join(source, "labels")
    for name in sorted(os.listdir(labels)) if os.path.isdir(labels) else []:
        if name.endswith(".json"):
            jobs.append(("ui", os.path.join(labels, name)))
    for kind, path in jobs:
        with tempfile.TemporaryDirectory() as stage:
            if kind == "template":
                archive = stage_template(source, path, stage)
            else:
                build_archive.read_json(path)  # refuses a package that is not JSON
                shutil.copyfile(path, os.path.join(stage, os.path.basename(path)))
                archive = os.path.basename(path)[: -len(".json")] + ".ab"
            build_archive.build_archive(stage, os.path.join(output, archive))
        built.append(archive)
    # An archive whose source is gone would still load: drop it.
    for name in os.listdir(output):
        if name.endswith(".ab") and name not in built:
            os.remove(os.path.join(output, name))
    return built


def main(argv):
    parser = argparse.ArgumentParser(description="Builds the sample world map's archives.")
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--stamp", help="written with the archive names once all are built")
    args = parser.parse_args(argv)
    try:
        built = build_all(args.source, args.output)
    except (WorldBuildError, build_archive.BuildError, OSError) as e:
        print("build_world_archives: %s" % e, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("\n".join(built) + "\n")
    print("build_world_archives: %d archives in %s" % (len(built), args.output))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
