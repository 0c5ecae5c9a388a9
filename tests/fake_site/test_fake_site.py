#!/usr/bin/env python3
"""Tests of the local fake site, driven the way the engine drives the site:
through the proxy, with CONNECT and TLS checked against the test CA, and
scripted through the control interface over HTTP."""

import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fake_site  # noqa: E402  (puts the fake's modules on sys.path)
import video_ids  # noqa: E402
import wbi  # noqa: E402

CA = os.path.join(HERE, "..", "certs", "ca.pem")
REFERER = {"Referer": "https://www.bilibili.com/", "User-Agent": "Mozilla/5.0 test"}
SINGLE, SILENT, PARTS = "BV17x411w7KC", "BV1y7411Q7Eq", "BV1Ex411F71x"
SINGLE_CID = 17000101
fake = None


def setUpModule():
    global fake
    fake = fake_site.FakeSite(cover_port=0).start()


def tearDownModule():
    fake.stop()


class Reply:
    def __init__(self, response, body):
        self.status, self.headers, self.body = response.status, response.headers, body

    def json(self):
        return json.loads(self.body.decode("utf-8"))


def tls_context():
    return ssl.create_default_context(cafile=CA)


def tunnel(host, port=443, timeout=10):
    """A connection to https://host:port through the proxy (CONNECT, then TLS)."""
    connection = http.client.HTTPSConnection("127.0.0.1", fake.proxy_port, timeout=timeout,
                                             context=tls_context())
    connection.set_tunnel(host, port)
    return connection


def https(host, target, headers=None, port=443, method="GET", timeout=10):
    """One request to https://host:port through the proxy."""
    connection = tunnel(host, port, timeout)
    try:
        connection.request(method, target, headers=headers or {})
        response = connection.getresponse()
        return Reply(response, response.read())
    finally:
        connection.close()


def fetch_url(url, headers=None, method="GET"):
    parts = urllib.parse.urlsplit(url)
    target = parts.path + ("?" + parts.query if parts.query else "")
    return https(parts.hostname, target, dict(REFERER, **(headers or {})), parts.port or 443, method)


def cookie_header(cookies):
    return {"Cookie": "; ".join("%s=%s" % pair for pair in cookies.items())}


def api(path, cookies=None, **query):
    target = path + ("?" + urllib.parse.urlencode(query) if query else "")
    return https("api.bilibili.com", target, cookie_header(cookies or {})).json()


def signed_playurl(bvid, cid, cookies=None, wts=None, tamper=None, **extra):
    """playurl signed as the engine signs it, with the keys nav hands out."""
    cookies = dict({"buvid3": "TEST-infoc"}, **(cookies or {}))
    images = api("/x/web-interface/nav", cookies)["data"]["wbi_img"]
    img, sub = (images[k].rsplit("/", 1)[1].split(".")[0] for k in ("img_url", "sub_url"))
    params = dict({"bvid": bvid, "cid": cid, "qn": 80, "fnval": 4048, "fnver": 0, "fourk": 1}, **extra)
    query = wbi.signed_query(params, wbi.mixin_key(img, sub), wts or int(time.time()))
    if tamper:
        query = tamper(query)
    return https("api.bilibili.com", "/x/player/wbi/playurl?" + query, cookie_header(cookies)).json()


