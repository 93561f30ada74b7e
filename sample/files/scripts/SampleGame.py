# The sample game: logs in to the game server, asks for the server time, sets the host's
# server clock from it and ends the run.
import struct

import Engine
import Host

LOGIN, SERVER_TIME = 10, 11
ACCOUNT = b"sample_player"
TIMEOUT_MS = 15000

_net: dict = {"sent": 0, "received": 0, "rb": bytearray(65536), "wb": bytearray(4096), "start": 0}


def _say(text):
    print("sample: " + text, flush=True)


def _send(msg_type, body=b""):
    message = struct.pack("<HH", 4 + len(body), msg_type) + body
    _net["wb"][: len(message)] = message
    Host.GCNet.Instance.SendByteArray(len(message))
    _net["sent"] += 1


def _on_connect():
    _say("connected to the game server")
    _send(LOGIN, ACCOUNT)


def _on_disconnect():
    _say("game server link closed")


def _on_msg():
    rb = _net["rb"]
    length, msg_type = struct.unpack_from("<HH", rb)
    _net["received"] += 1
    if msg_type == LOGIN:
        (player,) = struct.unpack_from("<I", rb, 4)
        _say("logged in as %s, player id %d" % (bytes(rb[8:length]).decode("utf-8"), player))
        _send(SERVER_TIME)
    elif msg_type == SERVER_TIME:
        (unix_time,) = struct.unpack_from("<I", rb, 4)
        clock = Host.GCTime.Instance
        clock.ServerUnixTime = unix_time
        _say("server time %d, host clock now %d" % (unix_time, clock.ServerUnixTime))
        _say("messages sent %d, received %d" % (_net["sent"], _net["received"]))
        Host.GCNet.Instance.Disconnect()
        Engine.Quit(0)


def _watchdog():
    if Host.GCTime.Instance.ClientUpMillisecond - _net["start"] > TIMEOUT_MS:
        _say("no answer from the game server")
        Engine.Quit(4)


def start(server):
    host, port = server.rsplit(":", 1)
    net = Host.GCNet.Instance
    net.OnMsgCallback = _on_msg
    net.AfterConnectCallback = _on_connect
    net.AfterDisonnectCallback = _on_disconnect
    net.BindReadWriteBuffer(_net["rb"], _net["wb"])
    _net["start"] = Host.GCTime.Instance.ClientUpMillisecond
    Host.GCTime.Instance.UpdateCallback += _watchdog
    _say("connecting to the game server at %s" % server)
    net.Connect(host, int(port))
