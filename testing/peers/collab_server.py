#!/usr/bin/python3
"""Collaboration test server: the peer of the client's TCP link in tests.

Frames are a 12-byte little-endian header (type, argument, body length) and the body. A
frame with a type outside 1..47 or a body length outside 0..1,050,612 closes the connection
that sent it, and only that one. A type-2 frame (room name, narrow and terminated, then user
name, UTF-16LE and terminated) registers the connection in its room. Types 24, 28, 29, 31 to
34 and 39 are relayed unchanged to the room's other connections (and to the sender when its
echo is on); 21 and 22 are kept, not relayed.

Options: --port N listens on that port instead of a free one (a test restarting the server
where its clients look for it); --echo turns every connection's echo on from the start, as a
server that echoes each member's frames to all members does; --quiet prints no frame and no
relayed events (a benchmark relaying tens of thousands of frames, whose launcher would keep
every line); --duplicate KINDS relays every type-24 frame whose argument (edit kind) is one of
the comma-separated KINDS twice in a row, as a relay that sends a frame again after a
reconnect does.

The first line printed is the port (free, on 127.0.0.1). Every further line is a JSON event:
  connected {conn}            registered {conn, room, user}     refused {conn}
  frame {conn, type, arg, length, body (hex)}                  relayed {conn, type, to}
  kept {conn, type}           bad_frame {conn, type, arg, length}
  closed {conn, reason}       pong {token}                     error {command}
  released {conn, frames}
Commands, one a line on standard input (conn is the number the events give):
  inject CONN HEX            write the bytes (any frame, malformed ones too) to the connection
  repeat CONN COUNT HEX      write the bytes COUNT times (a member flooding the connection)
  slow CONN BYTES DELAY_MS   read at most BYTES at a time, waiting DELAY_MS after each read
                             (BYTES 0 reads normally again)
  pause CONN / resume CONN   stop reading from the connection / read again
  hold CONN MS               hold what is written to the connection for MS milliseconds (a relay
                             that is late to one member), then write it in order
  refuse on|off              close new connections as soon as they are accepted
  refuse on|off USER         close the connections that register the user, as its opening comes
  drop CONN / drop all       close a connection / every connection
  echo CONN on|off           relay the connection's frames back to it too
  duplicate KINDS|off        as --duplicate, from now on (off: every frame once)
  ping TOKEN                 answers pong once every earlier command has been carried out
  quit                       ends the server (so does the end of standard input)
"""
import argparse
import asyncio
import struct
import sys

from peer_loop import listen, read_commands, report

HEADER = 12
MAX_PACKET = 0x100800
MAX_BODY = MAX_PACKET - HEADER
RELAYED = {24, 28, 29, 31, 32, 33, 34, 39}
KEPT = {21, 22}


def parse_kinds(text):
    """The edit kinds of a comma-separated list ("1,3")."""
    return {int(k) for k in text.split(",") if k}


def parse_opening(body):
    """Room (narrow) and user (UTF-16LE) of a type-2 body, or None."""
    end = body.find(b"\0")
    if end < 0:
        return None
    room = body[:end].decode("latin-1")
    rest = body[end + 1:]
    for i in range(0, len(rest) - 1, 2):
        if rest[i] == 0 and rest[i + 1] == 0:
            return room, rest[:i].decode("utf-16-le", errors="replace")
    return None


class Connection:
    def __init__(self, server, conn, reader, writer):
        self.server = server
        self.conn = conn
        self.reader = reader
        self.writer = writer
        self.room = None
        self.user = None
        self.echo = False
        self.running = asyncio.Event()
        self.running.set()
        self.slow_bytes = 0
        self.slow_delay = 0.0
        self.task = None
        self.held = None  # while held: what waits to be written, in order

    async def read_exact(self, count):
        data = bytearray()
        while len(data) < count:
            await self.running.wait()
            want = count - len(data)
            if self.slow_bytes:
                want = min(want, self.slow_bytes)
            got = await self.reader.read(want)
            if not got:
                return None
            data += got
            if self.slow_bytes and self.slow_delay:
                await asyncio.sleep(self.slow_delay)
        return bytes(data)

    async def run(self):
        reason = "peer closed"
        try:
            while True:
                header = await self.read_exact(HEADER)
                if header is None:
                    break
                type_, arg, length = struct.unpack("<iii", header)
                if not 1 <= type_ <= 47 or not 0 <= length <= MAX_BODY:
                    report("bad_frame", conn=self.conn, type=type_, arg=arg, length=length)
                    reason = "bad frame"
                    break
                body = await self.read_exact(length) if length else b""
                if body is None:
                    reason = "peer closed inside a frame"
                    break
                self.server.on_frame(self, type_, arg, header + body)
        except (ConnectionError, OSError) as error:
            reason = "error: %s" % error
        except asyncio.CancelledError:
            reason = "dropped"
        finally:
            self.server.forget(self)
            self.writer.close()
            report("closed", conn=self.conn, reason=reason)

    def send(self, data):
        if self.held is not None:
            self.held.append(data)
        elif not self.writer.is_closing():
            self.writer.write(data)

    def hold(self, seconds):
        if self.held is None:
            self.held = []
        asyncio.get_running_loop().call_later(seconds, self.release)

    def release(self):
        held, self.held = self.held or [], None
        for data in held:
            self.send(data)
        report("released", conn=self.conn, frames=len(held))


