#!/usr/bin/env python3
"""The developer's log tool: clients connect to it, it shows each one's log live (warning
lines highlighted), appends it to a file, and sends what is typed as GM command lines.

Typed lines go to every connected client; "@NAME text" sends text only to the clients whose
device name starts with NAME. Ctrl-C quits.
"""
import argparse
import os
import re
import selectors
import socket
import struct
import sys
import time

# Frames both ways start with a 4-byte head whose first 16 bits (little-endian) hold the
# frame's total length; the host's log frames carry the length as a 32-bit number.
HEAD = 4
MAX_COMMAND = 0xFFFF - HEAD
RED, YELLOW, DIM, RESET = "\033[31;1m", "\033[33m", "\033[2m", "\033[0m"


def command_frame(text):
    """A command for the host: 16-bit total length, 16-bit type 0, then the UTF-8 text."""
    data = text.encode("utf-8")[:MAX_COMMAND]
    return struct.pack("<HH", len(data) + HEAD, 0) + data


class Client:
    """One connected client: its frames in, its log lines out."""

    def __init__(self, sock, addr):
        self.sock = sock
        self.addr = "%s:%d" % addr[:2]
        self.name = None  # the device name its first frame gives
        self.inbox = b""
        self.line = ""
        self.in_traceback = False

    def frames(self, data):
        self.inbox += data
        while len(self.inbox) >= HEAD:
            (length,) = struct.unpack_from("<I", self.inbox)
            if length < HEAD:
                length = HEAD  # a broken head: skip it rather than stall
            if len(self.inbox) < length:
                break
            yield self.inbox[HEAD:length].decode("utf-8", "replace")
            self.inbox = self.inbox[length:]

    def lines(self, text):
        """Complete lines of the log text, each with whether it is a warning line."""
        self.line += text
        *done, self.line = self.line.split("\n")
        for line in done:
            yield line, self.is_warning(line)

    def is_warning(self, line):
        if line.startswith("GE_EXC"):
            return True
        if line.startswith("Traceback"):
            self.in_traceback = True
            return True
        if self.in_traceback:
            # The traceback goes on while its lines are indented; its last line names the error.
            if not line[:1].isspace():
                self.in_traceback = False
            return True
        return False


