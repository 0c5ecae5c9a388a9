"""One HTTP exchange of the fake site: the request as the site sees it (which
host it was for, over which scheme) and the reply, written with the transfer
faults a video server may script (drop, stall, speed cap)."""

import json
import time
import urllib.parse

import http_server

CHUNK = 64 * 1024


class Request:
    def __init__(self, raw, listener, scheme, host, port, path_and_query):
        self.listener, self.scheme, self.host, self.port = listener, scheme, host, port
        self.method, self.target = raw["method"], raw["target"]
        self.head, self.body = raw["head"], raw["body"]
        self.headers = http_server.header_lines(raw["head"])
        self.path, _, self.query_string = path_and_query.partition("?")
        self.query = dict(urllib.parse.parse_qsl(self.query_string, keep_blank_values=True))
        self.version = raw["head"].split(b"\r\n", 1)[0].rsplit(b" ", 1)[-1].decode("latin-1")

    def header(self, name):
        """The value of the first header line called `name`, else None."""
        name = name.lower()
        return next((v for n, v in self.headers if n.lower() == name), None)

    def cookies(self):
        jar = {}
        for name, value in self.headers:
            if name.lower() == "cookie":
                for pair in value.split(";"):
                    key, _, val = pair.strip().partition("=")
                    if key:
                        jar[key] = val
        return jar

    @property
    def authority(self):
        """host, or host:port when the port is not the scheme's own."""
        default = 443 if self.scheme == "https" else 80
        return self.host if self.port in (None, default) else "%s:%d" % (self.host, self.port)

    def keep_alive(self):
        connection = (self.header("Connection") or "").lower()
        return connection != "close" and (self.version == "HTTP/1.1" or connection == "keep-alive")

    def record_entry(self):
        return {"listener": self.listener, "scheme": self.scheme, "host": self.host,
                "port": self.port, "method": self.method, "target": self.target,
                "path": self.path, "query": self.query, "headers": [list(h) for h in self.headers],
                "body": self.body.decode("latin-1"), "status": None}


class Reply:
    """A status, header lines and a body: bytes, or a byte range of a file.

    drop_after ends the connection after that many body bytes; stall waits
    (after, seconds) once; rate caps the body's bytes per second."""

    def __init__(self, status=200, headers=(), body=b"", content_type=None):
        self.status = status
        self.headers = list(headers)
        if content_type:
            self.headers.append(("Content-Type", content_type))
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.file = None  # (path, offset, length)
        self.drop_after = self.stall = self.rate = None
        self.api_code = None
        self.on_done = []

    def body_length(self):
        return self.file[2] if self.file else len(self.body)

    def write(self, sock, request, site):
        """Sends the reply; False when the connection must end afterwards."""
        keep = request.keep_alive() and self.drop_after is None
        headers = self.headers + [("Content-Length", str(self.body_length())),
                                  ("Connection", "keep-alive" if keep else "close")]
        head, _ = http_server.build_reply(self.status, headers=headers)
        sock.sendall(head)
        if request.method != "HEAD":
            self._send_body(sock, site)
        return keep

    def _send_body(self, sock, site):
        limit = self.body_length() if self.drop_after is None else min(self.drop_after, self.body_length())
        stall_at, stall_for = self.stall if self.stall else (None, 0)
        sent, started = 0, time.monotonic()
        for piece in self._pieces(limit, stall_at):
            if sent == stall_at:
                site.sleep(stall_for)
                stall_at = None
            sock.sendall(piece)
            sent += len(piece)
            if self.rate:
                ahead = sent / self.rate - (time.monotonic() - started)
                if ahead > 0:
                    site.sleep(ahead)
        if sent == stall_at:
            site.sleep(stall_for)

    def _pieces(self, limit, stall_at):
        """The body in chunks, cut at `stall_at` and small enough for `rate`."""
        size = CHUNK if not self.rate else max(1024, min(CHUNK, self.rate // 20))
        if self.file:
            path, offset, _ = self.file
            source = open(path, "rb")
            source.seek(offset)
            read = source.read
        else:
            view = memoryview(self.body)
            source, position = None, [0]

            def read(n):
                piece = view[position[0]:position[0] + n]
                position[0] += len(piece)
                return piece
        try:
            done = 0
            while done < limit:
                n = min(size, limit - done)
                if stall_at is not None and done < stall_at:
                    n = min(n, stall_at - done)
                piece = read(n)
                if not piece:
                    break
                done += len(piece)
                yield piece
        finally:
            if source:
                source.close()


def go_json(value):
    """JSON as the site's servers write it: UTF-8, and &, <, > escaped."""
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return text.replace("&", "\\u0026").replace("<", "\\u003c").replace(">", "\\u003e")


def json_reply(value, status=200, headers=()):
    return Reply(status, headers, go_json(value), "application/json; charset=utf-8")


def text_reply(status, text, content_type="text/plain; charset=utf-8"):
    return Reply(status, body=text, content_type=content_type)