class Server:
    def __init__(self, echo=False, quiet=False, duplicate=()):
        self.echo = echo
        self.duplicate = set(duplicate)
        self.quiet = quiet
        self.connections = {}
        self.next_conn = 1
        self.refusing = False
        self.refused_users = set()
        self.kept = []

    async def accept(self, reader, writer):
        conn = self.next_conn
        self.next_conn += 1
        if self.refusing:
            report("refused", conn=conn)
            writer.close()
            return
        connection = Connection(self, conn, reader, writer)
        connection.echo = self.echo
        self.connections[conn] = connection
        report("connected", conn=conn)
        connection.task = asyncio.current_task()
        await connection.run()

    def forget(self, connection):
        self.connections.pop(connection.conn, None)

    def on_frame(self, connection, type_, arg, frame):
        body = frame[HEADER:]
        if not self.quiet:
            report("frame", conn=connection.conn, type=type_, arg=arg, length=len(body), body=body.hex())
        if type_ == 2:
            opening = parse_opening(body)
            if opening is not None and opening[1] in self.refused_users:
                report("refused", conn=connection.conn)
                connection.writer.close()
            elif opening is not None:
                connection.room, connection.user = opening
                report("registered", conn=connection.conn, room=connection.room, user=connection.user)
        elif type_ in KEPT:
            self.kept.append((connection.conn, type_, arg, body))
            report("kept", conn=connection.conn, type=type_)
        elif type_ in RELAYED and connection.room is not None:
            targets = [c for c in self.connections.values()
                       if c.room == connection.room and (c is not connection or connection.echo)]
            copies = 2 if type_ == 24 and arg in self.duplicate else 1
            for target in targets:
                for _ in range(copies):
                    target.send(frame)
            if not self.quiet:
                report("relayed", conn=connection.conn, type=type_, to=[t.conn for t in targets])

    def command(self, line):
        words = line.split()
        if not words:
            return
        name, args = words[0], words[1:]
        try:
            if name == "ping":
                report("pong", token=args[0] if args else "")
            elif name == "inject":
                self.connection(args[0]).send(bytes.fromhex("".join(args[1:])))
            elif name == "repeat":
                data = bytes.fromhex("".join(args[2:]))
                connection = self.connection(args[0])
                for _ in range(int(args[1])):
                    connection.send(data)
            elif name == "slow":
                c = self.connection(args[0])
                c.slow_bytes = max(0, int(args[1]))
                c.slow_delay = int(args[2]) / 1000.0 if len(args) > 2 else 0.0
            elif name == "pause":
                self.connection(args[0]).running.clear()
            elif name == "resume":
                self.connection(args[0]).running.set()
            elif name == "hold":
                self.connection(args[0]).hold(int(args[1]) / 1000.0)
            elif name == "refuse" and len(args) > 1:
                (self.refused_users.add if args[0] == "on" else self.refused_users.discard)(args[1])
            elif name == "refuse":
                self.refusing = args[0] == "on"
            elif name == "drop":
                targets = list(self.connections.values()) if args[0] == "all" else [self.connection(args[0])]
                for c in targets:
                    c.task.cancel()
            elif name == "duplicate":
                self.duplicate = set() if args[0] == "off" else parse_kinds(args[0])
            elif name == "echo":
                self.connection(args[0]).echo = args[1] == "on"
            elif name == "quit":
                return "quit"
            else:
                raise ValueError(name)
        except (IndexError, KeyError, ValueError):
            report("error", command=line)
        return None

    def connection(self, word):
        return self.connections[int(word)]


async def main():
    options = argparse.ArgumentParser()
    options.add_argument("--port", type=int, default=0)
    options.add_argument("--echo", action="store_true")
    options.add_argument("--quiet", action="store_true")
    options.add_argument("--duplicate", type=parse_kinds, default=set())
    args = options.parse_args()
    server = Server(echo=args.echo, quiet=args.quiet, duplicate=args.duplicate)
    if args.port:
        listener = await asyncio.start_server(server.accept, "127.0.0.1", args.port, limit=64 * 1024)
        sys.stdout.write("%d\n" % args.port)
        sys.stdout.flush()
    else:
        listener = await listen(server.accept)
    await read_commands(server.command)
    listener.close()
    for c in list(server.connections.values()):
        c.task.cancel()
    await asyncio.sleep(0)


if __name__ == "__main__":
    asyncio.run(main())