class Tool:
    def __init__(self, args):
        self.args = args
        self.color = args.color == "always" or (args.color == "auto" and sys.stdout.isatty())
        self.log = open(args.log, "a", encoding="utf-8") if args.log else None
        self.sel = selectors.DefaultSelector()
        self.clients = []
        self.until = re.compile(args.until) if args.until else None
        self.matched = False
        self.server = socket.create_server((args.listen, args.port), reuse_port=False)
        self.server.setblocking(False)
        self.sel.register(self.server, selectors.EVENT_READ, "listen")
        self.stdin_open = not args.no_input
        self.typed_text = ""
        if self.stdin_open:
            try:
                self.sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
            except (ValueError, OSError, PermissionError):
                self.stdin_open = False

    def say(self, text, style=""):
        if self.color and style:
            text = style + text + RESET
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def write_log(self, who, line):
        if self.log:
            self.log.write("[%s] %s\n" % (who, line))
            self.log.flush()

    def accept(self):
        sock, addr = self.server.accept()
        sock.setblocking(False)
        client = Client(sock, addr)
        self.clients.append(client)
        self.sel.register(sock, selectors.EVENT_READ, client)
        self.say("io tool: %s connected" % client.addr, DIM)

    def drop(self, client, why):
        self.sel.unregister(client.sock)
        client.sock.close()
        self.clients.remove(client)
        if client.line:
            self.show(client, client.line, client.is_warning(client.line))
        self.say("io tool: %s (%s) %s" % (client.name or "?", client.addr, why), DIM)

    def show(self, client, line, warning):
        who = client.name or client.addr
        self.say("[%s] %s" % (who, line), RED if warning else "")
        self.write_log(who, line)
        if self.until and self.until.search(line):
            self.matched = True

    def receive(self, client):
        try:
            data = client.sock.recv(65536)
        except (ConnectionError, OSError) as e:
            self.drop(client, "dropped: %s" % e)
            return
        if not data:
            self.drop(client, "closed the link")
            return
        for text in client.frames(data):
            if client.name is None:
                client.name = text  # the greeting: the client's device name
                self.say("io tool: %s is %s" % (client.addr, text), YELLOW)
                self.write_log(text, "(connected from %s)" % client.addr)
                for command in self.args.send:
                    self.send_to(client, command)
                continue
            if text == "ping\n":
                # Any frame answers a ping; one without text runs no command.
                client.sock.sendall(struct.pack("<HH", HEAD, 0))
                continue
            for line, warning in client.lines(text):
                self.show(client, line, warning)

    def send_to(self, client, text):
        try:
            client.sock.sendall(command_frame(text))
        except OSError as e:
            self.say("io tool: cannot send to %s: %s" % (client.name, e), RED)
            return
        self.write_log(client.name or client.addr, "> " + text)

    def typed(self):
        # Straight from the descriptor: a buffered readline would keep a second typed line
        # where the selector cannot see it.
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            self.sel.unregister(sys.stdin)
            self.stdin_open = False
            return
        self.typed_text += data.decode("utf-8", "replace")
        *lines, self.typed_text = self.typed_text.split("\n")
        for text in lines:
            self.command(text.rstrip("\r"))

    def command(self, text):
        if not text:
            return
        targets = [c for c in self.clients if c.name is not None]
        if text.startswith("@"):
            name, _, text = text[1:].partition(" ")
            targets = [c for c in targets if c.name.startswith(name)]
        if not targets:
            self.say("io tool: no client to send to", YELLOW)
        for client in targets:
            self.send_to(client, text)

    def run(self):
        self.say("io tool: listening on %s:%d" % self.server.getsockname()[:2], DIM)
        deadline = time.monotonic() + self.args.timeout if self.args.timeout else None
        while not self.matched:
            wait = None if deadline is None else deadline - time.monotonic()
            if wait is not None and wait <= 0:
                self.say("io tool: no line matched within %g s" % self.args.timeout, RED)
                return 1
            for key, _ in self.sel.select(wait):
                if key.data == "listen":
                    self.accept()
                elif key.data == "stdin":
                    self.typed()
                else:
                    self.receive(key.data)
        return 0

    def close(self):
        for client in list(self.clients):
            self.sel.unregister(client.sock)
            client.sock.close()
        self.server.close()
        if self.log:
            self.log.close()


def parse(argv):
    ap = argparse.ArgumentParser(
        prog="io_tool.py", description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 1)[1], formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--listen", default="127.0.0.1", metavar="ADDR",
                    help="address to listen on (default 127.0.0.1)")
    ap.add_argument("--game-id", type=int, default=11, help="the game id (default 11)")
    ap.add_argument("--port", type=int,
                    help="port to listen on (default: game id * 1000 + 1, 11001)")
    ap.add_argument("--log", default="io_tool.log", metavar="FILE",
                    help="file the log is appended to (default io_tool.log; '' for none)")
    ap.add_argument("--color", choices=("auto", "always", "never"), default="auto",
                    help="highlight warning lines (default: when the output is a terminal)")
    ap.add_argument("--send", action="append", default=[], metavar="COMMAND",
                    help="a GM command sent to each client when it connects (repeatable)")
    ap.add_argument("--until", metavar="REGEX",
                    help="quit with status 0 once a log line matches")
    ap.add_argument("--timeout", type=float, default=0, metavar="SECONDS",
                    help="quit with status 1 after this long without a match (default: never)")
    ap.add_argument("--no-input", action="store_true", help="do not read commands from stdin")
    args = ap.parse_args(argv)
    if args.port is None:
        args.port = args.game_id * 1000 + 1
    if not 0 < args.port < 65536:
        ap.error("the port %d is out of range" % args.port)
    return args


def main(argv=None):
    args = parse(argv)
    try:
        tool = Tool(args)
    except OSError as e:
        sys.stderr.write("io_tool: cannot listen on %s:%d: %s\n" % (args.listen, args.port,
                                                                    e.strerror or e))
        return 2
    try:
        return tool.run()
    except KeyboardInterrupt:
        tool.say("io tool: stopped", DIM)
        return 0
    finally:
        tool.close()


if __name__ == "__main__":
    sys.exit(main())
