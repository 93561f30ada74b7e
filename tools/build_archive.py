#!/usr/bin/python3
"""Builds an asset archive from a folder of assets.

The archive is a zip holding "manifest.json" and one entry per asset. Each file of the
folder becomes one asset, named PREFIX + its path relative to the folder ("/" separated);
its kind follows from the file name:

  *.prefab             object template (JSON scene-object tree)
  *.scene              scene (JSON: {"roots": [tree, ...]}), listed under "scenes"
  *.png                texture
  *.asset              data asset (JSON object)
  *.wav, *.ogg         audio clip (the file's bytes; the engine decodes them)
  *.audio              audio clip described as JSON {"length": seconds, ...}
  *.pack.json          text asset holding the JSON value in the host's pack format, named
                       without ".pack.json" (dependency lists: "x.prefab@dep.bytes.pack.json")
  anything else        text asset (raw bytes)

Usage: build_archive.py SOURCE_FOLDER OUTPUT_FILE [--prefix PREFIX]
"""

import argparse
import io
import json
import os
import struct
import sys
import wave
import zipfile

FORMAT = 1
# A fixed timestamp keeps archives byte-identical from one build to the next.
FIXED_TIME = (2020, 1, 1, 0, 0, 0)


class BuildError(Exception):
    pass


def pack_value(value, out):
    """Appends the pack-format encoding of a JSON value (the host encoder's forms)."""
    if value is None:
        out += b"\x9c"
    elif value is True:
        out += b"\x9b"
    elif value is False:
        out += b"\x9a"
    elif isinstance(value, int):
        if not -(2**31) <= value < 2**31:
            raise BuildError("pack: integer %d does not fit in int32" % value)
        out += b"\x8b" + struct.pack("<i", value)
    elif isinstance(value, float):
        pack_value(repr(value), out)
    elif isinstance(value, str):
        data = value.encode("utf-8")
        if len(data) >= 65536:
            raise BuildError("pack str too long.")
        out += b"\x90" + struct.pack("<H", len(data)) + data
    elif isinstance(value, list):
        if len(value) >= 65536:
            raise BuildError("pack list too long.")
        out += b"\x96" + struct.pack("<H", len(value))
        for v in value:
            pack_value(v, out)
    elif isinstance(value, dict):
        if len(value) >= 65536:
            raise BuildError("pack dict too long.")
        out += b"\x92" + struct.pack("<H", len(value))
        for k, v in value.items():
            pack_value(k, out)
            pack_value(v, out)
    else:
        raise BuildError("pack unknown type(%s)" % type(value).__name__)
    return out


def read_json(path):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (ValueError, UnicodeDecodeError) as e:
        raise BuildError("%s is not valid JSON: %s" % (path, e))


def audio_of_wav(path):
    try:
        with wave.open(path, "rb") as w:
            frames, rate, channels = w.getnframes(), w.getframerate(), w.getnchannels()
    except (wave.Error, EOFError) as e:
        raise BuildError("%s is not a WAV file: %s" % (path, e))
    return {"length": frames / float(rate) if rate else 0.0, "frequency": rate,
            "channels": channels}


def classify(rel, path):
    """Gives (kind, asset name suffix change, content bytes) for one source file."""
    lower = rel.lower()
    if lower.endswith(".pack.json"):
        return "text", rel[: -len(".pack.json")], bytes(pack_value(read_json(path), bytearray()))
    with open(path, "rb") as f:
        data = f.read()
    if lower.endswith(".prefab"):
        if not isinstance(read_json(path), dict):
            raise BuildError("%s: a template must be a JSON object" % path)
        return "prefab", rel, data
    if lower.endswith(".scene"):
        scene = read_json(path)
        if not isinstance(scene, dict) or not isinstance(scene.get("roots"), list):
            raise BuildError('%s: a scene must be a JSON object with a "roots" list' % path)
        return "scene", rel, data
    if lower.endswith(".png"):
        if not data.startswith(b"\x89PNG\r\n\x1a\n"):
            raise BuildError("%s is not a PNG file" % path)
        return "texture", rel, data
    if lower.endswith(".asset"):
        if not isinstance(read_json(path), dict):
            raise BuildError("%s: a data asset must be a JSON object" % path)
        return "data", rel, data
    if lower.endswith(".mat"):
        if not isinstance(read_json(path), dict):
            raise BuildError("%s: a material must be a JSON object" % path)
        return "material", rel, data
    if lower.endswith(".wav"):
        audio_of_wav(path)  # refuses a file that is not a WAV
        return "audio", rel, data
    if lower.endswith(".ogg"):
        if not data.startswith(b"OggS"):
            raise BuildError("%s is not an Ogg file" % path)
        return "audio", rel, data
    if lower.endswith(".audio"):
        clip = read_json(path)
        if not isinstance(clip, dict) or not isinstance(clip.get("length"), (int, float)):
            raise BuildError('%s: an audio clip needs a numeric "length"' % path)
        return "audio", rel, data
    return "text", rel, data


def collect(source):
    files = []
    for root, dirs, names in os.walk(source):
        dirs.sort()
        for n in sorted(names):
            full = os.path.join(root, n)
            files.append((os.path.relpath(full, source).replace(os.sep, "/"), full))
    files.sort()
    return files


def build_archive(source, output, prefix=""):
    """Builds OUTPUT from the folder SOURCE; returns the manifest written."""
    if not os.path.isdir(source):
        raise BuildError("%s is not a folder" % source)
    manifest = {"format": FORMAT, "assets": [], "scenes": []}
    contents = []
    seen = set()
    for rel, full in collect(source):
        kind, name_rel, data = classify(rel, full)
        name = prefix + name_rel
        if name.lower() in seen:
            raise BuildError("two assets are named %s (names ignore case)" % name)
        seen.add(name.lower())
        if kind == "scene":
            entry = "scenes/%d" % len(manifest["scenes"])
            manifest["scenes"].append({"path": name, "entry": entry, "size": len(data)})
        else:
            entry = "assets/%d" % len(manifest["assets"])
            manifest["assets"].append({"name": name, "kind": kind, "entry": entry,
                                       "size": len(data)})
        contents.append((entry, data))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("manifest.json", FIXED_TIME)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, json.dumps(manifest, ensure_ascii=False, indent=1).encode("utf-8"))
        for entry, data in contents:
            info = zipfile.ZipInfo(entry, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    parent = os.path.dirname(os.path.abspath(output))
    os.makedirs(parent, exist_ok=True)
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(buf.getvalue())
    os.replace(tmp, output)
    return manifest


def main(argv):
    parser = argparse.ArgumentParser(description="Builds an asset archive from a folder.")
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--prefix", default="", help="prepended to every asset name")
    args = parser.parse_args(argv)
    try:
        m = build_archive(args.source, args.output, args.prefix)
    except (BuildError, OSError) as e:
        print("build_archive: %s" % e, file=sys.stderr)
        return 1
    print("build_archive: %s: %d assets, %d scenes" % (args.output, len(m["assets"]),
                                                      len(m["scenes"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
