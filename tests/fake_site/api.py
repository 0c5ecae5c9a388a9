"""The site's web API as the fake plays it: api.bilibili.com (sign-in state,
guest cookies, video info, signed stream requests), passport.bilibili.com (QR
sign-in), b23.tv short links and the www.bilibili.com video pages, with the
API faults a test scripts (error codes, HTTP 412 pages, garbage, mangled
replies, slow replies)."""

import copy
import html
import time
import urllib.parse
import uuid

import catalogue
import wbi
from exchange import Reply, go_json, json_reply, text_reply

MESSAGES = {0: "0", -101: "账号未登录", -352: "风控校验失败", -400: "请求错误", -403: "访问权限不足",
            -404: "啥都木有", -412: "请求被拦截", -799: "请求过于频繁，请稍后再试",
            62002: "稿件不可见", 62004: "稿件审核中", 62012: "仅UP主自己可见"}
BLOCKED_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>出错啦! - bilibili.com</title></head>
<body><p>由于触发安全风控策略，该次访问请求被拒绝。</p>
<p>The request was rejected because of the security control policy.</p></body></html>
"""
FNVAL_DASH, FNVAL_AV1 = 16, 2048


class ApiError(Exception):
    def __init__(self, code, message=None):
        super().__init__(code)
        self.code, self.message = code, message or MESSAGES.get(code, "错误")


def envelope(code, data, message=None):
    return {"code": code, "message": message or MESSAGES.get(code, "0"), "ttl": 1, "data": data}


# -- api.bilibili.com ---------------------------------------------------------

def nav(site, request, video):
    img, sub = site.setting("wbi_keys")
    data = {"isLogin": False,
            "wbi_img": {"img_url": "https://i0.hdslb.com/bfs/wbi/%s.png" % img,
                        "sub_url": "https://i0.hdslb.com/bfs/wbi/%s.png" % sub}}
    mid = site.user(request.cookies())
    if mid is None:
        return envelope(-101, data)
    vip_until = int(time.time() + 86400 * 30) * 1000
    data.update(isLogin=True, mid=mid, uname="测试用户", face="https://i0.hdslb.com/bfs/face/member/noface.jpg",
                email_verified=1, mobile_verified=1, money=0, level_info={"current_level": 4},
                vipStatus=1, vipType=2, vip={"type": 2, "status": 1, "due_date": vip_until})
    return envelope(0, data)


def spi(site, request, video):
    return envelope(0, {"b_3": "%sinfoc" % str(uuid.uuid4()).upper(),
                        "b_4": "%s-%d-0%s" % (str(uuid.uuid4()).upper(), int(time.time()) % 10**12,
                                              uuid.uuid4().hex[:8])}, "ok")


def view(site, request, video):
    if video is None:
        raise ApiError(-400 if not (request.query.get("bvid") or request.query.get("aid")) else -404)
    pages = [{"cid": p.cid, "page": p.page, "from": "vupload", "part": p.name,
              "duration": round(p.duration(site.folder)), "vid": "", "weblink": "",
              "dimension": {"width": 1920, "height": 1080, "rotate": 0}} for p in video.parts]
    return envelope(0, {
        "bvid": video.bvid, "aid": video.aid, "videos": len(video.parts), "tid": 17, "tname": "单机游戏",
        "copyright": 1, "pic": video.pic(site.setting("pic_origin")), "title": video.title,
        "pubdate": 1700000000, "ctime": 1700000000, "desc": video.desc, "state": 0,
        "duration": round(video.duration(site.folder)),
        "owner": {"mid": 2, "name": "测试UP主", "face": "https://i0.hdslb.com/bfs/face/member/noface.jpg"},
        "stat": {"aid": video.aid, "view": 12345, "danmaku": 67, "reply": 8, "favorite": 9, "coin": 10,
                 "share": 11, "like": 12},
        "cid": video.parts[0].cid, "dimension": pages[0]["dimension"], "pages": pages})


def playurl(site, request, video, signed):
    query = request.query
    if signed:
        _check_signature(site, query)
    if site.setting("require_buvid3") and not request.cookies().get("buvid3"):
        raise ApiError(-352)
    part = site.find_part(_number(query.get("cid")))
    if video is None or part is None or part.video is not video:
        raise ApiError(-404 if query.get("cid") else -400)
    fnval = _number(query.get("fnval")) or 0
    if not fnval & FNVAL_DASH:
        raise ApiError(-400, "本地测试站点只提供 DASH (fnval & 16)")
    mid = site.user(request.cookies())
    cap = None if mid is not None else site.setting("guest_max_quality")
    offered = [q for q in video.qualities if cap is None or q <= cap] or video.qualities[-1:]
    asked = _number(query.get("qn")) or offered[0]
    quality = next((q for q in offered if q <= asked), offered[-1])
    return envelope(0, _stream_data(site, part, offered, quality, fnval, mid))


def _stream_data(site, part, offered, quality, fnval, mid):
    video = part.video
    serial = site.issue_serial()
    all_video, all_audio = part.streams(site.folder)
    video_streams = [s for s in all_video if s.id in offered and (s.codecid != 13 or fnval & FNVAL_AV1)]
    duration = part.duration(site.folder)
    dash = {"duration": round(duration), "minBufferTime": 1.5, "min_buffer_time": 1.5,
            "video": [_stream_entry(site, part, s, serial, mid) for s in video_streams],
            "audio": [_stream_entry(site, part, s, serial, mid) for s in all_audio] or None,
            "dolby": {"type": 0, "audio": None}, "flac": None}
    formats = [{"quality": q, "format": "dash", "new_description": catalogue.QUALITY_NAMES.get(q, str(q)),
                "display_desc": catalogue.QUALITY_NAMES.get(q, str(q)).split(" ")[-1], "superscript": "",
                "codecs": [catalogue.CODECS[c].codecs for c in video.codecs]} for q in video.qualities]
    return {"from": "local", "result": "suee", "message": "", "quality": quality, "format": "dash",
            "timelength": int(duration * 1000),
            "accept_format": ",".join("dash%d" % q for q in video.qualities),
            "accept_description": [catalogue.QUALITY_NAMES.get(q, str(q)) for q in video.qualities],
            "accept_quality": video.qualities, "video_codecid": catalogue.CODECS[video.codecs[0]].codecid,
            "seek_param": "start", "seek_type": "offset", "dash": dash, "support_formats": formats,
            "high_format": None, "last_play_time": 0, "last_play_cid": 0}


def _stream_entry(site, part, stream, serial, mid):
    urls = [stream_address(site, host, part, stream, serial, mid, order)
            for order, host in enumerate(part.video.hosts)]
    media = stream.media
    bandwidth = int(media.size * 8 / media.duration) if media.duration else 128000
    entry = {"id": stream.id, "baseUrl": urls[0], "base_url": urls[0], "backupUrl": urls[1:],
             "backup_url": urls[1:], "bandwidth": bandwidth, "mimeType": stream.kind + "/mp4",
             "mime_type": stream.kind + "/mp4", "codecs": stream.codecs, "width": 0, "height": 0,
             "frameRate": "", "frame_rate": "", "sar": "", "startWithSap": 1, "start_with_sap": 1,
             "SegmentBase": {"Initialization": media.init_range, "indexRange": media.index_range},
             "segment_base": {"initialization": media.init_range, "index_range": media.index_range},
             "codecid": stream.codecid}
    if stream.kind == "video":
        width, height = catalogue.NOMINAL_SIZE.get(stream.id, (1920, 1080))
        rate = "60" if stream.id in catalogue.HIGH_FRAME_RATE else "30"
        entry.update(width=width, height=height, frameRate=rate, frame_rate=rate, sar="1:1")
    return entry


def stream_address(site, host, part, stream, serial, mid, order):
    """An address on a video server, signed by the site and carrying the serial
    that expire_addresses() compares against."""
    cid = part.cid
    path = "/upgcxcode/%02d/%02d/%d/%d-1-%d.m4s" % (cid % 100, cid // 100 % 100, cid, cid, stream.code)
    deadline = int(time.time()) + site.setting("address_lifetime")
    query = [("e", str(serial)), ("uipk", "5"), ("nbs", "1"), ("deadline", str(deadline)),
             ("gen", "playurlv2"), ("os", "mcdn" if "mcdn" in host else "cosbv"), ("oi", "2130706433"),
             ("trid", uuid.uuid4().hex), ("mid", str(mid or 0)), ("platform", "pc"),
             ("upsig", site.address_signature(path, serial, deadline)),
             ("uparams", "e,uipk,nbs,deadline,gen,os,oi,trid,mid,platform"), ("bvc", "vod"),
             ("nettype", "0"), ("orderid", "%d,3" % min(order, 1)), ("buvid", ""), ("build", "0"),
             ("f", "u_0_0"), ("agrr", "0"), ("bw", "40000"), ("logo", "80000000")]
    return "https://%s%s?%s" % (host, path, urllib.parse.urlencode(query, safe=","))


def _check_signature(site, query):
    img, sub = site.setting("wbi_keys")
    params = dict(query)
    given = params.pop("w_rid", "")
    if not given or given != wbi.w_rid(params, wbi.mixin_key(img, sub)):
        raise ApiError(-352)
    max_age = site.setting("wts_max_age")
    wts = _number(params.get("wts"))
    if wts is None or (max_age is not None and abs(time.time() - wts) > max_age):
        raise ApiError(-352)


def _number(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


# -- passport.bilibili.com ----------------------------------------------------

def qr_generate(site, request, video):
    key = site.qr_generate()
    url = ("https://account.bilibili.com/h5/account-h5/auth/scan-web?navhide=1&callback=close"
           "&qrcode_key=%s&from=" % key)
    return envelope(0, {"url": url, "qrcode_key": key})


def qr_poll(site, request, video):
    code, message, cookies = site.qr_poll(request.query.get("qrcode_key", ""))
    data = {"url": "", "refresh_token": "", "timestamp": 0, "code": code, "message": message}
    if cookies is None:
        return envelope(0, data)
    expires = int(time.time()) + 15552000
    fields = [("DedeUserID", cookies["DedeUserID"]), ("DedeUserID__ckMd5", cookies["DedeUserID__ckMd5"]),
              ("Expires", str(expires)), ("SESSDATA", cookies["SESSDATA"]), ("bili_jct", cookies["bili_jct"]),
              ("gourl", "https://www.bilibili.com")]
    data.update(url="https://passport.biligame.com/x/passport-login/web/crossDomain?"
                + urllib.parse.urlencode(fields, safe="%"),
                refresh_token=uuid.uuid4().hex, timestamp=int(time.time() * 1000))
    reply = envelope(0, data)
    reply["_cookies"] = [_set_cookie(name, cookies[name], expires)
                         for name in ("SESSDATA", "bili_jct", "DedeUserID", "DedeUserID__ckMd5", "sid")]
    return reply


def _set_cookie(name, value, expires):
    when = time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime(expires))
    extra = "; HttpOnly; Secure" if name == "SESSDATA" else ""
    return "%s=%s; Path=/; Domain=bilibili.com; Expires=%s%s" % (name, value, when, extra)


# -- the endpoints and their faults --------------------------------------------

API_ENDPOINTS = {
    ("api.bilibili.com", "/x/web-interface/nav"): ("nav", nav),
    ("api.bilibili.com", "/x/frontend/finger/spi"): ("spi", spi),
    ("api.bilibili.com", "/x/web-interface/view"): ("view", view),
    ("api.bilibili.com", "/x/web-interface/wbi/view"): ("view", view),
    ("api.bilibili.com", "/x/player/wbi/playurl"): ("playurl", lambda s, r, v: playurl(s, r, v, True)),
    ("api.bilibili.com", "/x/player/playurl"): ("playurl", lambda s, r, v: playurl(s, r, v, False)),
    ("passport.bilibili.com", "/x/passport-login/web/qrcode/generate"): ("qr_generate", qr_generate),
    ("passport.bilibili.com", "/x/passport-login/web/qrcode/poll"): ("qr_poll", qr_poll),
}


def video_of(site, query):
    """The video a request names by bvid, aid/avid or cid, else None."""
    video = site.find_video(bvid=query.get("bvid"), aid=query.get("aid") or query.get("avid"))
    if video is None and query.get("cid"):
        part = site.find_part(_number(query.get("cid")))
        video = part.video if part else None
    return video


def answer_api(site, request, host):
    endpoint, handler = API_ENDPOINTS.get((host, request.path), (None, None))
    if handler is None:
        return json_reply(envelope(-404, None), status=404)
    video = video_of(site, request.query)
    faults = site.take_faults(("delay", "http_page", "garbage", "code", "mangle"),
                              video=video, endpoint=endpoint)
    by_kind = {}
    for fault in faults:
        by_kind.setdefault(fault.kind, fault.params)
    if "delay" in by_kind:
        site.sleep(by_kind["delay"]["seconds"])
    if "http_page" in by_kind:
        return text_reply(by_kind["http_page"]["status"], BLOCKED_PAGE, "text/html; charset=utf-8")
    if "garbage" in by_kind:
        return text_reply(200, by_kind["garbage"]["body"], "application/json; charset=utf-8")
    try:
        if "code" in by_kind:
            raise ApiError(by_kind["code"]["code"], by_kind["code"]["message"])
        value = handler(site, request, video)
    except ApiError as error:
        value = envelope(error.code, None, error.message)
    cookies = value.pop("_cookies", [])
    if "mangle" in by_kind:
        value = mangle(value, by_kind["mangle"]["remove"], by_kind["mangle"]["set"])
    reply = json_reply(value, headers=[("Set-Cookie", c) for c in cookies])
    reply.api_code = value.get("code") if isinstance(value, dict) else None
    return reply


def mangle(value, remove, replace):
    """A copy of a reply with members removed or replaced; a path is the
    member names and list indexes joined by dots ("data.dash.video.0.baseUrl")."""
    value = copy.deepcopy(value)
    for path in remove:
        parent, last = _walk(value, path)
        if parent is not None:
            try:
                del parent[int(last) if isinstance(parent, list) else last]
            except (KeyError, IndexError, ValueError):
                pass
    for path, new in replace.items():
        parent, last = _walk(value, path)
        if isinstance(parent, list):
            parent[int(last)] = new
        elif parent is not None:
            parent[last] = new
    return value


def _walk(value, path):
    *steps, last = path.split(".")
    for step in steps:
        try:
            value = value[int(step)] if isinstance(value, list) else value[step]
        except (KeyError, IndexError, ValueError, TypeError):
            return None, last
    return (value if isinstance(value, (dict, list)) else None), last


# -- b23.tv and www.bilibili.com ----------------------------------------------

def answer_short_link(site, request):
    code = request.path.strip("/")
    location = site.short_link_target(code)
    if location is None:
        return text_reply(404, "<html><body>404 短链接不存在</body></html>", "text/html; charset=utf-8")
    return Reply(302, [("Location", location)], "", "text/html; charset=utf-8")


def answer_page(site, request):
    parts = request.path.strip("/").split("/")
    video = None
    if len(parts) == 2 and parts[0] == "video":
        name = parts[1]
        video = site.find_video(aid=name[2:]) if name.lower().startswith("av") else site.find_video(bvid=name)
    if video is None:
        return text_reply(404, "<html><body>啥都木有</body></html>", "text/html; charset=utf-8")
    page = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s_哔哩哔哩_bilibili</title></head>"
            "<body><h1>%s</h1><script>window.__INITIAL_STATE__=%s;</script></body></html>"
            % (html.escape(video.title), html.escape(video.title),
               go_json({"bvid": video.bvid, "aid": video.aid})))
    return text_reply(200, page, "text/html; charset=utf-8")
