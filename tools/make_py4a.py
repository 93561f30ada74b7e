#!/usr/bin/python3
"""Builds the built-in resource "py4a": the embedded interpreter's whole standard library.

Run it with the interpreter that the host embeds (/usr/bin/python3): its library is packed,
each module compiled by that interpreter, as a folder-tree archive (pack_tree.py):

  lib/python3.X/...             the modules as .pyc files (imported sourceless), and the
                                library's data files
  lib/python3.X/lib-dynload/... the extension modules

Left out is what a game client cannot use: test suites and test extension modules, IDLE,
tkinter, turtle, ensurepip, venv, lib2to3, the pydoc topic data, the interpreter's build
configuration, installed third-party packages and the distribution's site hook (the host
never imports site).

The .pyc files are hash-based and unchecked, so the same library gives the same bytes: the
resource's digest, which stamps an installed interpreter folder, changes only with the
library.

Usage: make_py4a.py OUTPUT_FILE [DEPFILE]
DEPFILE (make syntax) lists every file and folder read, for the build to rerun on a change.
"""

import fnmatch
import os
import py_compile
import shutil
import sys
import sysconfig
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack_tree  # noqa: E402  (the folder-tree archive writer)

# Names (of files or folders, anywhere in the library) that are not packed.
EXCLUDED_NAMES = [
    "__pycache__", "test", "tests", "idle_test", "idlelib", "tkinter", "turtle.py",
    "turtledemo", "ensurepip", "venv", "lib2to3", "pydoc_data", "site-packages",
    "dist-packages", "config-%d.%d*" % sys.version_info[:2], "sitecustomize.py",
]
# Extension modules built only for the interpreter's own tests.
EXCLUDED_EXTENSIONS = ["_test*", "_ctypes_test*", "_xxtestfuzz*", "xxlimited*", "xxsubtype*"]


def excluded(name, globs):
    return any(fnmatch.fnmatchcase(name, g) for g in globs)


def library_files(stdlib):
    """Yields (relative path, source path) of what is packed, and the folders walked."""
    files, folders = [], [stdlib]
    for top, dirs, names in os.walk(stdlib):
        dirs[:] = sorted(d for d in dirs if not excluded(d, EXCLUDED_NAMES))
        in_dynload = os.path.relpath(top, stdlib) == "lib-dynload"
        for d in dirs:
            folders.append(os.path.join(top, d))
        for name in sorted(names):
            if excluded(name, EXCLUDED_NAMES):
                continue
            if in_dynload and excluded(name, EXCLUDED_EXTENSIONS):
                continue
            path = os.path.join(top, name)
            files.append((os.path.relpath(path, stdlib), path))
    return files, folders


def compile_module(job):
    rel, src, dst = job
    # Tracebacks name the module by its place in the library folder, as the scripts' own
    # compiled modules do.
    py_compile.compile(src, cfile=dst, dfile=rel, doraise=True,
                       invalidation_mode=py_compile.PycInvalidationMode.UNCHECKED_HASH)


def build_tree(files, lib):
    jobs = []
    for rel, src in files:
        dst = os.path.join(lib, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if rel.endswith(".py"):
            jobs.append((rel, src, dst + "c"))
        else:
            shutil.copyfile(src, dst)
    # One process: the whole library compiles in a few seconds, less than a pool starts in.
    for job in jobs:
        compile_module(job)
    return len(jobs)


def write_depfile(depfile, output, inputs):
    def escape(path):
        return path.replace("\\", "\\\\").replace(" ", "\\ ").replace("#", "\\#").replace(
            "$", "$$")
    part = depfile + ".part"
    with open(part, "w", encoding="utf-8") as f:
        f.write(escape(output) + ":")
        for path in inputs:
            f.write(" \\\n  " + escape(path))
        f.write("\n")
    os.replace(part, depfile)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    output = os.path.abspath(sys.argv[1])
    stdlib = sysconfig.get_paths()["stdlib"]
    version = "python%d.%d" % sys.version_info[:2]
    files, folders = library_files(stdlib)
    with tempfile.TemporaryDirectory() as tmp:
        lib = os.path.join(tmp, "lib", version)
        os.makedirs(os.path.join(lib, "lib-dynload"))
        modules = build_tree(files, lib)
        os.makedirs(os.path.dirname(output), exist_ok=True)
        part = output + ".part"
        with open(part, "wb") as out:
            pack_tree.pack(out, tmp, [])
        os.replace(part, output)
    if len(sys.argv) == 3:
        interpreter = os.path.realpath(sys.executable)
        write_depfile(os.path.abspath(sys.argv[2]), output,
                      [interpreter] + folders + [src for _, src in files])
    print("py4a: %d files (%d modules compiled), %d bytes" %
          (len(files), modules, os.path.getsize(output)))


if __name__ == "__main__":
    main()
