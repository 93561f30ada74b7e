#!/usr/bin/python3
"""Writes the small seed corpus of each fuzz program: make_seeds.py OUT_DIR.

Seeds go to OUT_DIR/<program>/. A new program adds a function to SEEDS (or checks files in
under fuzz/seeds/<program>/, which scripts/fuzz copies as they are)."""

import json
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


def download_file_seeds():
    import hashlib
    import gzip as gz
    payload = b"the payload of a downloaded file\n" * 3
    md5 = hashlib.md5(payload).hexdigest().encode()
    meta = b"meta" * 3
    # Flag bits: 1 metadata, 2 digest, 4 gzip, 8 the harness builds the trailers; the high
    # nibble is the metadata length it adds.
    yield bytes([8 | 1 | 2 | 4 | (10 << 4)]) + b"0123456789" + payload
    yield bytes([8 | 2]) + payload
    yield bytes([8 | 1 | (3 << 4)]) + b"abc" + payload
    yield bytes([8 | 4]) + payload
    # Answers as the server sends them, trailers included.
    yield bytes([1 | 2]) + payload + md5 + meta + struct.pack("<i", len(meta))
    yield bytes([4]) + gz.compress(payload)
    yield bytes([1]) + struct.pack("<i", -5)
    yield bytes([2]) + b"0" * 32


def frames(*bodies, kind=1):
    return b"".join(struct.pack("<HH", len(b) + 4, kind) + b for b in bodies)


def socket_framing_seeds():
    # Buffer choice (odd: 65536), read sizes (length byte, then sizes), the stream.
    yield b"\x01\x03\x01\x00\x07" + frames(b"hello", b"", b"x" * 300)
    yield b"\x01\x00" + frames(b"a" * 1000, kind=7)
    yield b"\x00\x10\x01\x05" + frames(b"fits", b"this one is longer than the buffer")
    yield b"\x01\x01\x02" + struct.pack("<HH", 2, 0) + b"zz"


def io_tool_recv_seeds():
    # Bytes per read, then the tool's frames.
    yield b"\x00" + frames(b"reload_config\n", b"x", b"")
    yield b"\x07" + frames("命令 ünïcode".encode(), b"ping\n") + struct.pack("<HH", 3, 0)
    yield b"\xff" + frames(b"c" * 5000)


def short(b):
    return bytes([len(b)]) + b


def update_texts_seeds():
    # A release number text, a row key, then the table.
    table = tabtable.write([["build_id", "b1"], ["game_operator", "op1"]],
                           [["dev1", "7", "Dev Box", "op1", "logic1", "w1", "zh", "127.0.0.1:8080", "10.0.0.2"],
                            ["com.sample.game", "2020062309", "examine_world"]], b"tail")
    for number, key in ((b"2020070100\n", b"dev1"), (b" +7 ", b"com.sample.game"), (b"-2147483648", b"x"),
                        (b"2147483648", b"dev1"), (b"+-5", b""), (b"\t\r\n", b"dev1")):
        yield short(number) + short(key) + table
    yield short(b"1") + short(b"") + b"192.168.1.17"


def resource_defines_seeds():
    info = (b"com.gchost.sample\nsample_op\nsample_logic\n127.0.0.1:8080\r\n"
            b"interface_host_port 127.0.0.1:8080\njoin_step_uri /Web/join_step\nupdate_sign_public_key\n")
    for key in (b"interface_host_port", b"join_step_uri", b"update_sign_public_key", b"absent", b""):
        yield short(key) + info
    yield short(b"a") + b"py4a\nclient_update_info\n\nDeveloper\r\npack"


def update_signature_seeds():
    key = b"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"
    table = tabtable.write([["build_id", "b1"]], [["a.ab", "1", "d41d8cd98f00b204e9800998ecf8427e"]], b"code")
    # Key text, signature (length byte), white space choice, the bit to flip, the table.
    yield short(key) + short(bytes(range(64))) + b"\x03" + b"\x10\x00" + table
    yield short(b" " + key[:32] + b"\n" + key[32:]) + short(b"\x00" * 64) + b"\x00\x00\x00" + b""
    yield short(key[:63] + b"g") + short(b"sig") + b"\x07\xff\xff" + table
    yield short(b"") + short(b"") + b"\x00\x00\x00"


def device_settings_seeds():
    yield (b'{"unique_identifier": "sample-device-0001", "name": "sample phone", "model": "M1",'
           b' "screen_width": 1280, "screen_height": 720, "reachability": "mobile"}')
    yield b'{"screen_width": 1e300, "screen_height": -1, "reachability": "none"}'
    yield b'{"screen_width": 18446744073709551615, "name": 7}'
    yield b'[1, 2]'
    yield b'{"model": "\\u00e9", "screen_height": 720.5}'


