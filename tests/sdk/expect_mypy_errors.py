#!/usr/bin/env python3
"""Runs mypy on a fixture script and checks that it reports an error on exactly the lines
marked "# wrong:" (usage: expect_mypy_errors.py MYPY CONFIG SCRIPT)."""
import re
import subprocess
import sys


def main():
    mypy, config, script = sys.argv[1:4]
    with open(script, encoding="utf-8") as f:
        marked = {i for i, line in enumerate(f, 1)
                  if "# wrong:" in line and not line.lstrip().startswith("#")}
    r = subprocess.run([mypy, "--config-file", config, script], capture_output=True, text=True)
    found = {int(m.group(1)) for m in re.finditer(r"^[^\n]*?:(\d+): error:", r.stdout, re.M)}
    missed, extra = sorted(marked - found), sorted(found - marked)
    for line in missed:
        print("not flagged: line %d" % line)
    for line in extra:
        print("flagged but right: line %d" % line)
    if missed or extra or not marked:
        print(r.stdout + r.stderr)
        return 1
    print("mypy flagged the %d mistakes" % len(marked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
