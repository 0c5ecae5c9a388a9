#!/usr/bin/env python3
"""Local HTTP/HTTPS test server: scripted replies, recorded requests, forward proxy.

Tests start it themselves, on 127.0.0.1 with free ports, and stop it afterwards.

Running
  python3 tests/http_server.py --exec -- COMMAND [ARGS...]
      Starts both listeners, runs COMMAND with the environment below added,
      stops the server when COMMAND ends and exits with COMMAND's exit code.
      This is how the Windows tests run under Wine: the environment reaches
      the Windows process, so the test only reads getenv().
        VANTREL_HTTP_PORT    port of the plain HTTP listener
        VANTREL_HTTPS_PORT   port of the HTTPS listener (certificate for
                             "localhost", signed by tests/certs/ca.der)
  python3 tests/http_server.py --port-file FILE
      Serves until SIGTERM or SIGINT; FILE gets the line "<http> <https>".
  --http-port N (before --exec)
      The plain HTTP listener takes port N instead of a free one, for a
      program that has its server's address built in (the end-to-end tests'
      build of the program). When N is taken the server says so and exits
      with status 3 without running COMMAND.
  From Python:
      with TestServer() as server:
          server.set_reply("/x", raw=b"HTTP/1.1 200 OK\\r\\n...")
          server.set_reply("/y", status=302, headers=[("Location", "/x")])
          ... server.http_port, server.https_port, server.requests() ...

Replies
  A reply is scripted per request target: first the exact target, query
  included ("/t.php?aid=1"), then the target without its query. An unscripted
  target gets 404. Scripted replies stay until replaced or reset.
  A raw reply is sent byte for byte. A built reply gets a status line, the
  given header lines in their order, then "Content-Length" (unless given) and
  "Connection: close"; its body is the given bytes, or `body_size` bytes of a
  fixed pattern (bytes 0..255 repeating), which is how big bodies are served.
  HEAD requests get the head only. The server closes every connection after
  its reply; request bodies are read by their Content-Length.

Recording
  Every request except control requests is recorded: the raw head, up to and
  including its empty line, and the body. Requests whose target is an
  absolute URL ("GET http://host:port/p HTTP/1.1") came through the proxy
  role: they are recorded as received, then forwarded to host:port in origin
  form with "Connection: close", and the origin's reply is relayed back
  unchanged. CONNECT host:port opens a tunnel (recorded, not forwarded).

Control interface (HTTP, either listener; never recorded)
  POST /_control/reply/<target>       body: raw reply bytes for <target>
  POST /_control/reply-json/<target>  body: JSON {"status": 200, "reason": "OK",
                                      "headers": [["Name", "value"], ...],
                                      "body": "latin-1 text", "body_size": n}
                                      (every key optional)
  POST /_control/reset                forget replies and recorded requests
  GET  /_control/count                number of recorded requests, decimal
  GET  /_control/request/<n>          raw bytes (head, then body) of request n,
                                      1-based; -1 is the last one
  GET  /_control/requests             all recorded requests as JSON (texts are
                                      latin-1 decoded)
  GET  /_control/ca                   the test CA certificate, DER
<target> is written without its leading "/": /_control/reply/a/b?c=1
scripts the target "/a/b?c=1".
"""

import argparse
import http
import json
import os
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
CERTS = os.path.join(HERE, "certs")
MAX_HEAD = 1 << 20
PATTERN = bytes(range(256))


def pattern_body(size):
    whole, rest = divmod(size, len(PATTERN))
    return PATTERN * whole + PATTERN[:rest]


def build_reply(status=200, reason=None, headers=(), body=b"", body_size=None):
    if body_size is not None:
        body = pattern_body(body_size)
    elif isinstance(body, str):
        body = body.encode("latin-1")
    if reason is None:
        try:
            reason = http.HTTPStatus(status).phrase
        except ValueError:
            reason = "Status"
    lines = ["HTTP/1.1 %d %s" % (status, reason)]
    lines += ["%s: %s" % (name, value) for name, value in headers]
    names = {name.lower() for name, _ in headers}
    if "content-length" not in names:
        lines.append("Content-Length: %d" % len(body))
    if "connection" not in names:
        lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"), body


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.replies = {}
        self.requests = []

    def reset(self):
        with self.lock:
            self.replies.clear()
            self.requests.clear()

    def reply_for(self, target):
        with self.lock:
            reply = self.replies.get(target)
            if reply is None:
                reply = self.replies.get(target.split("?", 1)[0])
        return reply


def read_request(sock, buffered=b""):
    """Reads one request head and its Content-Length body; None when the peer
    closed before a complete head arrived. "rest" holds the bytes that came
    after the body (the start of a next request on a kept-alive connection)."""
    data = buffered
    while b"\r\n\r\n" not in data:
        if len(data) > MAX_HEAD:
            return None
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    end = data.index(b"\r\n\r\n") + 4
    head, body = data[:end], data[end:]
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                length = 0
    while len(body) < length:
        chunk = sock.recv(min(65536, length - len(body)))
        if not chunk:
            break
        body += chunk
    request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
    parts = request_line.split(" ")
    method = parts[0] if parts else ""
    target = parts[1] if len(parts) > 1 else ""
    return {"method": method, "target": target, "head": head, "body": body[:length],
            "rest": body[length:]}


