"""The fake site's listeners: the proxy front (absolute-form HTTP, CONNECT with
TLS terminated here, direct TLS, plain origin-form requests), the cover
service and the control interface. Connections are kept alive as a browser's
would be; every request except control requests is recorded."""

import functools
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import traceback

import api
import control
import http_server
import video_server
from exchange import Request, text_reply

HERE = os.path.dirname(os.path.abspath(__file__))
CERTS = os.path.join(HERE, "..", "certs")
IDLE_SECONDS = 60
TLS_HANDSHAKE = 0x16

PLAYED = {"api.bilibili.com": "api", "passport.bilibili.com": "api", "www.bilibili.com": "page",
          "bilibili.com": "page", "m.bilibili.com": "page", "b23.tv": "short_link"}
PLAYED_DOMAINS = {".bilivideo.com": "video", ".bilivideo.cn": "video", ".szbdyd.com": "video",
                  ".hdslb.com": "picture"}
LOCAL_NAMES = ("127.0.0.1", "localhost")


def host_role(host):
    """What the fake answers as for `host`, or None for a host it does not play."""
    host = host.lower()
    if host in PLAYED:
        return PLAYED[host]
    return next((role for domain, role in PLAYED_DOMAINS.items() if host.endswith(domain)), None)


@functools.lru_cache(maxsize=None)
def site_tls_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(CERTS, "site.pem"), os.path.join(CERTS, "site.key"))
    context.set_alpn_protocols(["http/1.1"])
    return context


def split_authority(text, default_port):
    host, colon, port = text.rpartition(":")
    if not colon or not port.isdigit():
        return text.lower(), default_port
    return host.lower(), int(port)


def split_absolute_url(target):
    """(host, port, path) of an absolute http:// or https:// target, else None."""
    scheme, sep, rest = target.partition("://")
    if not sep or scheme.lower() not in ("http", "https"):
        return None
    authority, slash, path = rest.partition("/")
    host, port = split_authority(authority, 443 if scheme.lower() == "https" else 80)
    return host, port, slash + path if slash else "/"


class Connection:
    """A client's connection (plain or TLS) and the bytes read ahead on it."""

    def __init__(self, sock):
        self.sock, self.ahead = sock, b""

    def read(self):
        raw = http_server.read_request(self.sock, self.ahead)
        if raw is not None:
            self.ahead = raw["rest"]
        return raw

    def send_head(self, status, text="", reason=None):
        head, body = http_server.build_reply(status, reason, body=text.encode())
        self.sock.sendall(head + body)


