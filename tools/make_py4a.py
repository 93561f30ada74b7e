#!/usr/bin/python3
"""Builds the built-in resource "py4a": the embedded interpreter's library tree.

Collects the standard-library modules the interpreter needs to start without the site
module, plus those the host's scripts and tests import, together with every module they
import in turn, and the lib-dynload extension modules among them. Writes them as a
folder-tree archive (pack_tree.py):

  lib/python3.X/...             the .py sources (compiled by the interpreter on first import)
  lib/python3.X/lib-dynload/... the extension modules

Usage: make_py4a.py OUTPUT_FILE
"""

import os
import subprocess
import sys
import sysconfig

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack_tree  # noqa: E402  (the folder-tree archive writer)

# What scripts may import; their own imports are followed automatically.
ROOTS = [
    "encodings", "encodings.aliases", "encodings.utf_8", "encodings.utf_8_sig",
    "encodings.latin_1", "encodings.ascii", "encodings.utf_16", "encodings.utf_32",
    "encodings.raw_unicode_escape", "encodings.unicode_escape", "encodings.cp1252",
    "encodings.idna", "encodings.hex_codec", "encodings.base64_codec",
    "codecs", "io", "abc", "os", "stat", "posixpath", "genericpath", "_collections_abc",
    "_sitebuiltins", "traceback", "linecache", "tokenize", "token", "json", "struct",
    "collections", "collections.abc", "re", "functools", "operator", "itertools", "types",
    "weakref", "copy", "string", "random", "bisect", "heapq", "keyword", "enum", "datetime",
    "time", "math", "contextlib", "warnings", "textwrap", "base64", "binascii", "hashlib",
    "marshal", "pickle", "copyreg", "queue", "threading", "_weakrefset", "reprlib",
    "typing", "numbers", "__future__",
]

# Exercise the lazy imports too (tracebacks read source lines, json loads its decoder).
PROBE = r"""
import importlib, json, sys
for name in ROOTS:
    importlib.import_module(name)
import traceback
try:
    1 / 0
except ZeroDivisionError as e:
    traceback.format_exception(type(e), e, e.__traceback__)
json.loads(json.dumps({"a": [1, 2.5, "x"]}))
out = {}
for name, mod in list(sys.modules.items()):
    f = getattr(mod, "__file__", None)
    if f:
        out[name] = f
print(json.dumps(out))
"""


def collect():
    code = "ROOTS = %r\n%s" % (ROOTS, PROBE)
    result = subprocess.run([sys.executable, "-I", "-S", "-c", code], check=True,
                            capture_output=True, text=True)
    import json
    return json.loads(result.stdout)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    stdlib = sysconfig.get_paths()["stdlib"]
    dynload = os.path.join(stdlib, "lib-dynload")
    version = "python%d.%d" % sys.version_info[:2]
    files = {}  # path inside lib/pythonX.Y -> source path
    for name, path in collect().items():
        path = os.path.realpath(path)
        if path.startswith(dynload + os.sep):
            files["lib-dynload/" + os.path.basename(path)] = path
        elif path.startswith(stdlib + os.sep) and path.endswith(".py"):
            rel = os.path.relpath(path, stdlib)
            if rel.startswith(("site-packages", "dist-packages")):
                continue
            files[rel] = path
    import shutil
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        lib = os.path.join(tmp, "lib", version)
        os.makedirs(os.path.join(lib, "lib-dynload"))
        for rel, src in files.items():
            dst = os.path.join(lib, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        part = output + ".part"
        with open(part, "wb") as out:
            pack_tree.pack(out, tmp, [])
        os.replace(part, output)
    print("py4a: %d files, %d bytes" % (len(files), os.path.getsize(output)))


if __name__ == "__main__":
    main()