def header_lines(head):
    """[(name, value), ...] of a request or reply head, in their order."""
    pairs = []
    for line in head.split(b"\r\n")[1:]:
        name, colon, value = line.partition(b":")
        if colon:
            pairs.append((name.strip().decode("latin-1"), value.strip().decode("latin-1")))
    return pairs


def split_absolute(target):
    """("host", port, "/path") of an absolute http URL target, else None."""
    if not target.lower().startswith("http://"):
        return None
    rest = target[7:]
    slash = rest.find("/")
    authority, path = (rest, "/") if slash < 0 else (rest[:slash], rest[slash:])
    host, _, port = authority.rpartition(":")
    if not host or not port.isdigit():
        host, port = authority, "80"
    return host, int(port), path


def origin_target(target):
    """The path and query of an absolute https target, else the target itself.
    Inside a CONNECT tunnel Wine's WinHTTP sends "GET https://host:port/p HTTP/1.1"."""
    if not target.lower().startswith("https://"):
        return target
    slash = target.find("/", 8)
    return "/" if slash < 0 else target[slash:]


def pipe(source, sink):
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            sink.sendall(chunk)
    except OSError:
        pass
    finally:
        for s, how in ((sink, socket.SHUT_WR), (source, socket.SHUT_RD)):
            try:
                s.shutdown(how)
            except OSError:
                pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        try:
            if self.server.tls_context is not None:
                sock = self.server.tls_context.wrap_socket(sock, server_side=True)
            request = read_request(sock)
            if request is None:
                return
            if request["target"].startswith("/_control/"):
                self.control(sock, request)
                return
            request["listener"] = self.server.listener_name
            with self.server.state.lock:
                self.server.state.requests.append(request)
            if request["method"] == "CONNECT":
                self.tunnel(sock, request)
            elif split_absolute(request["target"]):
                self.forward(sock, request)
            else:
                self.answer(sock, request)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                sock.close()
            except OSError:
                pass

    def answer(self, sock, request):
        reply = self.server.state.reply_for(origin_target(request["target"]))
        if reply is None:
            head, body = build_reply(404, body="no reply scripted for %s\n" % request["target"])
        else:
            head, body = reply
        sock.sendall(head)
        if request["method"] != "HEAD" and body:
            sock.sendall(memoryview(body))

    def forward(self, sock, request):
        host, port, path = split_absolute(request["target"])
        lines = request["head"].split(b"\r\n")
        first = lines[0].split(b" ")
        first[1] = path.encode("latin-1")
        kept = [b" ".join(first)]
        for line in lines[1:]:
            name = line.partition(b":")[0].strip().lower()
            if line and name not in (b"connection", b"proxy-connection"):
                kept.append(line)
        kept.append(b"Connection: close")
        with socket.create_connection((host, port), timeout=30) as upstream:
            upstream.sendall(b"\r\n".join(kept) + b"\r\n\r\n" + request["body"])
            while True:
                chunk = upstream.recv(65536)
                if not chunk:
                    break
                sock.sendall(chunk)

    def tunnel(self, sock, request):
        host, _, port = request["target"].rpartition(":")
        try:
            upstream = socket.create_connection((host, int(port)), timeout=30)
        except (OSError, ValueError):
            sock.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        with upstream:
            upstream.settimeout(None)
            sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            back = threading.Thread(target=pipe, args=(upstream, sock), daemon=True)
            back.start()
            pipe(sock, upstream)
            back.join()

    def control(self, sock, request):
        state = self.server.state
        target = request["target"]
        status, body, kind = 200, b"ok\n", "text/plain"
        if target.startswith("/_control/reply/"):
            key = "/" + target[len("/_control/reply/"):]
            with state.lock:
                state.replies[key] = (request["body"], b"")
        elif target.startswith("/_control/reply-json/"):
            key = "/" + target[len("/_control/reply-json/"):]
            try:
                fields = json.loads(request["body"] or b"{}")
                fields["headers"] = [tuple(pair) for pair in fields.get("headers", [])]
                reply = build_reply(**fields)
            except (ValueError, TypeError) as error:
                status, body, reply = 400, ("bad reply: %s\n" % error).encode(), None
            if reply is not None:
                with state.lock:
                    state.replies[key] = reply
        elif target == "/_control/reset":
            state.reset()
        elif target == "/_control/count":
            with state.lock:
                body = b"%d" % len(state.requests)
        elif target.startswith("/_control/request/"):
            index = int(target[len("/_control/request/"):])
            with state.lock:
                count = len(state.requests)
                found = state.requests[index - 1 if index > 0 else index] \
                    if (1 <= index <= count or -count <= index <= -1) else None
            if found is None:
                status, body = 404, b"no such request\n"
            else:
                body, kind = found["head"] + found["body"], "application/octet-stream"
        elif target == "/_control/requests":
            with state.lock:
                listed = [{"listener": r["listener"], "method": r["method"],
                           "target": r["target"], "head": r["head"].decode("latin-1"),
                           "body": r["body"].decode("latin-1")} for r in state.requests]
            body, kind = json.dumps(listed).encode(), "application/json"
        elif target == "/_control/ca":
            with open(os.path.join(CERTS, "ca.der"), "rb") as f:
                body, kind = f.read(), "application/octet-stream"
        else:
            status, body = 404, b"unknown control request\n"
        head, body = build_reply(status, headers=[("Content-Type", kind)], body=body)
        sock.sendall(head + body)


