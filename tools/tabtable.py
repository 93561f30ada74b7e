#!/usr/bin/python3
"""Tab tables: a head and a body of tab-separated text rows keyed by their first cell, then a
tail of raw bytes. Each block is an int32 little-endian length followed by its bytes.

As a module:
    data = tabtable.write(head_rows, body_rows, tail=b"")   # rows: lists of str
    head, body, tail = tabtable.read(data)                  # dicts of key -> list of str
As a command:
    tabtable.py dump FILE      prints the head, the body and the tail's size
"""

import struct
import sys

_LEN = struct.Struct("<i")


def _row_text(cells):
    cells = [str(c) for c in cells]
    if not cells or cells == [""]:
        raise ValueError("tab table row without cells")
    for c in cells:
        if "\t" in c or "\n" in c:
            raise ValueError("tab table cell holds a tab or a line feed: %r" % c)
    return "\t".join(cells) + "\n"


def _block(data):
    return _LEN.pack(len(data)) + data


def write(head_rows, body_rows, tail=b""):
    """The table bytes for the given rows (iterables of cell lists) and tail bytes."""
    head = "".join(_row_text(r) for r in head_rows).encode("utf-8")
    body = "".join(_row_text(r) for r in body_rows).encode("utf-8")
    return _block(head) + _block(body) + _block(bytes(tail))


def _rows(text):
    rows = {}
    for line in text.split("\n"):
        if line:
            cells = line.split("\t")
            rows[cells[0]] = cells
    return rows


def _take(data, offset, what):
    if offset + 4 > len(data):
        raise ValueError("tab table %s length at %d runs past the end(%d)" % (what, offset, len(data)))
    (n,) = _LEN.unpack_from(data, offset)
    if n < 0:
        raise ValueError("tab table %s length(%d) < 0" % (what, n))
    if offset + 4 + n > len(data):
        raise ValueError("tab table %s length(%d) at %d runs past the end(%d)" % (what, n, offset, len(data)))
    return data[offset + 4:offset + 4 + n], offset + 4 + n


def read(data):
    """(head, body, tail) of table bytes; raises ValueError on a corrupt table.

    Later rows with the same key replace earlier ones; invalid UTF-8 is replaced by U+FFFD,
    as the host reads it."""
    data = bytes(data)
    if len(data) < 2:
        return {}, {}, b"\0"
    head, at = _take(data, 0, "head")
    body, at = _take(data, at, "body")
    tail, at = _take(data, at, "tail")
    return (_rows(head.decode("utf-8", "replace")), _rows(body.decode("utf-8", "replace")), tail)


def _main(argv):
    if len(argv) != 3 or argv[1] != "dump":
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2], "rb") as f:
        head, body, tail = read(f.read())
    for name, rows in (("head", head), ("body", body)):
        print("[%s]" % name)
        for cells in rows.values():
            print("\t".join(cells))
    print("[tail] %d bytes" % len(tail))
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv))
