#!/usr/bin/python3
"""HTTP file server for loopback tests and the sample client, with fault injection.

Serves the files of --root with GET and stores PUT uploads under --upload. Faults are set
per path (the query is ignored for matching) by JSON lines on standard input, each answered
by one line on standard output:

  {"cmd": "fault", "path": "/a", "status": 404, "body": "text", "delay_ms": 200,
   "truncate": 10, "corrupt": 5, "times": 2}    -> "ok"
      status/body: answer with that status (and body) instead of the file;
      delay_ms: wait before answering; truncate: announce the full length but send only
      that many bytes, then close; corrupt: flip the byte at that offset; times: apply to
      that many requests (absent: every request)
  {"cmd": "clear"}                              -> "ok"   (all faults off, counts kept)
  {"cmd": "refuse", "on": true}                 -> "ok"   (reset every connection)
  {"cmd": "count", "path": "/a"}                -> "count <n>"  (requests seen for the path)

--faults FILE reads a JSON list of fault objects at start. --log FILE appends one line per
GET, "GET <path>?<query>", so that callers can see what a client asked for. With
--tls-cert FILE --tls-key FILE (PEM) it serves HTTPS instead of HTTP. Prints
"listening <port>" once it accepts connections.
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

from control_lines import read_controls

LOCK = threading.Lock()
FAULTS = {}
COUNTS = {}
STATE = {"refuse": False}


def safe_join(root, url_path):
    """The file under root that url_path names, or None when it would leave root."""
    rel = urllib.parse.unquote(url_path).lstrip("/")
    full = os.path.realpath(os.path.join(root, rel))
    root_real = os.path.realpath(root)
    if full != root_real and not full.startswith(root_real + os.sep):
        return None
    return full


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "GCTestHTTP/1.0"

    def log_message(self, *args):
        pass

    def take_fault(self, path):
        with LOCK:
            COUNTS[path] = COUNTS.get(path, 0) + 1
            fault = FAULTS.get(path)
            if fault is None:
                return None
            if "times" in fault:
                if fault["times"] <= 0:
                    return None
                fault["times"] -= 1
            return dict(fault)

    def reset_connection(self):
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if self.server.log:
            with LOCK, open(self.server.log, "a", encoding="utf-8") as f:
                f.write("GET %s\n" % self.path)
        if STATE["refuse"]:
            with LOCK:
                COUNTS[path] = COUNTS.get(path, 0) + 1
            self.reset_connection()
            return
        fault = self.take_fault(path) or {}
        if fault.get("delay_ms"):
            time.sleep(fault["delay_ms"] / 1000.0)
        if "status" in fault:
            self.answer(fault["status"], fault.get("body", "").encode("utf-8"), fault)
            return
        full = safe_join(self.server.root, path)
        if full is None or not os.path.isfile(full):
            self.answer(404, b"not found", fault)
            return
        with open(full, "rb") as f:
            data = f.read()
        self.answer(200, data, fault)

    def answer(self, status, data, fault):
        if "corrupt" in fault and 0 <= fault["corrupt"] < len(data):
            at = fault["corrupt"]
            data = data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1 :]
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        if "truncate" in fault:
            self.wfile.write(data[: fault["truncate"]])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(data)

    def do_PUT(self):
        path = urllib.parse.urlsplit(self.path).path
        with LOCK:
            COUNTS[path] = COUNTS.get(path, 0) + 1
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        target = safe_join(self.server.upload, path) if self.server.upload else None
        if target is None or target == os.path.realpath(self.server.upload):
            self.answer(403, b"forbidden", {})
            return
        os.makedirs(os.path.dirname(target), exist_ok=True)
        tmp = target + ".part"
        with open(tmp, "wb") as f:
            f.write(body)
        os.replace(tmp, target)
        self.answer(201, b"", {})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls = False

    def handle_error(self, request, client_address):
        # A client that rejects our certificate ends the handshake; that is its answer, not
        # a fault of the server.
        if self.tls and isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError)):
            return
        super().handle_error(request, client_address)


def control(line):
    msg = json.loads(line)
    cmd = msg.get("cmd")
    with LOCK:
        if cmd == "fault":
            FAULTS[msg["path"]] = {k: v for k, v in msg.items() if k not in ("cmd", "path")}
        elif cmd == "clear":
            FAULTS.clear()
        elif cmd == "refuse":
            STATE["refuse"] = bool(msg.get("on", True))
        elif cmd == "count":
            return "count %d" % COUNTS.get(msg["path"], 0)
        else:
            return "error unknown command"
    return "ok"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--root", default=".")
    parser.add_argument("--upload", default="")
    parser.add_argument("--faults", default="")
    parser.add_argument("--log", default="")
    parser.add_argument("--tls-cert", default="", help="PEM certificate (chain) for HTTPS")
    parser.add_argument("--tls-key", default="", help="PEM private key for HTTPS")
    opts = parser.parse_args()
    if bool(opts.tls_cert) != bool(opts.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    if opts.faults:
        with open(opts.faults) as f:
            for fault in json.load(f):
                control(json.dumps(dict(fault, cmd="fault")))
    server = Server((opts.host, opts.port), Handler)
    if opts.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(opts.tls_cert, opts.tls_key)
        # The handshake runs on the first read in the connection's own thread, so that a
        # slow or failing client does not hold up accepting others.
        server.socket = context.wrap_socket(
            server.socket, server_side=True, do_handshake_on_connect=False
        )
        server.tls = True
    server.root = opts.root
    server.upload = opts.upload
    server.log = opts.log
    threading.Thread(target=read_controls, args=(control,), daemon=True).start()
    print("listening %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    import signal

    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    main()
