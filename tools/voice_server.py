#!/usr/bin/python3
"""Voice message server for loopback tests and the sample client.

PUT /voice with a recorded message as the body stores it and answers 200 with its file id
(text, such as "v1"); GET /voice/<file id> answers the message's bytes, or 404. Lines on
standard input control it, each answered by one line:

  {"cmd": "count"}                 -> "count <n>"   (messages stored)
  {"cmd": "fail_uploads", "n": 1}  -> "ok"          (the next n uploads answer 500)

Prints "listening <port>" once it accepts connections; ends when standard input closes.
"""
import http.server
import json
import threading

from control_lines import serve_until_stdin_closes

LOCK = threading.Lock()
MESSAGES = {}
FAIL_UPLOADS = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path != "/voice":
            self.answer(404, b"no such place")
            return
        with LOCK:
            if FAIL_UPLOADS[0] > 0:
                FAIL_UPLOADS[0] -= 1
                failing = True
            else:
                failing = False
                file_id = "v%d" % (len(MESSAGES) + 1)
                MESSAGES[file_id] = body
        if failing:
            self.answer(500, b"upload refused")
        else:
            self.answer(200, file_id.encode())

    def do_GET(self):
        prefix = "/voice/"
        with LOCK:
            body = MESSAGES.get(self.path[len(prefix):]) if self.path.startswith(prefix) else None
        if body is None:
            self.answer(404, b"no such message")
        else:
            self.answer(200, body)


def control(line):
    msg = json.loads(line)
    with LOCK:
        if msg["cmd"] == "count":
            return "count %d" % len(MESSAGES)
        if msg["cmd"] == "fail_uploads":
            FAIL_UPLOADS[0] = int(msg["n"])
            return "ok"
    return "error unknown command"


class VoiceServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address):
        super().__init__(address, Handler)


def main():
    serve_until_stdin_closes(__doc__, VoiceServer, control)


if __name__ == "__main__":
    main()