class Listener(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, state, name, tls_context=None, port=0, handler=None):
        super().__init__(("127.0.0.1", port), handler or Handler)
        self.state = state
        self.listener_name = name
        self.tls_context = tls_context


class ServedListeners:
    """Listeners served from background threads: start(), stop(), or `with`."""

    POLL_SECONDS = 0.05  # how soon stop() is noticed
    LISTENER = Listener

    def __init__(self):
        self.listeners, self.threads = [], []

    def listen(self, *args, **kwargs):
        """Adds a listener; if it cannot listen, those made before are closed."""
        try:
            listener = self.LISTENER(*args, **kwargs)
        except OSError:
            self.close_listeners()
            raise
        self.listeners.append(listener)
        return listener

    def close_listeners(self):
        for listener in self.listeners:
            listener.server_close()

    def start(self):
        for listener in self.listeners:
            thread = threading.Thread(target=listener.serve_forever, args=(self.POLL_SECONDS,), daemon=True)
            thread.start()
            self.threads.append(thread)
        return self

    def stop(self):
        for listener in self.listeners:
            listener.shutdown()
        self.close_listeners()
        for thread in self.threads:
            thread.join()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class TestServer(ServedListeners):
    """Both listeners over one state, served from background threads."""

    def __init__(self, http_port=0):
        super().__init__()
        self.state = State()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(CERTS, "localhost.pem"),
                                os.path.join(CERTS, "localhost.key"))
        self.http_port = self.listen(self.state, "http", port=http_port).server_address[1]
        self.https_port = self.listen(self.state, "https", context).server_address[1]

    def set_reply(self, target, raw=None, **built):
        reply = (raw, b"") if raw is not None else build_reply(**built)
        with self.state.lock:
            self.state.replies[target] = reply

    def requests(self):
        with self.state.lock:
            return list(self.state.requests)

    def reset(self):
        self.state.reset()


def split_exec(argv):
    """(options, command) of a command line "OPTIONS... [--exec [--] COMMAND...]";
    command is None without --exec."""
    if "--exec" not in argv:
        return argv, None
    at = argv.index("--exec")
    command = argv[at + 1:]
    return argv[:at], command[1:] if command[:1] == ["--"] else command


def main():
    argv, command = split_exec(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--port-file")
    parser.add_argument("--http-port", type=int, default=0,
                        help="listen for plain HTTP on this port of 127.0.0.1")
    parser.add_argument("--exec", metavar="COMMAND", help="run COMMAND with the server up")
    args = parser.parse_args(argv)
    if command is not None and not command:
        parser.error("--exec needs a command")
    try:
        server = TestServer(args.http_port)
    except OSError as error:
        if not args.http_port:
            raise
        sys.stderr.write("http_server.py: cannot listen on 127.0.0.1:%d (%s).\n"
                         "The port is taken, by another program or by a test run still going; "
                         "the end-to-end tests take theirs from the CMake cache variable "
                         "VANTREL_E2E_COVER_PORT.\n" % (args.http_port, error.strerror or error))
        return 3
    with server:
        return run_or_serve(command, args.port_file, "%d %d" % (server.http_port, server.https_port),
                            {"VANTREL_HTTP_PORT": str(server.http_port),
                             "VANTREL_HTTPS_PORT": str(server.https_port)})


def write_port_file(path, line):
    """Writes `line` to `path` at once, so a reader never sees half of it."""
    with open(path + ".tmp", "w") as f:
        f.write(line + "\n")
    os.replace(path + ".tmp", path)


def run_or_serve(command, port_file, port_line, environment):
    """With servers up: writes their ports to `port_file` (if given), then runs
    `command` with `environment` added and returns its exit code, or, without a
    command, serves until SIGTERM or SIGINT and returns 0."""
    if port_file:
        write_port_file(port_file, port_line)
    if command is not None:
        child = subprocess.Popen(command, env=dict(os.environ, **environment))
        try:
            return child.wait()
        except KeyboardInterrupt:
            child.terminate()
            return child.wait()
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    stop.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
