#!/usr/bin/env python3
"""Everything the program and its engine talk to, on 127.0.0.1: the local fake
of the site, and the project's own cover service in front of it.

Running
  python3 tests/e2e/local_site.py --service EXE --cover-port N [OPTIONS]
                                  --exec -- COMMAND [ARGS...]
      Starts the local fake of the site (tests/fake_site) with its cover
      picture addresses on 127.0.0.1 itself, then the cover service EXE
      (vantrel-cover-service) on 127.0.0.1:N, asking the fake's plain-HTTP
      origin for the videos' information; runs COMMAND with the fake's
      environment (see fake_site.py) and the variables below added, stops
      both when COMMAND ends and exits with COMMAND's exit code.
        VANTREL_COVER_PORT          N
        VANTREL_MEDIA_CHECK_PORT    the media check's port (with --media-check)
  python3 tests/e2e/local_site.py --service EXE --cover-port N --port-file FILE
      Serves until SIGTERM or SIGINT; FILE gets "<proxy> <control> <cover>
      <media check>" (0 without --media-check) once all listen.
  Options
    --service-log FILE  the service's log (default: thrown away)
    --media-check       also serve the media check, below
    --media DIR         the fake's media folder (as fake_site.py --media)
  A cover port that is taken, or a service that does not start, ends this
  with status 3 before COMMAND runs.

The media check (plain HTTP, one request per connection), for tests under
Wine: they can start a Linux program but neither wait for it nor read its
output, so they ask here.
  POST /check   body: the Unix path of a file, UTF-8
      200 {"probe": ffprobe's output, "probe_status": its exit status,
           "decode_errors": ffmpeg's messages, "decode_status": its exit status}
      from
        ffprobe -v error -count_frames -show_entries
                stream=codec_name,nb_read_frames,start_time:format=duration
                -of compact FILE
        ffmpeg -v error -nostdin -i FILE -f null -
"""

import argparse
import http.server
import json
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "fake_site"), os.path.join(HERE, "..")]

import http_server  # noqa: E402
from fake_site import FakeSite  # noqa: E402

SERVICE_START_SECONDS = 30
CHECK_SECONDS = 120


def check_media(path):
    # "file:" keeps a path from being taken for an option or another protocol.
    source = "file:" + path
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_name,nb_read_frames,start_time:format=duration", "-of", "compact", source],
        capture_output=True, text=True, timeout=CHECK_SECONDS)
    decode = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", source, "-f", "null", "-"],
                            capture_output=True, text=True, timeout=CHECK_SECONDS)
    return {"probe": probe.stdout, "probe_status": probe.returncode,
            "decode_errors": decode.stderr, "decode_status": decode.returncode}


class MediaCheckHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        if self.path != "/check":
            return self.answer(404, {"error": "POST /check only"})
        length = int(self.headers.get("Content-Length") or 0)
        path = self.rfile.read(length).decode("utf-8", "replace")
        if not os.path.isfile(path):
            return self.answer(400, {"error": "no such file: %s" % path})
        self.answer(200, check_media(path))

    def answer(self, status, value):
        body = json.dumps(value, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class CoverService:
    """The cover service as a child process, started once it listens."""

    def __init__(self, exe, port, origin, log_path):
        self.log = open(log_path or os.devnull, "a")
        self.listening = threading.Event()
        self.process = subprocess.Popen(
            [exe, "--listen", "127.0.0.1", "--port", str(port), "--origin", origin, "--rate-per-minute", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.copier = threading.Thread(target=self.copy_log, daemon=True)
        self.copier.start()

    def copy_log(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            if line.startswith("listening on "):
                self.listening.set()
            elif not self.listening.is_set():
                sys.stderr.write("cover service: " + line)
        self.listening.set()  # ended: whoever waits need not wait longer

    def started(self):
        self.listening.wait(SERVICE_START_SECONDS)
        return self.process.poll() is None and self.listening.is_set()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.copier.join()
        self.log.close()


def main():
    argv, command = http_server.split_exec(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--service", required=True, help="the vantrel-cover-service program")
    parser.add_argument("--cover-port", type=int, required=True)
    parser.add_argument("--service-log")
    parser.add_argument("--media-check", action="store_true")
    parser.add_argument("--media", help="folder of the stream files and pictures")
    parser.add_argument("--port-file")
    parser.add_argument("--exec", metavar="COMMAND", help="run COMMAND with everything up")
    args = parser.parse_args(argv)
    if command is not None and not command:
        parser.error("--exec needs a command")
    if not os.access(args.service, os.X_OK):
        sys.stderr.write("local_site.py: no cover service at %s; the native build makes it "
                         "(scripts/test builds that first)\n" % args.service)
        return 3

    with FakeSite(args.media, pic_origin="local") as fake:
        service = CoverService(args.service, args.cover_port, "http://127.0.0.1:%d" % fake.proxy_port,
                               args.service_log)
        try:
            if not service.started():
                sys.stderr.write("local_site.py: the cover service did not start on 127.0.0.1:%d (the port "
                                 "taken by another program or a test run still going?)\n" % args.cover_port)
                return 3
            environment = dict(fake.environment(), VANTREL_COVER_PORT=str(args.cover_port))
            check_port = 0
            checker = None
            if args.media_check:
                checker = http.server.ThreadingHTTPServer(("127.0.0.1", 0), MediaCheckHandler)
                checker.daemon_threads = True
                threading.Thread(target=checker.serve_forever, args=(0.05,), daemon=True).start()
                check_port = checker.server_address[1]
                environment["VANTREL_MEDIA_CHECK_PORT"] = str(check_port)
            try:
                ports = "%d %d %d %d" % (fake.proxy_port, fake.control_port, args.cover_port, check_port)
                return http_server.run_or_serve(command, args.port_file, ports, environment)
            finally:
                if checker:
                    checker.shutdown()
                    checker.server_close()
        finally:
            service.stop()


if __name__ == "__main__":
    sys.exit(main())
