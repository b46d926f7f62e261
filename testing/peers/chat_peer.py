#!/usr/bin/python3
"""A member of a collaboration chat room, written from the chat-room protocol alone: the
peer of a room's chat transport in tests, with nothing of the client's code.

  python3 chat_peer.py PORT DOMAIN ROOM USER [--rejoin] [--quiet] [--log FILE]

Connects to the XMPP server on 127.0.0.1:PORT, logs in to DOMAIN anonymously (SASL
ANONYMOUS, no TLS), binds a resource and joins the chat room ROOM@conference.DOMAIN under
the user part of the address the server bound (its nickname), asking for no history. USER is
the peer's own user name: it goes into the member record of every packet it sends.

  --rejoin  when the server closes the stream (or goes away), the peer logs in again, every
            half second until the server answers, and joins the room again under its new
            nickname, keeping its map: a member whose chat server was restarted. Meanwhile
            its own edits are applied here and their packets dropped, as the room's chat
            transport drops a packet while it is not in the room.
  --quiet   no edit event per received edit (a long run's output stays small).
  --log FILE  a line per edit applied, own or received, and per join and leave, appended to
            FILE: "MS got|own USER TICK A,B,C,D TEXT", "MS joined NICK", "MS left REASON"
            (MS: the peer's monotonic clock in milliseconds, as the ticks).

Packets (12-byte little-endian header: type, argument, body length; then the body) travel
as Base64 text in group-chat messages of at most 512 characters after the header
"{counter}[index_count]"; the counter counts the peer's packets from 1. Received chunks are
gathered per sender and counter, placed by index; a body without a chunk header is one whole
packet. The room's reflection of the peer's own messages is left aside (its records name the
peer's own user).

Edits (type 24, argument the edit kind) open with kind 0 (member record, then 1, the tick
count in milliseconds, 0), carry the item's data with kind 3 (member record whose value is the
property and whose payload length is the data's, then the data) and close with kind 1 (member
record alone). A member record is 804 bytes: the room name (narrow, 260 bytes), the user name
(UTF-16LE, 260 units), the value, the payload length and the item selector (four int32). The
data of a topic's text (property 0) is a 16-bit value type 1 and the text in UTF-16LE. A
received edit is applied when its kind 1 arrives, in the order the room relays the ends.

The first line printed is the local port of the peer's XMPP connection, once it is in the
room. Every further line is a JSON event:
  joined {nick, jid}        edit {user, selector, text}     map {topics: {"a,b,c,d": text}}
  pong {token}              error {text}                    left {reason} (--rejoin only)
  stats {sent, dropped, received, repeated, rejoins}
Commands, one a line on standard input:
  edit A B C D TEXT         one edit of the item (A, B, C, D: its selector) to TEXT (applied here at once)
  burst A B C D PREFIX N    N edits of the item, "PREFIX-0" to "PREFIX-(N-1)"
  record USER               the user name written into the following records
  print                     the map: the text of every item edited so far
  stats                     its counts: own edits sent and dropped (not in the room), edits
                            received and applied, of those the ones applied before (same
                            user, begin tick, item and text: a second copy), and rejoins
  leave                     leaves the room (the connection stays)
  ping TOKEN                answers pong once every earlier command has been carried out
  quit                      ends the peer (so does the end of standard input)
"""
import base64
import json
import re
import select
import socket
import struct
import sys
import time
import xml.etree.ElementTree as ET

STREAM = "http://etherx.jabber.org/streams"
CLIENT = "jabber:client"
SASL = "urn:ietf:params:xml:ns:xmpp-sasl"
BIND = "urn:ietf:params:xml:ns:xmpp-bind"
SESSION = "urn:ietf:params:xml:ns:xmpp-session"
MUC = "http://jabber.org/protocol/muc"
DELAY = "urn:xmpp:delay"

CHUNK = 512
EDIT = 24
ROOM_FIELD = 260
USER_UNITS = 260
TEXT_PROPERTY = 0
TEXT_TYPE = 1
CHUNK_HEAD = re.compile(r"^\{(\d+)\}\[(\d+)_(\d+)\]")


def report(event, **fields):
    sys.stdout.write(json.dumps({"event": event, **fields}) + "\n")
    sys.stdout.flush()


