#!/usr/bin/python3
"""Writes the small seed corpus of each fuzz program: make_seeds.py OUT_DIR.

Seeds go to OUT_DIR/<program>/. A new program adds a function to SEEDS (or checks files in
under fuzz/seeds/<program>/, which scripts/fuzz copies as they are)."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tabtable  # noqa: E402


def pack(v):
    """The host's pack encoding of a script value (the forms the encoder writes)."""
    if v is None:
        return b"\x9c"
    if v is True:
        return b"\x9b"
    if v is False:
        return b"\x9a"
    if isinstance(v, int):
        return b"\x8b" + struct.pack("<i", v)
    if isinstance(v, str):
        b = v.encode("utf-8")
        return b"\x90" + struct.pack("<H", len(b)) + b
    if isinstance(v, list):
        return b"\x96" + struct.pack("<H", len(v)) + b"".join(pack(e) for e in v)
    if isinstance(v, dict):
        return b"\x92" + struct.pack("<H", len(v)) + b"".join(pack(k) + pack(e) for k, e in v.items())
    raise TypeError(type(v))


def pack_seeds():
    yield pack({"cmd": 7, "units": [{"id": i, "name": "u%d" % i, "hp": -i} for i in range(3)]})
    yield pack(["a", None, True, False, 2147483647, -2147483648, {}])
    yield pack(["a.prefab.ab", "b.asset.ab"]) + pack("second value")
    # The forms only other tools write: small and super-big strings, 8/16/64-bit ints.
    yield b"\x97\x05\x8d\xff\x8c\x00\x80\x8a" + struct.pack("<q", -2 ** 40) + b"\x91\x02hi\x8f\x01\x00\x00\x00x"
    yield b"\x93\x01\x8d\x01\x9c"


def tab_table_seeds():
    yield tabtable.write([["release", "2020062309"], ["host", "127.0.0.1", ""]],
                         [["a.ab", "123", "d41d8cd98f00b204e9800998ecf8427e"], ["b", "", "x\r"]], b"print(1)\n")
    yield tabtable.write([], [], b"")
    yield tabtable.write([["K1", "X", "Y"], ["K2"]], [["A", "", "B"], ["A", "again"]], bytes(range(16)))


def byte_array_file_seeds():
    for body in (b"", b"0123456789", bytes(1024)):
        yield struct.pack("<i", len(body)) + body
    yield struct.pack("<i", 100) + b"x" * 50
    yield struct.pack("<i", 2) + b"abcdef"


def uncompress_seeds():
    def name(n):
        return struct.pack("<i", len(n)) + n

    def file(n, body):
        return struct.pack("<i", -len(n)) + n + struct.pack("<i", len(body)) + body

    yield b""
    yield name(b"lib") + file(b"x.py", b"abc") + struct.pack("<i", 0) + file(b"top.txt", b"")
    yield name(b"a") + name(b"b") + file(b"c", b"z" * 100) + struct.pack("<ii", 0, 0)
    yield name(b"..") + file(b"up", b"x")


SEEDS = {
    "fuzz_pack": pack_seeds,
    "fuzz_tab_table": tab_table_seeds,
    "fuzz_byte_array_file": byte_array_file_seeds,
    "fuzz_uncompress": uncompress_seeds,
}


def main(out):
    for program, make in SEEDS.items():
        folder = os.path.join(out, program)
        os.makedirs(folder, exist_ok=True)
        for i, data in enumerate(make()):
            with open(os.path.join(folder, "seed%02d" % i), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
