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


def serve_until_stdin_closes(doc, make_server, control):
    """Parses --host/--port, starts make_server((host, port)) in a thread, prints
    "listening <port>" and answers control lines until standard input closes."""
    import argparse
    import threading

    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    opts = parser.parse_args()
    server = make_server((opts.host, opts.port))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("listening %d" % server.server_address[1], flush=True)
    read_controls(control)
