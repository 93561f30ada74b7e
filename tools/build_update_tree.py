#!/usr/bin/python3
"""Builds the sample update server's tree from sample/, and optionally the application
package that points at it.

  build_update_tree.py --www DIR --update-host H:P [--key KEY_PEM] [--release N]
                       [--app SRC_APP --app-out DIR --game-server H:P]

Under DIR/Develop/Client/Build/ it writes the examine table (examine.bin, and examine.txt
for LAN servers), ping.txt, <logic>/default_release_number.bin and, in <logic>/<release>/,
the gzip-compressed update info head and table (the table's tail is the compiled
sample/scripts/Download.py), the table's detached signature (.sig, with --key) and the
files the sample's Download.py installs (files/..., each answer being the payload, gzip-
compressed for some, its MD5 in hex, metadata and the metadata's int32 length). DIR/Web/
join_step answers the client's join steps. Package, operator and logic come from the
sample's built-in "client_update_info".

With --app-out, SRC_APP is copied there and its "client_update_info" gets the update and
interface servers, the game server ("game_server_host_port") and, with --key, the public
key ("update_sign_public_key"). Prints the build id.
"""
import argparse
import gzip
import hashlib
import os
import py_compile
import random
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tabtable  # noqa: E402
import update_signing  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(SOURCE, "sample")
BUILD = "Develop/Client/Build"
DEFAULT_RELEASE = 2020070100
# A release under examination that is not this build's (2020062309): no examine mode.
EXAMINE_RELEASE = "2020010100"


def defines():
    with open(os.path.join(SAMPLE, "app/resources/client_update_info.txt"), encoding="utf-8") as f:
        return f.read().split("\n")


def compile_download():
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "Download.pyc")
        # Hash-based: the same source gives the same bytes, so an unchanged sample keeps
        # its build id.
        py_compile.compile(os.path.join(SAMPLE, "scripts/Download.py"), cfile=out,
                           dfile="Download.py", doraise=True,
                           invalidation_mode=py_compile.PycInvalidationMode.UNCHECKED_HASH)
        with open(out, "rb") as f:
            return f.read()


def terrain():
    rng = random.Random(20200701)
    return bytes(rng.getrandbits(8) for _ in range(768 * 1024))


def release_files():
    """(path, content, gzip, where) of every file of the release."""
    files = []
    with open(os.path.join(SAMPLE, "files/scripts/SampleGame.py"), "rb") as f:
        files.append(("SampleGame.py", f.read(), True, "pycode"))
    data = os.path.join(SAMPLE, "files/data")
    for name in sorted(os.listdir(data)):
        with open(os.path.join(data, name), "rb") as f:
            files.append((name, f.read(), name.endswith(".json"), "data"))
    files.append(("terrain.bin", terrain(), False, "data"))
    return files


def answer(path, payload, release):
    meta = ('{"path": "%s", "release": %d}' % (path, release)).encode("utf-8")
    digest = hashlib.md5(payload).hexdigest().encode("ascii")
    return payload + digest + meta + struct.pack("<i", len(meta))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def build_tree(www, release, key):
    lines = defines()
    package, operator, logic = lines[0], lines[1], lines[2]
    root = os.path.join(www, BUILD)
    folder = "/%s/%s/%d/files/" % (BUILD, logic, release)
    rows, digests = [], []
    for i, (path, content, gz, where) in enumerate(release_files(), 1):
        payload = gzip.compress(content, mtime=0) if gz else content
        data = answer(path, payload, release)
        write(os.path.join(www, folder.lstrip("/"), path), data)
        md5 = hashlib.md5(content).hexdigest()
        rows.append([str(i), path, md5, str(len(data)), "1" if gz else "0", where])
        digests.append(path + md5)
    pyc = compile_download()
    build_id = hashlib.md5(("|".join(digests)).encode() + pyc).hexdigest()[:16]
    head = [["build_id", build_id], ["game_operator", operator], ["game_logic", logic],
            ["file_count", str(len(rows))], ["file_folder", folder]]
    table = tabtable.write(head, rows, pyc)
    rel = os.path.join(root, logic, str(release))
    write(os.path.join(rel, "client_update_info_head.bin"),
          gzip.compress(tabtable.write([["build_id", build_id]], []), mtime=0))
    write(os.path.join(rel, "client_update_info_table.bin"), gzip.compress(table, mtime=0))
    sig = os.path.join(rel, "client_update_info_table.bin.sig")
    if key:
        with tempfile.NamedTemporaryFile() as t:
            t.write(table)
            t.flush()
            update_signing.sign(key, t.name, sig + ".part")
        os.replace(sig + ".part", sig)
    elif os.path.exists(sig):
        os.remove(sig)
    write(os.path.join(root, logic, "default_release_number.bin"), str(release).encode())
    examine = tabtable.write([], [["com.example.other", "2020062309", "examine_world"],
                                  [package, EXAMINE_RELEASE, "examine_world"]])
    write(os.path.join(root, "examine.bin"), examine)
    write(os.path.join(root, "examine.txt"), examine)
    write(os.path.join(root, "ping.txt"), b"ok")
    write(os.path.join(www, "Web/join_step"), b"ok")
    return build_id


def build_app(src, dst, update_host, game_server, key):
    if os.path.abspath(src) != os.path.abspath(dst):
        shutil.copytree(src, dst, dirs_exist_ok=True)
    lines = [l for l in defines() if l]
    lines[3] = update_host
    settings = {"interface_host_port": update_host, "game_server_host_port": game_server}
    if key:
        settings["update_sign_public_key"] = update_signing.public_hex(key)
    kept = [l for l in lines[4:] if l.split(" ", 1)[0] not in settings]
    out = lines[:4] + ["%s %s" % kv for kv in settings.items()] + kept
    write(os.path.join(dst, "resources/client_update_info.txt"), ("\n".join(out) + "\n").encode())


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--www", required=True)
    p.add_argument("--update-host", required=True)
    p.add_argument("--release", type=int, default=DEFAULT_RELEASE)
    p.add_argument("--key", default="", help="private key: sign the table")
    p.add_argument("--app", default="")
    p.add_argument("--app-out", default="")
    p.add_argument("--game-server", default="")
    o = p.parse_args()
    print(build_tree(o.www, o.release, o.key))
    if o.app_out:
        build_app(o.app or os.path.join(SAMPLE, "app"), o.app_out, o.update_host, o.game_server,
                  o.key)
    return 0


if __name__ == "__main__":
    sys.exit(main())
