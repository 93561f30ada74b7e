#!/usr/bin/python3
"""Game server simulator for loopback tests and the sample client.

Speaks the game link's framing: every message starts with a 4-byte head, a little-endian
u16 total length (head included) and a u16 type. A client drives the simulator with
command messages (their type selects the command, the body holds u16 arguments):

  1 ECHO        send the message back unchanged
  2 BURST       count, size: count messages of size bytes in one write
  3 SEGMENTED   size, segment, delay_ms: one message of size bytes, written segment
                bytes at a time with delay_ms between the writes
  4 CLOSE_AFTER size, cut: the first cut bytes of a size-byte message, then close
  5 BAD_LENGTH  length: a head whose length field is the given value, then 8 bytes
  6 STATS       reply (type 6) with u32 connections accepted, u32 messages received
  7 CLOSE       close the connection at once
  10 LOGIN      body: the account name (UTF-8); reply (type 10): u32 player id, then the
                name back
  11 SERVER_TIME  reply (type 11): u32 server Unix time in seconds
Other types are counted and ignored. Message k of a reply has the body byte i equal to
(k + i) % 251, so clients can check what they assembled.

Prints "listening <port>" on standard output once it accepts connections.
"""
import argparse
import asyncio
import signal
import struct
import sys
import time

ECHO, BURST, SEGMENTED, CLOSE_AFTER, BAD_LENGTH, STATS, CLOSE = 1, 2, 3, 4, 5, 6, 7
LOGIN, SERVER_TIME = 10, 11


def make_message(msg_type, size, k=0):
    if size < 4 or size > 65535:
        raise ValueError("message size out of range")
    body = bytes((k + i) % 251 for i in range(size - 4))
    return struct.pack("<HH", size, msg_type) + body


class Server:
    def __init__(self):
        self.connections = 0
        self.messages = 0
        self.players = {}

    async def handle(self, reader, writer):
        self.connections += 1
        try:
            while True:
                head = await reader.readexactly(4)
                length, msg_type = struct.unpack("<HH", head)
                if length < 4:
                    break
                body = await reader.readexactly(length - 4)
                self.messages += 1
                if not await self.command(msg_type, head + body, body, writer):
                    break
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            try:
                writer.close()
                await writer.wait_closed()
            except ConnectionError:
                pass

    async def command(self, msg_type, message, body, writer):
        args = struct.unpack("<%dH" % (len(body) // 2), body[: len(body) // 2 * 2])
        if msg_type == ECHO:
            writer.write(message)
        elif msg_type == BURST:
            count, size = args[0], args[1]
            writer.write(b"".join(make_message(BURST, size, k) for k in range(count)))
        elif msg_type == SEGMENTED:
            size, segment, delay_ms = args[0], max(1, args[1]), args[2]
            data = make_message(SEGMENTED, size)
            for at in range(0, len(data), segment):
                writer.write(data[at : at + segment])
                await writer.drain()
                if delay_ms:
                    await asyncio.sleep(delay_ms / 1000.0)
        elif msg_type == CLOSE_AFTER:
            size, cut = args[0], args[1]
            writer.write(make_message(CLOSE_AFTER, size)[:cut])
            await writer.drain()
            return False
        elif msg_type == BAD_LENGTH:
            writer.write(struct.pack("<HH", args[0], BAD_LENGTH) + bytes(8))
        elif msg_type == STATS:
            writer.write(struct.pack("<HHII", 12, STATS, self.connections, self.messages))
        elif msg_type == CLOSE:
            return False
        elif msg_type == LOGIN:
            name = body[:64]
            player = self.players.setdefault(bytes(name), 1000 + len(self.players) + 1)
            writer.write(struct.pack("<HHI", 8 + len(name), LOGIN, player) + name)
        elif msg_type == SERVER_TIME:
            writer.write(struct.pack("<HHI", 8, SERVER_TIME, int(time.time()) & 0xFFFFFFFF))
        await writer.drain()
        return True


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    opts = parser.parse_args()
    server = Server()
    srv = await asyncio.start_server(server.handle, opts.host, opts.port)
    port = srv.sockets[0].getsockname()[1]
    print("listening %d" % port, flush=True)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    async with srv:
        await stop.wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
