#!/usr/bin/env python3
"""The transfer benchmark's video server: one file over plain HTTP/1.1 on
127.0.0.1, with Range (206 and Content-Range), kept-alive connections and,
with --rate, a cap on each connection's bytes per second.

    stream_server.py --file F [--rate BYTES_PER_SECOND] --port-file P

Every path serves the same file. Uncapped it sends with sendfile, so the
client's side, not this server, sets the pace on loopback; capped, it paces
each connection over every request it carries. The port goes into P once it
listens; it serves until SIGTERM or SIGINT.
"""

import argparse
import os
import signal
import socket
import socketserver
import sys
import time

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests")
sys.path[:0] = [TESTS, os.path.join(TESTS, "fake_site")]
import video_server  # noqa: E402

SLICE = 64 * 1024


def read_head(sock, ahead):
    """(head bytes, bytes read past it) of the next request; None at the end."""
    while b"\r\n\r\n" not in ahead:
        data = sock.recv(65536)
        if not data:
            return None
        ahead += data
        if len(ahead) > 65536:
            return None
    head, _, rest = ahead.partition(b"\r\n\r\n")
    return head, rest


def wanted_range(head, size):
    """(first, length, status) the request asks for, by the fake site's reading
    of a Range header; None when it cannot be served."""
    header = None
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"range":
            header = value.decode("latin-1")
    wanted = video_server.parse_range(header, size)
    if wanted is None:
        return 0, size, 200
    if wanted == video_server.BAD_RANGE:
        return None
    first, last = wanted
    return first, last - first + 1, 206


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(60)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        ahead, paced = b"", Pacer(self.server.rate)
        with open(self.server.path, "rb") as source:
            size = os.fstat(source.fileno()).st_size
            while True:
                request = read_head(sock, ahead)
                if request is None:
                    return
                head, ahead = request
                method = head.split(b" ", 1)[0]
                wanted = wanted_range(head, size)
                if wanted is None:
                    sock.sendall(b"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%d\r\n"
                                 b"Content-Length: 0\r\n\r\n" % size)
                    continue
                first, length, status = wanted
                lines = ["HTTP/1.1 %d %s" % (status, "Partial Content" if status == 206 else "OK"),
                         "Content-Type: video/mp4", "Accept-Ranges: bytes", "Content-Length: %d" % length]
                if status == 206:
                    lines.append("Content-Range: bytes %d-%d/%d" % (first, first + length - 1, size))
                sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("ascii"))
                if method != b"HEAD":
                    paced.begin()
                    self.send_body(sock, source, first, length, paced)

    def send_body(self, sock, source, offset, length, paced):
        end = offset + length
        while offset < end:
            count = min(end - offset, SLICE if paced.rate else end - offset)
            sent = sock.sendfile(source, offset, count)  # os.sendfile, waiting as the time-out allows
            if sent == 0:
                raise OSError("connection closed")
            offset += sent
            paced.sent(sent)


class Pacer:
    """Holds one connection to `rate` bytes a second. A connection carries
    one reply at a time, so pacing each reply from its start caps the
    connection without crediting it for the pauses between requests."""

    def __init__(self, rate):
        self.rate, self.total, self.started = rate, 0, time.monotonic()

    def begin(self):
        self.total, self.started = 0, time.monotonic()

    def sent(self, count):
        if not self.rate:
            return
        self.total += count
        ahead = self.total / self.rate - (time.monotonic() - self.started)
        if ahead > 0:
            time.sleep(ahead)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # A client ending (its process exits with connections open) is no fault of the server's.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--file", required=True)
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.path, server.rate = args.file, args.rate
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(args.port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(args.port_file + ".tmp", args.port_file)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass


if __name__ == "__main__":
    main()
