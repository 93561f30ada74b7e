#!/usr/bin/python3
"""Packs a folder into the host's folder-tree archive (read by GCIO.Uncompress).

usage: pack_tree.py [--prefix PATH] [--exclude GLOB]... SOURCE_FOLDER OUTPUT_FILE

Records, all numbers int32 little-endian, names UTF-8:
  enter folder  n (n >= 1), n bytes of name
  leave folder  0
  file          -n, n bytes of name, content length L, L bytes of content
In each folder its files come first, then its subfolders, each sorted by name, which is the
order the host's own writer uses. Links to files are packed as files; links to folders are
skipped. --prefix wraps everything in the given "/"-separated folders (for example
lib/python3.11); --exclude skips files and folders whose name matches the glob.
"""

import argparse
import fnmatch
import os
import struct
import sys

MAX_NAME_BYTES = 102400


def encode_name(name):
    data = os.fsencode(name)
    if not 1 <= len(data) <= MAX_NAME_BYTES:
        raise ValueError("name of %d bytes: %r" % (len(data), name))
    return data


def enter(out, name):
    data = encode_name(name)
    out.write(struct.pack("<i", len(data)))
    out.write(data)


def leave(out):
    out.write(struct.pack("<i", 0))


def add_file(out, name, path):
    data = encode_name(name)
    with open(path, "rb") as f:
        content = f.read()
    if len(content) > 0x7FFFFFFF:
        raise ValueError("file too large for the archive: %s" % path)
    out.write(struct.pack("<i", -len(data)))
    out.write(data)
    out.write(struct.pack("<i", len(content)))
    out.write(content)


def pack(out, folder, excludes):
    with os.scandir(folder) as it:
        entries = sorted(it, key=lambda e: os.fsencode(e.name))
    entries = [e for e in entries if not any(fnmatch.fnmatchcase(e.name, g) for g in excludes)]
    for e in entries:
        if e.is_file() and not e.is_dir():
            add_file(out, e.name, e.path)
    for e in entries:
        if e.is_dir(follow_symlinks=False):
            enter(out, e.name)
            pack(out, e.path, excludes)
            leave(out)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Pack a folder into the host's folder-tree archive.",
        usage="%(prog)s [--prefix PATH] [--exclude GLOB]... SOURCE_FOLDER OUTPUT_FILE")
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--prefix", default="", help="folders to wrap the tree in, a/b")
    parser.add_argument("--exclude", action="append", default=[], help="glob of names to skip")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.source):
        parser.error("no folder to pack at %s" % args.source)
    prefix = [p for p in args.prefix.split("/") if p]
    if any(p == ".." for p in prefix):
        parser.error("the prefix must not contain '..'")
    tmp = args.output + ".tmp"
    try:
        with open(tmp, "wb") as out:
            for p in prefix:
                enter(out, p)
            pack(out, args.source, args.exclude)
            for _ in prefix:
                leave(out)
        os.replace(tmp, args.output)
    except (OSError, ValueError) as e:
        if os.path.exists(tmp):
            os.remove(tmp)
        print("pack_tree.py: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
