"""Fake CM servers for the end-to-end tests: listeners on the catalogue's CM
addresses, which scripts/hermetic puts on the loopback interface of the tests'
private network namespace, so the real window's probes reach them. Each greets
whoever connects the way a CM does (a frame of a 4-byte little-endian body length,
"VT01" and the body), after an optional delay, or behaves in one of the hostile
ways below.

    greeters = Greeters()
    greeters.start(endpoints, delay=0.3)          # [(address, port), ...]
    greeters.start(others, behaviour="flood")
    greeters.accepted(endpoints)                  # connections accepted so far
    greeters.stop(endpoints)                      # or stop() for all of them
"""
import socket
import struct
import threading
import time

BODY = b"\x17" * 44


def frame(body=BODY):
    return struct.pack("<I", len(body)) + b"VT01" + body


CHUNK = b"\x5a" * (64 * 1024)
FLOOD_CHUNKS = 320  # 20 MiB

# What a server does with each connection it accepts.
BEHAVIOURS = (
    "greet",    # the greeting after the delay, then hold the connection until the peer closes
    "trickle",  # the greeting a byte every 40 ms (after the delay)
    "flood",    # the greeting, then 20 MiB as fast as the peer takes it
    "huge",     # a header announcing a 4 GiB body, then 20 MiB
    "http",     # an HTTP answer
    "reset",    # reset the connection at once
    "silent",   # accept and never send or read anything
)


class _Server:
    def __init__(self, endpoint, behaviour, delay, greeting):
        self.endpoint = endpoint
        self.behaviour = behaviour
        self.delay = delay
        self.greeting = greeting
        self.accepted = 0
        self.stopping = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            self.listener.bind(endpoint)
        except OSError as e:
            self.listener.close()
            raise OSError("cannot listen on %s:%d (%s): run the tests under scripts/hermetic, "
                          "which puts the catalogue's addresses on loopback" % (*endpoint, e))
        self.listener.listen(16)
        self.listener.settimeout(0.05)
        self.threads = [threading.Thread(target=self._accept, daemon=True)]
        self.threads[0].start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.accepted += 1
            thread = threading.Thread(target=self._serve, args=(connection,), daemon=True)
            self.threads.append(thread)
            thread.start()

    def _sleep_until(self, when):
        while not self.stopping.is_set():
            left = when - time.monotonic()
            if left <= 0:
                return True
            time.sleep(min(left, 0.02))
        return False

    def _serve(self, connection):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            if self.behaviour == "reset":
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
                return
            start = time.monotonic() + self.delay
            if not self._sleep_until(start):
                return
            if self.behaviour in ("greet", "flood"):
                connection.sendall(self.greeting)
            elif self.behaviour == "trickle":
                # On a fixed schedule, so a busy machine delays a byte, not all after it.
                for i, byte in enumerate(self.greeting):
                    if not self._sleep_until(start + 0.04 * i):
                        return
                    connection.sendall(bytes([byte]))
            elif self.behaviour == "huge":
                connection.sendall(struct.pack("<I", 0xFFFFFFFF) + b"VT01")
            elif self.behaviour == "http":
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
            if self.behaviour in ("flood", "huge"):
                connection.settimeout(0.1)
                sent = 0
                while sent < FLOOD_CHUNKS and not self.stopping.is_set():
                    try:
                        connection.sendall(CHUNK)
                        sent += 1
                    except socket.timeout:
                        continue
            # Hold the connection until the peer closes it or the servers stop;
            # a silent server never reads.
            connection.settimeout(0.05)
            while not self.stopping.is_set():
                if self.behaviour == "silent":
                    time.sleep(0.05)
                    continue
                try:
                    if not connection.recv(4096):
                        return
                except socket.timeout:
                    continue
        except OSError:
            return  # reset or closed by the peer
        finally:
            connection.close()

    def stop(self):
        self.stopping.set()
        self.listener.close()
        for thread in self.threads:
            thread.join(5)


class Greeters:
    """The running fake CMs, one per endpoint."""

    def __init__(self):
        self._servers = {}

    def start(self, endpoints, behaviour="greet", delay=0.0, greeting=None):
        if behaviour not in BEHAVIOURS:
            raise ValueError("unknown behaviour " + behaviour)
        for endpoint in endpoints:
            self.stop([endpoint])
            self._servers[endpoint] = _Server(tuple(endpoint), behaviour, delay,
                                              greeting or frame())

    def accepted(self, endpoints):
        return sum(self._servers[e].accepted for e in endpoints if e in self._servers)

    def stop(self, endpoints=None):
        for endpoint in list(self._servers if endpoints is None else endpoints):
            server = self._servers.pop(endpoint, None)
            if server:
                server.stop()