class Listener(http_server.Listener):
    """A listener of the site on 127.0.0.1 that can end its open connections."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.open_sockets = set()
        self.open_lock = threading.Lock()

    def end_connections(self):
        with self.open_lock:
            for sock in list(self.open_sockets):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


class SiteHandler(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.settimeout(IDLE_SECONDS)
        # A reply's head and body go out as separate writes (TLS records); with
        # Nagle's algorithm the body would wait for the client's delayed ACK of
        # the head, 40 ms on every request.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sockets = [self.request]
        self._track(self.request)
        try:
            self.serve(Connection(self.request))
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            # The TLS sockets took over the plain one; socketserver closes only that.
            for sock in self.sockets:
                self._track(sock, add=False)
            for sock in self.sockets[1:]:
                sock.close()

    def _track(self, sock, add=True):
        with self.server.open_lock:
            (self.server.open_sockets.add if add else self.server.open_sockets.discard)(sock)

    def start_tls(self, connection):
        tls = site_tls_context().wrap_socket(connection.sock, server_side=True)
        self.sockets.append(tls)
        self._track(tls)
        return Connection(tls)

    @property
    def site(self):
        return self.server.state

    def exchange(self, connection, request, answer):
        """Records the request, sends `answer(request)`; False to end the connection."""
        entry = self.site.record(request.record_entry())
        try:
            reply = answer(request)
        except Exception:  # a fault of the fake itself: say so, loudly
            text = traceback.format_exc()
            sys.stderr.write("fake site: %s %s failed:\n%s" % (request.method, request.target, text))
            reply = text_reply(500, "fake site error:\n" + text)
        entry["status"], entry["code"] = reply.status, reply.api_code
        try:
            return reply.write(connection.sock, request, self.site)
        finally:
            for done in reply.on_done:
                done()


class ProxyHandler(SiteHandler):
    """The proxy front: every request names (or implies) the host it is for."""

    def serve(self, connection):
        tunnel, scheme = None, "http"
        if connection.sock.recv(1, socket.MSG_PEEK)[:1] == bytes([TLS_HANDSHAKE]):
            connection, scheme = self.start_tls(connection), "https"
        while True:
            raw = connection.read()
            if raw is None:
                return
            if raw["method"] == "CONNECT":
                tunnel = self.open_tunnel(connection, raw, tunnel)
                if tunnel is None:
                    return
                connection, scheme = self.start_tls(connection), "https"
                continue
            absolute = split_absolute_url(raw["target"])
            if absolute:
                # Wine's WinHTTP writes absolute targets inside a tunnel too, and
                # reuses one tunnel for other hosts: the target's host wins.
                host, port, path = absolute
            elif tunnel:
                (host, port), path = tunnel, raw["target"]
            else:
                (host, port), path = self.origin_host(raw), raw["target"]
            request = Request(raw, "proxy", scheme, host.lower(), port, path)
            if not self.exchange(connection, request, self.answer):
                return

    def open_tunnel(self, connection, raw, tunnel):
        """(host, port) of a CONNECT the fake plays, after its 200; else None."""
        host, port = split_authority(raw["target"], 443)
        request = Request(raw, "proxy", "http", host, port, "")
        entry = self.site.record(request.record_entry())
        refusal = None
        if tunnel is not None:
            refusal = "fake site: a CONNECT inside a tunnel\n"
        elif host_role(host) is None and host not in LOCAL_NAMES:
            refusal = "fake site: %s is not a host it plays (%s)\n" % (raw["target"], self.played_text())
        if refusal:
            entry["status"] = 502
            connection.send_head(502, refusal)
            return None
        entry["status"] = 200
        connection.sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        return host, port

    def origin_host(self, raw):
        """A plain request to the proxy port is for the host its Host header
        names when the fake plays it, else for api.bilibili.com."""
        host_line = next((v for n, v in http_server.header_lines(raw["head"]) if n.lower() == "host"), "")
        host, port = split_authority(host_line, self.server.server_address[1])
        if host_role(host) is None:
            return "api.bilibili.com", port
        return host, port

    def answer(self, request):
        role = "api" if request.host in LOCAL_NAMES else host_role(request.host)
        if request.path.startswith("/bfs/"):
            role = "picture"
        if role == "api":
            host = request.host if request.host in PLAYED else "api.bilibili.com"
            return api.answer_api(self.site, request, host)
        if role == "page":
            return api.answer_page(self.site, request)
        if role == "short_link":
            return api.answer_short_link(self.site, request)
        if role == "video":
            return video_server.answer_stream(self.site, request)
        if role == "picture":
            return video_server.answer_picture(self.site, request)
        return text_reply(502, "fake site: %s is not a host it plays (%s)\n"
                          % (request.host, self.played_text()))

    @staticmethod
    def played_text():
        return "it plays %s and *%s" % (", ".join(PLAYED), ", *".join(PLAYED_DOMAINS))


class CoverHandler(SiteHandler):
    """The cover-lookup service: GET /t.php?aid=<BV id> and the pictures."""

    def serve(self, connection):
        while True:
            raw = connection.read()
            if raw is None:
                return
            port = self.server.server_address[1]
            request = Request(raw, "cover", "http", "127.0.0.1", port, raw["target"])
            if not self.exchange(connection, request, self.answer):
                return

    def answer(self, request):
        if request.path.startswith("/bfs/"):
            return video_server.answer_picture(self.site, request)
        if request.path != "/t.php":
            return text_reply(404, "the cover service answers /t.php?aid=<BV id>\n")
        video = self.site.find_video(bvid=request.query.get("aid", ""))
        url = video.pic(self.site.setting("pic_origin")) if video else ""
        body = json.dumps({"url": url}, ensure_ascii=False, separators=(",", ":"))
        return text_reply(200, body, "application/json; charset=utf-8")


class ControlHandler(SiteHandler):
    """The control interface: one request per connection, never recorded."""

    def serve(self, connection):
        raw = connection.read()
        if raw is None:
            return
        status, content_type, body = control.handle(self.site, raw["method"], raw["target"], raw["body"])
        head, _ = http_server.build_reply(status, headers=[("Content-Type", content_type)], body=body)
        connection.sock.sendall(head + body)