def activity_settings_seeds():
    yield json.dumps({
        "static": {"android/os/Build": {"BRAND": "gchost", "MODEL": 3}},
        "files_dir": "/nonexistent/files",
        "locale": {"language": "zh", "country": "CN"},
        "methods": {
            "getPermissionStatus": 0,
            "voskerLogin": {"result": None,
                            "messages": [{"object": "VoskerSDK", "method": "OnMessage", "arg": "x"}]},
            "voskerPay": {"answers": [{"args": ["a"], "result": 1}], "result": 0},
            "voskerGetLevel": 3000000000,
            "buglyTestCrash": {"throw": "java.lang.RuntimeException: test crash"},
        }}).encode()
    yield b'{"locale": {"language": 5}, "methods": {"m": {"answers": 3, "result": "s"}}}'
    yield b'{"static": [], "methods": []}'


def ui_package_seeds():
    yield json.dumps({"name": "language_com", "components": {"select_language": {
        "size": [1334, 750],
        "controllers": [{"name": "ctrl_bg", "pages": ["plain", "dirovod", "zidirav"], "selected": 1}],
        "children": [{"type": "image", "name": "bg", "size": [1334, 750], "touchable": False},
                     {"type": "text", "name": "debug_text", "xy": [0, 700], "text": "t"},
                     {"type": "component", "name": "box", "src": "item"}]},
        "item": {"size": [10, 10], "children": [{"type": "graph", "name": "dot"}]},
        "loop": {"children": [{"type": "component", "src": "loop"}]}}}).encode()
    yield b'{"components": {"a": {"controllers": [{"name": "c", "pages": ["x"], "selected": 9}]}}}'
    yield b'{"components": {"a": {"size": [1e300, 1], "children": [{"type": "wheel"}]}}}'
    yield b'{"components": 3}'


def png(w, h):
    import zlib
    raw = b"".join(b"\x00" + b"\x00\x00\x00\xff" * w for _ in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def wav(samples):
    import io
    import wave
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\x00\x00" * samples)
    return out.getvalue()


def record(kind, name, content, stored=False, off_by_one=False):
    """One record of the archive target's input: flags, name, content."""
    flags = kind | (8 if stored else 0) | (16 if off_by_one else 0)
    return bytes([flags]) + short(name.encode()) + struct.pack("<H", len(content)) + content


def asset_archive_seeds():
    TEXT, PREFAB, TEXTURE, DATA, AUDIO, SCENE, UNLISTED, MANIFEST = range(8)
    prefab = json.dumps({"name": "Panel", "components": [{"type": "Camera", "fields": {"depth": 3}}],
                         "children": [{"name": "Child", "position": [1, 2, 3]}]}).encode()
    yield (record(PREFAB, "ui/Panel.prefab", prefab) + record(TEXTURE, "ui/big.png", png(4, 2), stored=True)
           + record(TEXT, "ui/Panel.prefab@dep.bytes", pack(["-a.ab", "b.ab"]))
           + record(DATA, "layout.asset", b'{"rows": 4}') + record(AUDIO, "click.wav", b'{"length": 0.5}')
           + record(SCENE, "Battle.scene", b'{"roots": [{"name": "Ground"}]}')
           + record(UNLISTED, "extra", b"not listed"))
    yield record(TEXT, "note.txt", b"hello", off_by_one=True) + record(PREFAB, "bad.prefab", b"{not json")
    manifest = json.dumps({"format": 1, "assets": [
        {"name": "a", "kind": "text", "entry": "e", "size": 1},
        {"name": "b", "kind": "audio", "entry": "w", "size": len(wav(10))}]}).encode()
    yield record(MANIFEST, "", manifest) + record(UNLISTED, "e", b"1") + record(UNLISTED, "w", wav(10))


SEEDS = {
    "fuzz_pack": pack_seeds,
    "fuzz_tab_table": tab_table_seeds,
    "fuzz_byte_array_file": byte_array_file_seeds,
    "fuzz_uncompress": uncompress_seeds,
    "fuzz_download_file": download_file_seeds,
    "fuzz_socket_framing": socket_framing_seeds,
    "fuzz_io_tool_recv": io_tool_recv_seeds,
    "fuzz_update_texts": update_texts_seeds,
    "fuzz_resource_defines": resource_defines_seeds,
    "fuzz_update_signature": update_signature_seeds,
    "fuzz_device_settings": device_settings_seeds,
    "fuzz_activity_settings": activity_settings_seeds,
    "fuzz_ui_package": ui_package_seeds,
    "fuzz_asset_archive": asset_archive_seeds,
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
