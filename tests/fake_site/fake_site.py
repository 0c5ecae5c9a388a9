#!/usr/bin/env python3
"""Local fake of the video site: its web API, video servers, short links and
cover pictures, behind an HTTP proxy on 127.0.0.1, scriptable by tests.

Tests of the download engine (and the program with it) talk to this instead of
the site: the engine sends every request through the proxy named by
VANTREL_ENGINE_TEST_PROXY, and the fake answers as the host each request is
for. Everything binds 127.0.0.1 only.

Running
  python3 tests/fake_site/fake_site.py [OPTIONS] --exec -- COMMAND [ARGS...]
      Starts the fake, runs COMMAND with the environment below added, stops
      when COMMAND ends and exits with COMMAND's exit code.
        VANTREL_ENGINE_TEST_PROXY       127.0.0.1:<proxy port>
        VANTREL_FAKE_SITE_PROXY_PORT    the proxy port alone
        VANTREL_FAKE_SITE_CONTROL_PORT  port of the control interface
        VANTREL_FAKE_SITE_COVER_PORT    port of the cover service (with --cover-port)
        VANTREL_FAKE_SITE_MEDIA         the folder of the stream files served
  python3 tests/fake_site/fake_site.py [OPTIONS] --port-file FILE
      Serves until SIGTERM or SIGINT; FILE gets "<proxy> <control> <cover>"
      (cover 0 without --cover-port), written at once when all listen.
  Options
    --media DIR        stream files and cover pictures, made once by
                       tests/media/make-media and ffmpeg, then reused
                       (default $VANTREL_FAKE_SITE_MEDIA, else build/fake-site-media)
    --proxy-port N     the proxy on port N instead of a free one
    --control-port N   the control interface on port N instead of a free one
    --cover-port N     also serve the cover-lookup service, on port N (0: a free one)
    --pic-origin URL   scheme and host of the cover picture addresses (default
                       http://i0.hdslb.com, which the proxy serves); "local"
                       points them at the cover port (else the proxy port)
                       itself, for a program that fetches them without a proxy
  A fixed port that is taken ends the fake with status 3 before COMMAND runs.
  From Python (tests/fake_site on sys.path):
      with FakeSite(cover_port=0) as fake:
          fake.proxy_port, fake.control_port, fake.cover_port
          fake.site.add_fault(kind="drop", after=1000, stream="video", times=1)
          fake.site.put_video({"aid": 42, "title": "x", "qualities": [32]})
          fake.site.requests()
      fake.site has every operation of the control interface as a method.

The proxy (port VANTREL_FAKE_SITE_PROXY_PORT)
  GET http://host/path HTTP/1.1      answered as that host over plain HTTP
  CONNECT host:port (any port)       200, then TLS with tests/certs/site.pem
                                     (signed by the test CA, tests/certs/ca.der;
                                     one certificate for bilibili.com,
                                     *.bilibili.com, b23.tv, *.bilivideo.com,
                                     *.bilivideo.cn, *.mcdn.bilivideo.cn,
                                     *.szbdyd.com, hdslb.com, *.hdslb.com,
                                     localhost, 127.0.0.1), then answered as host
  GET /path (origin form)            answered as the Host header's host when
                                     the fake plays it, else as api.bilibili.com;
                                     a TLS handshake here is taken as direct HTTPS
  /bfs/... on any host               cover pictures
  An absolute target (http:// or https://, also inside a tunnel) is answered as
  its own host: Wine's WinHTTP writes absolute targets in tunnels and reuses
  one tunnel for every host it asks through the proxy, so under Wine the
  recorded CONNECTs do not show every host asked; the recorded requests do.
  A host it does not play gets 502 and a text saying which hosts it plays.
  Connections are kept alive (HTTP/1.1) until the client closes them, a reply
  says "Connection: close", a fault drops them, or 60 s pass idle.

Hosts and what they answer
  api.bilibili.com       replies {"code":…,"message":…,"ttl":1,"data":…}, UTF-8,
                         with &, <, > written as \\u0026, \\u003c, \\u003e
    /x/web-interface/nav        guest: code -101, data.isLogin false; a live
                                SESSDATA cookie: code 0, isLogin, mid, uname;
                                data.wbi_img.img_url/sub_url carry the keys
                                (default: the signing test vector's keys)
    /x/frontend/finger/spi      data.b_3, data.b_4 (fresh each time)
    /x/web-interface/view       ?bvid= or ?aid=: title, pic, cid, videos,
                                pages[] {cid, page, part, duration}; -404 unknown
    /x/player/wbi/playurl       ?bvid=|avid=, cid, qn, fnval, wts, w_rid: -352
                                when w_rid is missing or wrong, when wts is more
                                than wts_max_age seconds off, or without a buvid3
                                cookie (require_buvid3); -404 for a cid not of
                                the video; -400 without DASH in fnval. Otherwise
                                quality, accept_quality, accept_description,
                                dash.video[] (every offered quality × codec; AV1
                                only with fnval & 2048) and dash.audio[] (null for
                                a silent video), each with id, codecid, baseUrl,
                                base_url, backupUrl, backup_url, bandwidth,
                                mimeType, codecs, width, height, frameRate,
                                SegmentBase {Initialization, indexRange}. A guest
                                (or a revoked session) gets qualities up to
                                guest_max_quality (default 32, 480P) only.
    /x/player/playurl           the same, unsigned
  passport.bilibili.com
    /x/passport-login/web/qrcode/generate   data.url, data.qrcode_key (32 hex)
    /x/passport-login/web/qrcode/poll?qrcode_key=
                                code 0 with data {url, refresh_token, timestamp,
                                code, message}: data.code 86101 not scanned, 86090
                                scanned, 86038 expired (or used, or unknown), 0
                                signed in: Set-Cookie SESSDATA, bili_jct,
                                DedeUserID, DedeUserID__ckMd5, sid, and data.url
                                the cross-domain address carrying them.
  www.bilibili.com       /video/BV… and /video/av…: a small HTML page; 404 else
  b23.tv                 /<code>: 302 to https://www.bilibili.com/video/BV…/?…
                         (&p=N for a part); built in: vtl0001 (the single
                         video), vtl0002 (part 2 of the multi-part video)
  *.bilivideo.com, *.bilivideo.cn, *.szbdyd.com   the video servers
                         GET and HEAD of the addresses playurl handed out, with
                         Range (206 and Content-Range; "a-b", "a-", "-n"; 416 for
                         an unsatisfiable or malformed range; several ranges get
                         the whole file). 403 without a Referer under
                         .bilibili.com, with an empty or missing User-Agent, for
                         an address not signed by the fake, past its deadline,
                         or issued before an expire call.
  *.hdslb.com            /bfs/archive/<file>.jpg: the video's cover picture,
                         a small JPEG made by ffmpeg on first use

The cover service (--cover-port)
  GET /t.php?aid=<BV id>  {"url":"<pic address>"}: the address unescaped, "url"
                          the only (so the last) member; {"url":""} for an
                          unknown id. GET /bfs/archive/<file> serves the picture.

The built-in catalogue (reset restores it)
  name          id            what it is
  single        BV17x411w7KC  av170001; 1080P/720P/480P/360P in AVC, HEVC and
                              AV1; audio 30280, 30232, 30216
  silent        BV1y7411Q7Eq  av99999999; 720P/480P/360P AVC; no audio
  parts         BV1Ex411F71x  av310002; three parts ("第三集：结尾?" the last),
                              720P/480P/360P AVC; a peer cache first in its
                              addresses, then a mirror, then *.szbdyd.com
  hfr           BV1As411f7dU  av620004; 116 (1080P60), 80, 74 (720P60), 32, 16
  unsafe_title  BV1rs411o73r  av880005; a title with \\ / : * ? " < > | and
                              "CON. " in it
  label_title   BV12x411K72W  av1080006; "1080P" in its title, only 480P/360P
  The first part of a video is 6 s of 640x360 (avc.m4s, hevc.m4s, av1.m4s,
  aac.m4s); later parts are 1 s of 320x180 (short.m4s, short-aac.m4s). Every
  quality of one codec serves the same bytes; width and height in the reply
  are the quality's nominal ones. cid = aid * 100 + page. Addresses go to
  upos-sz-mirrorcos.bilivideo.com (base), then upos-sz-mirrorali.bilivideo.com
  and xy1x2x3x4xy.mcdn.bilivideo.cn:4483 (backups) unless "hosts" says else.

Control interface (plain HTTP on VANTREL_FAKE_SITE_CONTROL_PORT; one request
per connection; JSON in and out; errors are 400 {"error": "..."}; never recorded)
  POST /_control/reset          catalogue, settings, faults, sessions, QR codes,
                                short links and recorded requests back to start
  GET  /_control/videos         the catalogue: name, aid, bvid, title, pic,
                                qualities, codecs, audio, hosts, parts[] {page,
                                cid, part, media}
  POST /_control/video          add a video, or change one (the keys given
                                replace its own): {"aid": n | "bvid": "BV…",
                                "title", "pic", "desc", "qualities": [80, …],
                                "codecs": ["avc", "hevc", "av1"], "audio": [ids]
                                ([] or null: silent), "parts": ["name" | {"part":
                                "name", "media": {…}}, …], "hosts": ["host[:port]",
                                …] (first the base address, then the backups),
                                "media": {"avc"|"hevc"|"av1"|"audio": file name in
                                the media folder or an absolute path}}; answers
                                the video as /videos lists it. A BV id must be
                                one an av number converts to.
  GET|POST /_control/settings   read or change: guest_max_quality (32),
                                require_buvid3 (true), wts_max_age (600 s; null:
                                any), qr_lifetime (180 s), qr_auto (false: with
                                true each poll moves a code on, so polls answer
                                86101, 86090, then 0), wbi_keys ([img, sub]),
                                pic_origin, address_lifetime (7200 s)
  POST /_control/fault          one fault {"kind": …} or a list of them; each
                                may be narrowed by "video" (BV id), "stream"
                                ("video", "audio" or a quality/audio id), "host"
                                ("host" or "host:port" as in the address),
                                "endpoint" (nav, spi, view, playurl, qr_generate,
                                qr_poll), and "times" (it acts that many times,
                                then is gone; default: always). Video servers:
                                  drop {after: bytes}    close after that many
                                                         body bytes
                                  status {status: 503, first_address: false}
                                                         answer that status (only
                                                         on the stream's base host
                                                         with first_address)
                                  rate {bytes_per_second}  cap each connection
                                  stall {after: 0, seconds: 60}  send nothing for
                                                         a while after `after` bytes
                                  concurrency {limit, status: 429}  refuse while
                                                         `limit` transfers run
                                API (any endpoint unless narrowed):
                                  code {code, message}   that error code (-352,
                                                         -412, -404, 62002, …)
                                  http_page {status: 412}  an HTML page
                                  garbage {body}         a body that is not JSON
                                  mangle {remove: [paths], set: {path: value}}
                                                         members removed or
                                                         replaced, a path being
                                                         names and indexes joined
                                                         by dots: "data.dash.audio"
                                  delay {seconds}        answer late
  POST /_control/faults/clear   forget every fault
  POST /_control/expire         stream addresses handed out so far answer 403;
                                a new playurl request gives good ones
  GET  /_control/qr             {"key", "state"} of the latest QR code (waiting,
                                scanned, confirmed, used, expired)
  POST /_control/qr/scan|qr/confirm|qr/expire   body {"key"} optional (latest)
  POST /_control/session        a signed-in session without the QR flow: answers
                                its cookies {SESSDATA, bili_jct, DedeUserID, …}
  POST /_control/session/revoke  {"SESSDATA": …} or {} for every session: nav
                                answers -101 and playurl serves a guest for it
  POST /_control/short-link     {"code", "location"} or {"code", "bvid" | "video"
                                (a catalogue name), "p"}
  GET  /_control/requests[?since=N]  recorded requests after the first N, each
                                {n, listener ("proxy", "cover"), scheme, host,
                                port, method, target, path, query {name: value},
                                headers [[name, value], …], body, status, code
                                (the API code answered, else null)}; a CONNECT is
                                recorded as its own request
  GET  /_control/ca             the test CA certificate, DER
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]

import front  # noqa: E402
import http_server  # noqa: E402
from site_state import Site  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


def default_media_dir():
    return os.environ.get("VANTREL_FAKE_SITE_MEDIA") or os.path.join(ROOT, "build", "fake-site-media")


class FakeSite(http_server.ServedListeners):
    """The site's state and its listeners, served from background threads."""

    LISTENER = front.Listener

    def __init__(self, media_dir=None, proxy_port=0, control_port=0, cover_port=None, pic_origin=None):
        super().__init__()
        self.site = Site(media_dir or default_media_dir())
        self.proxy_port = self.listen(self.site, "proxy", port=proxy_port,
                                      handler=front.ProxyHandler).server_address[1]
        self.control_port = self.listen(self.site, "control", port=control_port,
                                        handler=front.ControlHandler).server_address[1]
        self.cover_port = None
        if cover_port is not None:
            self.cover_port = self.listen(self.site, "cover", port=cover_port,
                                          handler=front.CoverHandler).server_address[1]
        if pic_origin == "local":
            pic_origin = "http://127.0.0.1:%d" % (self.cover_port or self.proxy_port)
        if pic_origin:
            self.site.default_pic_origin = pic_origin
            self.site.update_settings(pic_origin=pic_origin)

    def stop(self):
        self.site.stop()  # ends stalls and slow replies
        for listener in self.listeners:
            listener.shutdown()
            listener.end_connections()
        super().stop()

    def environment(self):
        env = {"VANTREL_ENGINE_TEST_PROXY": "127.0.0.1:%d" % self.proxy_port,
               "VANTREL_FAKE_SITE_PROXY_PORT": str(self.proxy_port),
               "VANTREL_FAKE_SITE_CONTROL_PORT": str(self.control_port),
               "VANTREL_FAKE_SITE_MEDIA": self.site.media_dir}
        if self.cover_port:
            env["VANTREL_FAKE_SITE_COVER_PORT"] = str(self.cover_port)
        return env

    def port_line(self):
        return "%d %d %d" % (self.proxy_port, self.control_port, self.cover_port or 0)


def main():
    argv, command = http_server.split_exec(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--media", help="folder of the stream files and pictures")
    parser.add_argument("--proxy-port", type=int, default=0)
    parser.add_argument("--control-port", type=int, default=0)
    parser.add_argument("--cover-port", type=int)
    parser.add_argument("--pic-origin", help='origin of the cover picture addresses, or "local"')
    parser.add_argument("--port-file")
    parser.add_argument("--exec", metavar="COMMAND", help="run COMMAND with the fake site up")
    args = parser.parse_args(argv)
    if command is not None and not command:
        parser.error("--exec needs a command")
    try:
        fake = FakeSite(args.media, args.proxy_port, args.control_port, args.cover_port, args.pic_origin)
    except OSError as error:
        if not (args.proxy_port or args.control_port or args.cover_port):
            raise
        sys.stderr.write("fake_site.py: cannot listen on a port asked for (%s); it is taken, by another "
                         "program or by a test run still going.\n" % (error.strerror or error))
        return 3
    except RuntimeError as error:
        sys.stderr.write("fake_site.py: %s\n" % error)
        return 2
    with fake:
        return http_server.run_or_serve(command, args.port_file, fake.port_line(), fake.environment())


if __name__ == "__main__":
    sys.exit(main())