def control(method, name, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", fake.control_port, timeout=10)
    try:
        payload = json.dumps(body).encode() if body is not None else None
        connection.request(method, "/_control/" + name, body=payload)
        response = connection.getresponse()
        return response.status, json.loads(response.read() or b"null")
    finally:
        connection.close()


def post(name, body=None):
    status, value = control("POST", name, body or {})
    assert status == 200, (name, status, value)
    return value


def stream_address(bvid=SINGLE, cid=SINGLE_CID, kind="video", index=0, cookies=None):
    data = signed_playurl(bvid, cid, cookies)["data"]
    return data["dash"][kind][index]


def media_bytes(name):
    with open(os.path.join(fake.site.media_dir, name), "rb") as f:
        return f.read()


class FakeSiteTest(unittest.TestCase):
    def setUp(self):
        post("reset")


class IdsAndSigning(FakeSiteTest):
    def test_av_and_bv_convert_both_ways(self):
        for aid, bvid in ((170001, "BV17x411w7KC"), (99999999, "BV1y7411Q7Eq")):
            self.assertEqual(video_ids.av_to_bv(aid), bvid)
            self.assertEqual(video_ids.bv_to_av(bvid), aid)
        for bad in ("BV17x411w7K", "BV17x411w7KO", "AV17x411w7KC", "BV1zzzzzzzzz"):
            with self.assertRaises(ValueError, msg=bad):
                video_ids.bv_to_av(bad)

    def test_signing_matches_the_test_vector(self):
        mixin = wbi.mixin_key("7cd084941338484aae1ad9425b84077c", "4932caff0ff746eab6f01bf08b70ac45")
        self.assertEqual(mixin, "ea1db124af3c7062474693fa704f4ff8")
        self.assertEqual(wbi.signed_query({"foo": 114, "bar": 514, "zab": 1919810}, mixin, 1702204169),
                         "bar=514&foo=114&wts=1702204169&zab=1919810&w_rid=8f6f2b5b3d485fe1886cec6a0be8c5d4")
        # Filtered characters, a space and UTF-8 text, upper-case hex.
        self.assertEqual(wbi.canonical_query({"k y": "a b!'()*中"}), "k%20y=a%20b%E4%B8%AD")

    def test_playurl_checks_the_signature(self):
        cases = {
            "good": ({}, 0),
            "wrong w_rid": ({"tamper": lambda q: q[:-1] + ("0" if q[-1] != "0" else "1")}, -352),
            "no w_rid": ({"tamper": lambda q: q.rsplit("&w_rid=", 1)[0]}, -352),
            "changed parameter": ({"tamper": lambda q: q.replace("qn=80", "qn=64")}, -352),
            "stale wts": ({"wts": int(time.time()) - 3600}, -352),
            "no buvid3": ({"cookies": {"buvid3": ""}}, -352),
        }
        for name, (options, code) in cases.items():
            with self.subTest(name):
                self.assertEqual(signed_playurl(SINGLE, SINGLE_CID, **options)["code"], code)

    def test_signing_keys_follow_the_settings(self):
        post("settings", {"wbi_keys": ["a" * 32, "b" * 32]})
        images = api("/x/web-interface/nav")["data"]["wbi_img"]
        self.assertTrue(images["img_url"].endswith("/" + "a" * 32 + ".png"))
        self.assertEqual(signed_playurl(SINGLE, SINGLE_CID)["code"], 0)


class Api(FakeSiteTest):
    def test_view_by_bvid_and_aid(self):
        by_bvid = api("/x/web-interface/view", bvid=PARTS)
        by_aid = api("/x/web-interface/view", aid=310002)
        self.assertEqual(by_bvid, by_aid)
        data = by_bvid["data"]
        self.assertEqual((data["videos"], data["cid"]), (3, 31000201))
        self.assertEqual([p["page"] for p in data["pages"]], [1, 2, 3])
        self.assertEqual(data["pages"][2]["part"], "第三集：结尾?")
        self.assertRegex(data["pic"], r"^http://i0\.hdslb\.com/bfs/archive/[0-9a-f]{40}\.jpg$")
        self.assertEqual(api("/x/web-interface/view", bvid="BV1xx411c7mu")["code"], -404)

    def test_guest_is_capped_and_a_session_gets_everything(self):
        def offered(cookies=None, **extra):
            data = signed_playurl(SINGLE, SINGLE_CID, cookies, **extra)["data"]
            return sorted({(v["id"], v["codecid"]) for v in data["dash"]["video"]}), data

        guest, data = offered()
        self.assertEqual(guest, [(16, 7), (16, 12), (16, 13), (32, 7), (32, 12), (32, 13)])
        self.assertEqual((data["accept_quality"], data["quality"]), ([80, 64, 32, 16], 32))
        session = post("session")
        self.assertEqual(api("/x/web-interface/nav", session)["data"]["isLogin"], True)
        signed_in, data = offered(session)
        self.assertEqual({q for q, _ in signed_in}, {80, 64, 32, 16})
        self.assertEqual(data["quality"], 80)
        without_av1, _ = offered(session, fnval=16)
        self.assertNotIn(13, {c for _, c in without_av1})

        post("session/revoke", {"SESSDATA": session["SESSDATA"]})
        self.assertEqual(api("/x/web-interface/nav", session)["code"], -101)
        self.assertEqual({q for q, _ in offered(session)[0]}, {32, 16})
        post("settings", {"guest_max_quality": 64})
        self.assertEqual({q for q, _ in offered()[0]}, {64, 32, 16})

    def test_stream_entries(self):
        raw = https("api.bilibili.com", "/x/player/playurl?bvid=%s&cid=%d&fnval=4048" % (SINGLE, SINGLE_CID),
                    {"Cookie": "buvid3=x"}).body.decode()
        self.assertIn("\\u0026", raw)
        self.assertNotIn("&", raw)
        dash = json.loads(raw)["data"]["dash"]
        video, audio = dash["video"][0], dash["audio"][0]
        self.assertEqual((video["id"], video["codecid"], video["width"], video["height"]), (32, 7, 852, 480))
        self.assertEqual([a["id"] for a in dash["audio"]], [30280, 30232, 30216])
        self.assertEqual(video["baseUrl"], video["base_url"])
        self.assertEqual(len(video["backupUrl"]), 2)
        self.assertTrue(video["backupUrl"][1].startswith("https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/"))
        for key in ("bandwidth", "mimeType", "codecs", "frameRate", "SegmentBase"):
            self.assertIn(key, video)
        # The init range is ftyp+moov of the file served.
        first, last = map(int, video["SegmentBase"]["Initialization"].split("-"))
        init = fetch_url(video["baseUrl"], {"Range": "bytes=%d-%d" % (first, last)}).body
        self.assertEqual(init, media_bytes("avc.m4s")[first:last + 1])
        self.assertEqual(init[4:8], b"ftyp")
        self.assertEqual(audio["mimeType"], "audio/mp4")
        silent = signed_playurl(SILENT, 9999999900 + 1)["data"]["dash"]
        self.assertIsNone(silent["audio"])

    def test_playurl_refuses_a_cid_of_another_video(self):
        self.assertEqual(signed_playurl(SINGLE, 31000201)["code"], -404)

    def test_api_faults(self):
        post("fault", {"kind": "code", "code": -412, "endpoint": "playurl", "video": SINGLE})
        self.assertEqual(signed_playurl(SINGLE, SINGLE_CID)["code"], -412)
        self.assertEqual(signed_playurl(PARTS, 31000201)["code"], 0)
        post("fault", {"kind": "code", "code": 62012, "endpoint": "view", "times": 1})
        self.assertEqual(api("/x/web-interface/view", bvid=PARTS)["message"], "仅UP主自己可见")
        self.assertEqual(api("/x/web-interface/view", bvid=PARTS)["code"], 0)

        post("fault", {"kind": "http_page", "endpoint": "nav", "times": 1})
        page = https("api.bilibili.com", "/x/web-interface/nav")
        self.assertEqual((page.status, page.headers["Content-Type"]), (412, "text/html; charset=utf-8"))
        post("fault", {"kind": "garbage", "endpoint": "spi", "times": 1})
        with self.assertRaises(ValueError):
            api("/x/frontend/finger/spi")
        post("fault", {"kind": "mangle", "endpoint": "view", "remove": ["data.pages"],
                       "set": {"data.cid": "not a number"}, "times": 1})
        data = api("/x/web-interface/view", bvid=PARTS)["data"]
        self.assertNotIn("pages", data)
        self.assertEqual(data["cid"], "not a number")

    def test_slow_api_reply(self):
        post("fault", {"kind": "delay", "seconds": 60, "endpoint": "view"})
        with self.assertRaises(socket.timeout):
            https("api.bilibili.com", "/x/web-interface/view?bvid=" + SINGLE, timeout=0.5)


class QrSignIn(FakeSiteTest):
    def poll(self, key):
        reply = https("passport.bilibili.com", "/x/passport-login/web/qrcode/poll?qrcode_key=" + key)
        return reply, reply.json()["data"]

    def generate(self):
        data = api_host("passport.bilibili.com", "/x/passport-login/web/qrcode/generate")["data"]
        self.assertRegex(data["qrcode_key"], r"^[0-9a-f]{32}$")
        self.assertIn("qrcode_key=" + data["qrcode_key"], data["url"])
        return data["qrcode_key"]

    def test_scan_confirm_sign_in(self):
        key = self.generate()
        self.assertEqual(self.poll(key)[1]["code"], 86101)
        post("qr/scan")
        self.assertEqual(self.poll(key)[1]["code"], 86090)
        post("qr/confirm", {"key": key})
        reply, data = self.poll(key)
        self.assertEqual(data["code"], 0)
        cookies = dict(c.split(";", 1)[0].split("=", 1) for c in reply.headers.get_all("Set-Cookie"))
        self.assertEqual(set(cookies), {"SESSDATA", "bili_jct", "DedeUserID", "DedeUserID__ckMd5", "sid"})
        self.assertIn("SESSDATA=" + cookies["SESSDATA"], data["url"])
        self.assertEqual(api("/x/web-interface/nav", cookies)["data"]["mid"], int(cookies["DedeUserID"]))
        self.assertEqual(self.poll(key)[1]["code"], 86038)  # a code signs in once

    def test_expired_code(self):
        key = self.generate()
        post("qr/expire")
        self.assertEqual(self.poll(key)[1]["code"], 86038)
        self.assertEqual(control("POST", "qr/scan", {})[0], 400)

    def test_automatic_polls(self):
        post("settings", {"qr_auto": True})
        key = self.generate()
        self.assertEqual([self.poll(key)[1]["code"] for _ in range(3)], [86101, 86090, 0])


def api_host(host, target):
    return https(host, target).json()


class VideoServers(FakeSiteTest):
    def test_range_answers(self):
        url = stream_address()["baseUrl"]
        whole = media_bytes("avc.m4s")
        size = len(whole)
        cases = [
            ("bytes=0-99", 206, "bytes 0-99/%d" % size, whole[:100]),
            ("bytes=%d-" % (size - 10), 206, "bytes %d-%d/%d" % (size - 10, size - 1, size), whole[-10:]),
            ("bytes=-50", 206, "bytes %d-%d/%d" % (size - 50, size - 1, size), whole[-50:]),
            ("bytes=%d-%d" % (size - 5, size + 100), 206, "bytes %d-%d/%d" % (size - 5, size - 1, size),
             whole[-5:]),
            (None, 200, None, whole),
            ("bytes=%d-" % size, 416, "bytes */%d" % size, b""),
            ("bytes=9-3", 416, "bytes */%d" % size, b""),
            ("bytes=x-", 416, "bytes */%d" % size, b""),
        ]
        for header, status, content_range, body in cases:
            with self.subTest(header):
                reply = fetch_url(url, {"Range": header} if header else {})
                self.assertEqual((reply.status, reply.headers["Content-Range"]), (status, content_range))
                self.assertEqual(reply.body, body)
        head = fetch_url(url, method="HEAD")
        self.assertEqual((head.status, head.headers["Content-Length"], head.body), (200, str(size), b""))

    def test_refusals(self):
        url = stream_address()["baseUrl"]
        cases = {
            "no Referer": (url, {"Referer": ""}),
            "foreign Referer": (url, {"Referer": "https://bilibili.com.example.org/"}),
            "empty User-Agent": (url, {"User-Agent": ""}),
            "address not signed": (url.replace("upsig=", "upsig=0"), {}),
        }
        for name, (address, headers) in cases.items():
            with self.subTest(name):
                self.assertEqual(fetch_url(address, headers).status, 403)
        self.assertEqual(fetch_url(url, {"Referer": "https://m.bilibili.com/video/x"}).status, 200)

    def test_expired_addresses(self):
        old = stream_address()["baseUrl"]
        post("expire")
        self.assertEqual(fetch_url(old).status, 403)
        self.assertEqual(fetch_url(stream_address()["baseUrl"]).status, 200)

    def test_drop_after_bytes(self):
        entry = stream_address()
        post("fault", {"kind": "drop", "after": 1000, "stream": "video", "times": 1})
        with self.assertRaises(http.client.IncompleteRead) as caught:
            fetch_url(entry["baseUrl"])
        self.assertEqual(len(caught.exception.partial), 1000)
        self.assertEqual(fetch_url(entry["baseUrl"]).status, 200)

    def test_first_address_only(self):
        entry = stream_address(kind="audio")
        post("fault", {"kind": "status", "status": 503, "first_address": True})
        self.assertEqual(fetch_url(entry["baseUrl"]).status, 503)
        self.assertEqual(fetch_url(entry["backupUrl"][0]).status, 200)
        self.assertEqual(fetch_url(entry["backupUrl"][1]).status, 200)

    def test_concurrency_limit(self):
        url = stream_address()["baseUrl"]
        post("fault", [{"kind": "stall", "after": 0, "seconds": 60, "times": 2},
                       {"kind": "concurrency", "limit": 2, "status": 429}])
        held = []
        try:
            for _ in range(2):
                held.append(open_transfer(url))
            self.assertEqual([r.status for _, r in held], [200, 200])
            self.assertEqual(fetch_url(url).status, 429)
        finally:
            post("reset")  # ends the stalls
            for connection, _ in held:
                connection.close()

    def test_stall(self):
        url = stream_address()["baseUrl"]
        post("fault", {"kind": "stall", "after": 500, "seconds": 60})
        connection, response = open_transfer(url, timeout=0.5)
        try:
            self.assertEqual(len(response.read(500)), 500)
            with self.assertRaises(socket.timeout):
                response.read(1)
        finally:
            connection.close()

    def test_speed_cap(self):
        url = stream_address()["baseUrl"]
        size, rate = 40000, 100000
        post("fault", {"kind": "rate", "bytes_per_second": rate})
        started = time.monotonic()
        body = fetch_url(url, {"Range": "bytes=0-%d" % (size - 1)}).body
        self.assertEqual(len(body), size)
        # A cap can only slow the transfer down: no faster than about size/rate.
        self.assertGreaterEqual(time.monotonic() - started, 0.75 * size / rate)

    def test_pictures(self):
        pic = api("/x/web-interface/view", bvid=SINGLE)["data"]["pic"]
        parts = urllib.parse.urlsplit(pic)
        connection = http.client.HTTPConnection("127.0.0.1", fake.proxy_port, timeout=10)
        connection.request("GET", pic)
        picture = connection.getresponse()
        body = picture.read()
        connection.close()
        self.assertEqual((parts.scheme, picture.status, picture.headers["Content-Type"]),
                         ("http", 200, "image/jpeg"))
        self.assertEqual((body[:2], body[-2:]), (b"\xff\xd8", b"\xff\xd9"))


def open_transfer(url, timeout=10):
    """A GET whose head has arrived and whose body is still to be read."""
    parts = urllib.parse.urlsplit(url)
    connection = tunnel(parts.hostname, parts.port or 443, timeout)
    connection.request("GET", parts.path + "?" + parts.query, headers=REFERER)
    return connection, connection.getresponse()


class ProxyFront(FakeSiteTest):
    def test_kept_alive_tunnel_and_recorded_headers(self):
        connection = tunnel("api.bilibili.com")
        for _ in range(2):
            connection.request("GET", "/x/web-interface/nav", headers=dict(REFERER, Cookie="a=1"))
            connection.getresponse().read()
        connection.close()
        recorded = fake.site.requests()
        self.assertEqual([r["method"] for r in recorded], ["CONNECT", "GET", "GET"])
        self.assertEqual([recorded[1][k] for k in ("scheme", "host", "code")],
                         ["https", "api.bilibili.com", -101])
        self.assertIn(["Referer", "https://www.bilibili.com/"], recorded[2]["headers"])
        _, listed = control("GET", "requests?since=2")
        self.assertEqual([r["n"] for r in listed], [3])

    def test_hosts(self):
        short = https("b23.tv", "/vtl0002")
        self.assertEqual(short.status, 302)
        self.assertRegex(short.headers["Location"], r"^https://www\.bilibili\.com/video/%s/\?p=2&" % PARTS)
        post("short-link", {"code": "abc", "bvid": SILENT})
        self.assertIn(SILENT, https("b23.tv", "/abc").headers["Location"])
        self.assertEqual(https("b23.tv", "/nothing").status, 404)
        self.assertEqual(https("www.bilibili.com", "/video/" + SINGLE).status, 200)
        # Any CONNECT port, as peer caches use.
        self.assertEqual(https("xy9x9x9x9xy.mcdn.bilivideo.cn", "/x", port=4483).status, 404)
        with self.assertRaisesRegex(OSError, "502"):
            https("example.com", "/")

    def test_absolute_targets(self):
        # Wine's WinHTTP sends absolute targets inside a tunnel, and reuses the
        # tunnel of one host for the next: the target's host is the one answered.
        connection = tunnel("api.bilibili.com")
        connection.request("GET", "https://b23.tv:443/vtl0001")
        response = connection.getresponse()
        response.read()
        connection.close()
        self.assertEqual((response.status, fake.site.requests()[-1]["host"]), (302, "b23.tv"))
        plain = http.client.HTTPConnection("127.0.0.1", fake.proxy_port, timeout=10)
        plain.request("GET", "http://b23.tv/vtl0001")
        self.assertEqual(plain.getresponse().status, 302)
        plain.close()

    def test_plain_requests(self):
        for target, headers in (("/x/web-interface/nav", {}),
                                ("http://api.bilibili.com/x/web-interface/nav", {}),
                                ("/x/passport-login/web/qrcode/generate", {"Host": "passport.bilibili.com"})):
            with self.subTest(target):
                connection = http.client.HTTPConnection("127.0.0.1", fake.proxy_port, timeout=10)
                connection.request("GET", target, headers=headers)
                reply = json.loads(connection.getresponse().read())
                connection.close()
                self.assertIn(reply["code"], (-101, 0))
                self.assertEqual("qrcode_key" in reply["data"], "qrcode" in target)

    def test_direct_tls(self):
        connection = http.client.HTTPSConnection("localhost", fake.proxy_port, timeout=10,
                                                 context=tls_context())
        connection.request("GET", "/x/web-interface/nav")
        self.assertEqual(json.loads(connection.getresponse().read())["code"], -101)
        connection.close()


class CoverServiceAndControl(FakeSiteTest):
    def cover(self, target):
        connection = http.client.HTTPConnection("127.0.0.1", fake.cover_port, timeout=10)
        connection.request("GET", target)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response.status, body

    def test_cover_lookup(self):
        pic = api("/x/web-interface/view", bvid=SINGLE)["data"]["pic"]
        self.assertEqual(self.cover("/t.php?aid=" + SINGLE), (200, b'{"url":"%s"}' % pic.encode()))
        self.assertEqual(self.cover("/t.php?aid=BV1xx411c7mu"), (200, b'{"url":""}'))
        post("settings", {"pic_origin": "http://127.0.0.1:%d" % fake.cover_port})
        pic = json.loads(self.cover("/t.php?aid=" + SINGLE)[1])["url"]
        status, body = self.cover(urllib.parse.urlsplit(pic).path)
        self.assertEqual((status, body[:2]), (200, b"\xff\xd8"))

    def test_videos_added_and_changed(self):
        added = post("video", {"bvid": "BV1y7411Q7Eq", "title": "改过的标题"})
        self.assertEqual((added["aid"], added["title"], added["qualities"]),
                         (99999999, "改过的标题", [64, 32, 16]))
        added = post("video", {"aid": 42, "title": "新视频", "qualities": [80, 16], "codecs": ["hevc"],
                               "parts": ["一", {"part": "二", "media": {"hevc": "short.m4s"}}]})
        view = api("/x/web-interface/view", aid=42)["data"]
        self.assertEqual((view["bvid"], view["title"], view["videos"]), (added["bvid"], "新视频", 2))
        streams = signed_playurl(added["bvid"], 4202, post("session"))["data"]["dash"]["video"]
        self.assertEqual([(s["id"], s["codecid"]) for s in streams], [(80, 12), (16, 12)])
        self.assertEqual(len(fetch_url(streams[0]["baseUrl"]).body), len(media_bytes("short.m4s")))

    def test_bad_control_requests(self):
        cases = [("video", {"bvid": "BV1zzzzzzzzz"}), ("video", {"aid": 5, "codecs": ["vp9"]}),
                 ("video", {"aid": 5, "media": {"avc": "missing.m4s"}}),
                 ("video", {"aid": 5, "qualities": []}),
                 ("fault", {"kind": "explode"}),
                 ("fault", {"kind": "rate"}), ("settings", {"colour": 1})]
        for name, body in cases:
            with self.subTest(body=body):
                status, reply = control("POST", name, body)
                self.assertEqual(status, 400)
                self.assertTrue(reply["error"])
        self.assertEqual(control("GET", "nothing")[0], 404)

    def test_exec_mode(self):
        script = ("import os, sys; e = os.environ; "
                  "sys.exit(7 if e['VANTREL_ENGINE_TEST_PROXY'] == "
                  "'127.0.0.1:' + e['VANTREL_FAKE_SITE_PROXY_PORT'] and "
                  "e['VANTREL_FAKE_SITE_CONTROL_PORT'] and e['VANTREL_FAKE_SITE_COVER_PORT'] else 1)")
        run = subprocess.run([sys.executable, os.path.join(HERE, "fake_site.py"),
                              "--media", fake.site.media_dir, "--cover-port", "0",
                              "--exec", "--", sys.executable, "-c", script], timeout=60)
        self.assertEqual(run.returncode, 7)


if __name__ == "__main__":
    unittest.main()