def member_record(room, user, value, length, selector):
    name = room.encode("latin-1")[:ROOM_FIELD - 1]
    units = user.encode("utf-16-le")[:2 * (USER_UNITS - 1)]
    return (name.ljust(ROOM_FIELD, b"\0") + units.ljust(2 * USER_UNITS, b"\0") +
            struct.pack("<ii4i", value, length, *selector))


def packet(kind, body):
    return struct.pack("<iii", EDIT, kind, len(body)) + body


def read_record(body):
    """(user, value, payload length, selector) of a member record, or None."""
    if len(body) < 804:
        return None
    units = body[ROOM_FIELD:ROOM_FIELD + 2 * USER_UNITS]
    end = 0
    while end + 1 < len(units) and (units[end] or units[end + 1]):
        end += 2
    user = units[:end].decode("utf-16-le", errors="replace")
    value, length = struct.unpack_from("<ii", body, 780)
    selector = struct.unpack_from("<4i", body, 788)
    return user, value, length, selector


class Stream:
    """One XMPP client stream over a socket, read element by element."""

    def __init__(self, port, domain):
        self.domain = domain
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.open()

    def open(self):
        self.parser = ET.XMLPullParser(events=("start", "end"))
        self.depth = 0
        self.ready = []
        self.send("<?xml version='1.0'?><stream:stream to='%s' xmlns='%s' xmlns:stream='%s' version='1.0'>" %
                  (self.domain, CLIENT, STREAM))

    def send(self, text):
        self.sock.sendall(text.encode("utf-8"))

    def pump(self, timeout):
        """Reads what arrives within timeout; complete top-level elements go to self.ready."""
        readable, _, _ = select.select([self.sock], [], [], timeout)
        if not readable:
            return
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionError("the server closed the stream")
        self.parser.feed(data)
        for event, element in self.parser.read_events():
            if event == "start":
                self.depth += 1
                if self.depth == 1:
                    self.root = element
            else:
                self.depth -= 1
                if self.depth == 1:
                    # Taken off the stream's root, which would otherwise keep every stanza.
                    self.root.remove(element)
                    self.ready.append(element)

    def next(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.ready:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("nothing from the server")
            self.pump(left)
        return self.ready.pop(0)

    def wait_for(self, tag, timeout=10.0):
        while True:
            element = self.next(timeout)
            if element.tag == tag:
                return element


def tag(ns, name):
    return "{%s}%s" % (ns, name)


class Peer:
    def __init__(self, port, domain, room, user, rejoin=False, quiet=False, log=None):
        self.port = port
        self.domain = domain
        self.room = room
        self.user = user
        self.rejoin = rejoin
        self.quiet = quiet
        self.log_file = open(log, "a", buffering=1) if log else None
        self.address = "%s@conference.%s" % (room.lower(), domain)
        self.stream = None
        self.counter = 0
        self.chunks = {}     # (sender, counter) -> {index: text}
        self.open_edits = {}  # (user, selector) -> (begin tick, [data pieces])
        self.topics = {}     # selector -> text
        self.applied = set()  # (user, begin tick, selector, text) of every edit applied
        self.counts = {"sent": 0, "dropped": 0, "received": 0, "repeated": 0, "rejoins": 0}
        self.next_attempt = 0.0
        self.connect()
        sys.stdout.write("%d\n" % self.stream.sock.getsockname()[1])
        sys.stdout.flush()
        report("joined", nick=self.nick, jid=self.jid)
        self.log("joined", self.nick)

    def log(self, *words):
        if self.log_file is not None:
            self.log_file.write("%d %s\n" % (int(time.monotonic() * 1000), " ".join(str(w) for w in words)))

    def connect(self):
        self.stream = Stream(self.port, self.domain)
        # What a closed stream left half gathered never completes.
        self.chunks = {}
        self.open_edits = {}
        try:
            self.login()
        except BaseException:
            self.drop_stream()
            raise

    def login(self):
        s = self.stream
        features = s.wait_for(tag(STREAM, "features"))
        mechanisms = [m.text for m in features.iter(tag(SASL, "mechanism"))]
        if "ANONYMOUS" not in mechanisms:
            raise ConnectionError("no anonymous login offered")
        s.send("<auth xmlns='%s' mechanism='ANONYMOUS'/>" % SASL)
        answer = s.next()
        if answer.tag != tag(SASL, "success"):
            raise ConnectionError("anonymous login refused")
        s.open()
        features = s.wait_for(tag(STREAM, "features"))
        s.send("<iq type='set' id='bind'><bind xmlns='%s'><resource>peer</resource></bind></iq>" % BIND)
        bound = s.wait_for(tag(CLIENT, "iq"))
        jid = bound.find(".//" + tag(BIND, "jid"))
        if jid is None:
            raise ConnectionError("no address bound")
        self.jid = jid.text
        if features.find(tag(SESSION, "session")) is not None:
            s.send("<iq type='set' id='session'><session xmlns='%s'/></iq>" % SESSION)
            s.wait_for(tag(CLIENT, "iq"))
        # The nickname: the user part of the address the server bound.
        self.nick = self.jid.split("@", 1)[0]
        s.send("<presence to='%s/%s'><x xmlns='%s'><history maxstanzas='0'/></x></presence>" %
               (self.address, self.nick, MUC))
        while True:
            presence = s.wait_for(tag(CLIENT, "presence"))
            if presence.get("from") == "%s/%s" % (self.address, self.nick):
                if presence.get("type") == "error":
                    raise ConnectionError("the room refused the nickname")
                break

    def drop_stream(self):
        if self.stream is not None:
            self.stream.sock.close()
            self.stream = None

    def lost(self, error):
        """The stream broke: the end of the peer, or, with --rejoin, of this stay in the room."""
        if not self.rejoin:
            raise error
        self.drop_stream()
        reason = str(error) or type(error).__name__
        report("left", reason=reason)
        self.log("left", reason)
        self.next_attempt = time.monotonic() + 0.5

    def try_rejoin(self):
        if self.stream is not None or not self.rejoin or time.monotonic() < self.next_attempt:
            return
        try:
            self.connect()
        except (OSError, ET.ParseError):
            self.next_attempt = time.monotonic() + 0.5
            return
        self.counts["rejoins"] += 1
        report("joined", nick=self.nick, jid=self.jid)
        self.log("joined", self.nick)

    # Sending.
    def send_packet(self, data):
        """Whether the packet went; one that finds the peer out of the room is dropped (the
        counter still counts it)."""
        self.counter += 1
        if self.stream is None:
            return False
        text = base64.b64encode(data).decode("ascii")
        count = (len(text) + CHUNK - 1) // CHUNK
        try:
            for index in range(1, count + 1):
                body = "{%d}[%d_%d]%s" % (self.counter, index, count, text[(index - 1) * CHUNK:index * CHUNK])
                self.stream.send("<message to='%s' type='groupchat'><body>%s</body></message>" %
                                 (self.address, body))
        except OSError as error:
            self.lost(error)
            return False
        return True

    def edit(self, selector, text):
        data = struct.pack("<H", TEXT_TYPE) + text.encode("utf-16-le")
        tick = int(time.monotonic() * 1000) & 0x7FFFFFFF
        went = self.send_packet(packet(0, member_record(self.room, self.user, 0, 12, selector) +
                                       struct.pack("<3i", 1, tick, 0)))
        went = self.send_packet(packet(3, member_record(self.room, self.user, TEXT_PROPERTY, len(data), selector) +
                                       data)) and went
        went = self.send_packet(packet(1, member_record(self.room, self.user, 0, 0, selector))) and went
        self.counts["sent" if went else "dropped"] += 1
        self.topics[selector] = text
        self.log("own" if went else "own-dropped", self.user, tick, ",".join(str(v) for v in selector), text)

    # Receiving.
    def on_message(self, message):
        if message.get("type") != "groupchat":
            return
        if message.find(tag(DELAY, "delay")) is not None:
            return
        sender = message.get("from", "").partition("/")[2]
        body = message.find(tag(CLIENT, "body"))
        if body is None or body.text is None or sender == self.nick:
            return
        head = CHUNK_HEAD.match(body.text)
        if not head:
            self.on_packet(body.text)
            return
        counter, index, count = (int(g) for g in head.groups())
        pieces = self.chunks.setdefault((sender, counter), {})
        pieces[index] = body.text[head.end():]
        if len(pieces) == count and all(i in pieces for i in range(1, count + 1)):
            del self.chunks[(sender, counter)]
            self.on_packet("".join(pieces[i] for i in range(1, count + 1)))

    def on_packet(self, text):
        try:
            data = base64.b64decode(text, validate=True)
        except ValueError:
            return
        if len(data) < 12:
            return
        type_, kind, length = struct.unpack_from("<iii", data)
        body = data[12:]
        if type_ != EDIT or length != len(body):
            return
        record = read_record(body)
        if record is None:
            return
        user, value, payload, selector = record
        if user == self.user:
            return
        key = (user, selector)
        if kind == 0:
            tick = struct.unpack_from("<i", body, 808)[0] if len(body) >= 812 else None
            self.open_edits[key] = (tick, [])
        elif kind == 3 and key in self.open_edits and value == TEXT_PROPERTY:
            self.open_edits[key][1].append(body[804:804 + payload])
        elif kind == 1 and key in self.open_edits:
            tick, pieces = self.open_edits.pop(key)
            for piece in pieces:
                if len(piece) >= 2 and struct.unpack_from("<H", piece)[0] == TEXT_TYPE:
                    self.apply(user, tick, selector, piece[2:].decode("utf-16-le", errors="replace"))

    def apply(self, user, tick, selector, text):
        self.topics[selector] = text
        self.counts["received"] += 1
        seen = (user, tick, selector, text)
        if seen in self.applied:
            self.counts["repeated"] += 1
        self.applied.add(seen)
        self.log("got", user, tick, ",".join(str(v) for v in selector), text)
        if not self.quiet:
            report("edit", user=user, selector=list(selector), text=text)

    def pump(self, timeout):
        if self.stream is None:
            return
        try:
            self.stream.pump(timeout)
        except (OSError, ET.ParseError) as error:
            self.lost(error)
            return
        while self.stream is not None and self.stream.ready:
            element = self.stream.ready.pop(0)
            if element.tag == tag(CLIENT, "message"):
                self.on_message(element)

    def command(self, line):
        words = line.split()
        if not words:
            return True
        if words[0] == "quit":
            return False
        if words[0] == "edit" and len(words) >= 5:
            self.edit(tuple(int(w) for w in words[1:5]), line.split(None, 5)[5] if len(words) > 5 else "")
        elif words[0] == "burst" and len(words) == 7:
            selector = tuple(int(w) for w in words[1:5])
            for i in range(int(words[6])):
                self.edit(selector, "%s-%d" % (words[5], i))
                self.pump(0)
        elif words[0] == "record" and len(words) == 2:
            self.user = words[1]
        elif words[0] == "print":
            report("map", topics={",".join(str(v) for v in s): t for s, t in self.topics.items()})
        elif words[0] == "stats":
            report("stats", **self.counts)
        elif words[0] == "leave":
            if self.stream is not None:
                self.stream.send("<presence to='%s/%s' type='unavailable'/>" % (self.address, self.nick))
        elif words[0] == "ping":
            report("pong", token=words[1] if len(words) > 1 else "")
        else:
            report("error", text=line)
        return True


def main():
    port, domain, room, user = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    options = sys.argv[5:]
    log = options[options.index("--log") + 1] if "--log" in options[:-1] else None
    peer = Peer(port, domain, room, user, rejoin="--rejoin" in options, quiet="--quiet" in options, log=log)
    pending = b""
    while True:
        peer.try_rejoin()
        sources = [sys.stdin.fileno()] + ([peer.stream.sock] if peer.stream is not None else [])
        readable, _, _ = select.select(sources, [], [], 1.0 if peer.stream is not None else 0.5)
        if peer.stream is not None and peer.stream.sock in readable:
            peer.pump(0)
        if sys.stdin.fileno() in readable:
            data = sys.stdin.buffer.raw.read(65536) if hasattr(sys.stdin.buffer, "raw") else b""
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not peer.command(line.decode("utf-8", errors="replace").strip()):
                    return


if __name__ == "__main__":
    main()
