"""Control lines of the loopback test servers: JSON commands on standard input, each
answered by one line on standard output."""
import sys


def read_controls(control):
    """Answers each non-empty line with control(line) until standard input closes."""
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            reply = control(line)
        except (ValueError, KeyError) as e:
            reply = "error %s" % e
        print(reply, flush=True)
