#!/usr/bin/python3
"""Chat server for loopback tests and the sample client: logins, rooms, room text messages
and gifts, over TCP with one JSON object per line each way.

Client to server (each answered to the sender with the event of the same name):
  {"op": "login", "user": "u1", "token": "t"}        -> {"ev": "login", "code": 0, "user": "u1"}
  {"op": "logout"}                                   -> {"ev": "logout", "code": 0}
  {"op": "join", "room": "r"}                        -> {"ev": "join", "code": 0, "room": "r"}
  {"op": "leave", "room": "r"}                       -> {"ev": "leave", "code": 0, "room": "r"}
  {"op": "text", "room": "r", "text": "hi", "addition": "", "req": 1}
                                                     -> {"ev": "sent", "code": 0, "req": 1}
  {"op": "gift", "room": "r", "anchor": "u2", "gift_id": 3, "gift_count": 2, "extra": "{}",
   "req": 2}                                         -> {"ev": "sent", "code": 0, "req": 2}
The other members of the room receive {"ev": "message", "room", "from", "text", "addition"}
or {"ev": "gift", "room", "from", "anchor", "gift_id", "gift_count", "extra"}, and
{"ev": "member", "room", "user", "joined": true/false} when someone joins or leaves.
Codes: 0 success, 1 not logged in, 3 invalid parameter, 6 not in the room.

Prints "listening <port>"; ends when standard input closes. Control lines on standard input:
  {"cmd": "rooms"} -> "rooms <json of room -> members>"
"""
import json
import socketserver
import threading

from control_lines import serve_until_stdin_closes

SUCCESS, NOT_LOGIN, PARAM_INVALID, NOT_IN_ROOM = 0, 1, 3, 6
LOCK = threading.Lock()
ROOMS = {}  # room -> {user: handler}


class Handler(socketserver.StreamRequestHandler):
    def send(self, obj):
        data = (json.dumps(obj) + "\n").encode()
        try:
            with self.write_lock:
                self.wfile.write(data)
                self.wfile.flush()
        except OSError:
            pass

    def others(self, room):
        return [h for u, h in ROOMS.get(room, {}).items() if h is not self]

    def leave_all(self):
        with LOCK:
            left = [r for r, members in ROOMS.items() if members.get(self.user) is self]
            for r in left:
                del ROOMS[r][self.user]
            notify = [(r, self.others(r)) for r in left]
        for r, hs in notify:
            for h in hs:
                h.send({"ev": "member", "room": r, "user": self.user, "joined": False})

    def handle(self):
        self.write_lock = threading.Lock()
        self.user = None
        try:
            for raw in self.rfile:
                try:
                    msg = json.loads(raw)
                except ValueError:
                    continue
                self.on(msg)
        finally:
            if self.user:
                self.leave_all()

    def on(self, msg):
        op = msg.get("op")
        if op == "login":
            user = str(msg.get("user", ""))
            code = SUCCESS if user else PARAM_INVALID
            if code == SUCCESS:
                self.user = user
            self.send({"ev": "login", "code": code, "user": user})
            return
        if self.user is None:
            self.send({"ev": op if op != "text" and op != "gift" else "sent", "code": NOT_LOGIN,
                       "room": msg.get("room", ""), "req": msg.get("req", 0)})
            return
        room = str(msg.get("room", ""))
        if op == "logout":
            self.leave_all()
            self.user = None
            self.send({"ev": "logout", "code": SUCCESS})
        elif op == "join":
            if not room:
                self.send({"ev": "join", "code": PARAM_INVALID, "room": room})
                return
            with LOCK:
                ROOMS.setdefault(room, {})[self.user] = self
                others = self.others(room)
            self.send({"ev": "join", "code": SUCCESS, "room": room})
            for h in others:
                h.send({"ev": "member", "room": room, "user": self.user, "joined": True})
        elif op == "leave":
            with LOCK:
                members = ROOMS.get(room, {})
                inside = members.get(self.user) is self
                if inside:
                    del members[self.user]
                others = self.others(room)
            self.send({"ev": "leave", "code": SUCCESS if inside else NOT_IN_ROOM, "room": room})
            if inside:
                for h in others:
                    h.send({"ev": "member", "room": room, "user": self.user, "joined": False})
        elif op in ("text", "gift"):
            with LOCK:
                inside = ROOMS.get(room, {}).get(self.user) is self
                others = self.others(room) if inside else []
            self.send({"ev": "sent", "code": SUCCESS if inside else NOT_IN_ROOM,
                       "req": msg.get("req", 0)})
            if op == "text":
                out = {"ev": "message", "room": room, "from": self.user,
                       "text": msg.get("text", ""), "addition": msg.get("addition", "")}
            else:
                out = {"ev": "gift", "room": room, "from": self.user,
                       "anchor": msg.get("anchor", ""), "gift_id": msg.get("gift_id", 0),
                       "gift_count": msg.get("gift_count", 0), "extra": msg.get("extra", "")}
            for h in others:
                h.send(out)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def control(line):
    msg = json.loads(line)
    if msg["cmd"] == "rooms":
        with LOCK:
            return "rooms " + json.dumps({r: sorted(m) for r, m in ROOMS.items() if m})
    return "error unknown command"


def main():
    serve_until_stdin_closes(__doc__, lambda address: Server(address, Handler), control)


if __name__ == "__main__":
    main()
