#!/usr/bin/python3
"""Shows a sample client run: turns the downloader's "sample: progress HAVE NEED" lines into
a progress bar, passes the other lines through, and prints a summary at the end.

  gchost ... | demo_view.py --requests FILE

FILE is the update server's request log (http_server.py --log): the join steps that the
interface server received are read from it.
"""
import argparse
import re
import sys
import urllib.parse

WIDTH = 40


def bar(have, need):
    frac = 0.0 if need <= 0 else min(1.0, have / need)
    filled = int(frac * WIDTH)
    return "\r  download [%s%s] %3d%%  %7.1f / %.1f KB" % (
        "#" * filled, "." * (WIDTH - filled), frac * 100, have / 1024.0, need / 1024.0)


def join_steps(path):
    steps = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                url = urllib.parse.urlsplit(line.split(" ", 1)[1].strip())
                if url.path.endswith("join_step"):
                    steps += urllib.parse.parse_qs(url.query).get("join_step", [])
    except (OSError, IndexError):
        pass
    return steps


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--requests", default="")
    o = p.parse_args()
    summary = {"release": "?", "installed": "0", "messages": "none", "login": "no"}
    in_bar = False
    for line in sys.stdin:
        line = line.rstrip("\n")
        m = re.match(r"sample: progress (\d+) (\d+)$", line)
        if m:
            sys.stdout.write(bar(int(m.group(1)), int(m.group(2))))
            sys.stdout.flush()
            in_bar = True
            continue
        if in_bar:
            sys.stdout.write("\n")
            in_bar = False
        m = re.match(r"sample: release (\d+), build (\w+): (\d+) of (\d+) files", line)
        if m:
            summary["release"] = "%s (build %s)" % (m.group(1), m.group(2))
        m = re.match(r"sample: files installed: (\d+)", line)
        if m:
            summary["installed"] = m.group(1)
        m = re.match(r"sample: messages sent (\d+), received (\d+)", line)
        if m:
            summary["messages"] = "%s sent, %s received" % m.groups()
        if line.startswith("sample: logged in"):
            summary["login"] = line[len("sample: logged in as "):]
        print("  " + line, flush=True)
    if in_bar:
        sys.stdout.write("\n")
    steps = join_steps(o.requests) if o.requests else []
    print("summary:")
    print("  release chosen:       %s" % summary["release"])
    print("  files installed:      %s" % summary["installed"])
    print("  join steps received:  %s" % (", ".join(steps) if steps else "none (already reported)"))
    print("  game server login:    %s" % summary["login"])
    print("  messages exchanged:   %s" % summary["messages"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
