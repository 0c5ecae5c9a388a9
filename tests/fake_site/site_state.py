"""The fake site's state, shared by every listener: the catalogue, settings,
scripted faults, signed-in sessions, QR sign-ins, short links, the stream
addresses handed out, and the recorded requests. Every change goes through
Site's methods, which the control interface and the Python API both call."""

import hashlib
import hmac
import os
import secrets
import threading
import time

import catalogue

# The keys of the signing test vector, so a test can sign by hand.
IMG_KEY = "7cd084941338484aae1ad9425b84077c"
SUB_KEY = "4932caff0ff746eab6f01bf08b70ac45"

DEFAULT_SETTINGS = {
    "guest_max_quality": 32,  # the best quality a guest (or a revoked session) gets
    "require_buvid3": True,  # playurl answers -352 without a buvid3 cookie
    "wts_max_age": 600,  # seconds a signed request's wts may be off; None: any
    "qr_lifetime": 180,  # seconds until a QR sign-in code expires by itself
    "qr_auto": False,  # each poll moves a QR code on: scanned, then confirmed
    "wbi_keys": [IMG_KEY, SUB_KEY],
    "pic_origin": "http://i0.hdslb.com",
    "address_lifetime": 7200,  # seconds a stream address stays valid
}

# Fault kinds and their parameters with defaults (None: required).
SERVER_FAULTS = {
    "drop": {"after": 0},
    "status": {"status": 503, "first_address": False},
    "rate": {"bytes_per_second": None},
    "stall": {"after": 0, "seconds": 60.0},
    "concurrency": {"limit": None, "status": 429},
}
API_FAULTS = {
    "code": {"code": None, "message": None},
    "http_page": {"status": 412},
    "garbage": {"body": "<html><body>this is not JSON</body></html>"},
    "mangle": {"remove": [], "set": {}},
    "delay": {"seconds": None},
}
FAULT_SCOPE = ("video", "stream", "host", "endpoint", "times")
ENDPOINTS = ("nav", "spi", "view", "playurl", "qr_generate", "qr_poll")

DEFAULT_SHORT_LINKS = {"vtl0001": {"video": "single"}, "vtl0002": {"video": "parts", "p": 2}}


class ControlError(ValueError):
    """A control request that cannot be carried out; the message says why."""


class Fault:
    def __init__(self, kind, scope, params):
        self.kind, self.params = kind, params
        self.video, self.stream = scope.get("video"), scope.get("stream")
        self.host, self.endpoint = scope.get("host"), scope.get("endpoint")
        self.times = scope.get("times")

    def matches(self, video=None, stream=None, authority=None, endpoint=None):
        if self.video is not None and (video is None or video.bvid != self.video):
            return False
        if self.stream is not None and (stream is None or self.stream not in (stream.kind, stream.id)):
            return False
        if self.host is not None and authority != self.host:
            return False
        return self.endpoint is None or self.endpoint == endpoint

    def describe(self):
        scope = {k: getattr(self, k) for k in FAULT_SCOPE if getattr(self, k) is not None}
        return dict(scope, kind=self.kind, **self.params)


def _fault(kind, fields):
    table = SERVER_FAULTS.get(kind) or API_FAULTS.get(kind)
    if table is None:
        raise ControlError("unknown fault kind %r (known: %s)"
                           % (kind, ", ".join(list(SERVER_FAULTS) + list(API_FAULTS))))
    unknown = set(fields) - set(table) - set(FAULT_SCOPE)
    if unknown:
        raise ControlError("fault %s takes no %s" % (kind, ", ".join(sorted(unknown))))
    params = {}
    for name, default in table.items():
        value = fields.get(name, default)
        if value is None and name != "message":
            raise ControlError("fault %s needs %s" % (kind, name))
        params[name] = value
    if fields.get("endpoint") not in (None,) + ENDPOINTS:
        raise ControlError("unknown endpoint %r (known: %s)" % (fields["endpoint"], ", ".join(ENDPOINTS)))
    times = fields.get("times")
    if times is not None and (not isinstance(times, int) or times < 1):
        raise ControlError("times must be a positive number")
    return Fault(kind, {k: fields.get(k) for k in FAULT_SCOPE}, params)


class Site:
    def __init__(self, media_dir, pic_origin=None):
        catalogue.prepare_media(media_dir)
        self.media_dir = media_dir
        self.folder = catalogue.MediaFolder(media_dir)
        self.default_pic_origin = pic_origin or DEFAULT_SETTINGS["pic_origin"]
        self.secret = secrets.token_bytes(16)
        self.lock = threading.RLock()
        self.wake = threading.Event()
        self.reset()
        for video in list(self.catalogue.videos.values()):
            self.picture_path(video.pic(self.default_pic_origin).rsplit("/", 1)[-1])

    # -- reset and settings -------------------------------------------------

    def reset(self):
        """Back to the state at start: built-in catalogue, default settings, no
        faults, sessions, QR codes or recorded requests; addresses handed out
        before stay valid."""
        with self.lock:
            self.catalogue = catalogue.Catalogue(self.folder)
            self.settings = dict(DEFAULT_SETTINGS, pic_origin=self.default_pic_origin)
            self.faults = []
            self.sessions = {}
            self.qr_codes = {}
            self.latest_qr = None
            self.short_links = dict(DEFAULT_SHORT_LINKS)
            self.recorded = []
            self.transfers = []
            self.serial = self.expired_below = 0
            self.wake.set()  # ends stalls and delays still waiting
            self.wake = threading.Event()

    def update_settings(self, **changes):
        with self.lock:
            unknown = set(changes) - set(self.settings)
            if unknown:
                raise ControlError("unknown settings: %s" % ", ".join(sorted(unknown)))
            self.settings.update(changes)
            return dict(self.settings)

    def setting(self, name):
        with self.lock:
            return self.settings[name]

    def sleep(self, seconds):
        """Waits for `seconds`, or less when the site is reset or stopped."""
        self.wake.wait(seconds)

    def stop(self):
        self.wake.set()

    # -- catalogue -----------------------------------------------------------

    def put_video(self, description):
        with self.lock:
            try:
                return self.describe_video(self.catalogue.put(description))
            except catalogue.DescriptionError as error:
                raise ControlError(str(error))

    def describe_video(self, video):
        return {"name": video.name, "aid": video.aid, "bvid": video.bvid, "title": video.title,
                "pic": video.pic(self.settings["pic_origin"]), "qualities": video.qualities,
                "codecs": video.codecs, "audio": video.audio, "hosts": video.hosts,
                "parts": [{"page": p.page, "cid": p.cid, "part": p.name, "media": p.media}
                          for p in video.parts]}

    def videos(self):
        with self.lock:
            return [self.describe_video(v) for v in self.catalogue.videos.values()]

    def find_video(self, bvid=None, aid=None, name=None):
        with self.lock:
            if name:
                return self.catalogue.named(name)
            return self.catalogue.find(bvid, aid)

    def find_part(self, cid):
        with self.lock:
            return self.catalogue.parts.get(cid)

    def picture_path(self, file_name):
        """The cover picture served under `file_name`, made on first use; None
        when no video has it."""
        with self.lock:
            video = self.catalogue.by_picture(file_name, self.settings["pic_origin"])
        if video is None:
            return None
        path = os.path.join(self.media_dir, "covers", hashlib.sha1(file_name.encode()).hexdigest() + ".jpg")
        catalogue.make_picture(path, video.bvid)
        return path

    # -- faults --------------------------------------------------------------

    def add_fault(self, kind=None, **fields):
        fault = _fault(kind, fields)
        with self.lock:
            self.faults.append(fault)
        return fault.describe()

    def clear_faults(self):
        with self.lock:
            self.faults.clear()

    def take_faults(self, kinds, **scope):
        """The faults of `kinds` that match, each counted as used once."""
        with self.lock:
            found = [f for f in self.faults if f.kind in kinds and f.matches(**scope)]
            for fault in found:
                self._use(fault)
        return found

    def _use(self, fault):
        if fault.times is not None:
            fault.times -= 1
            if fault.times <= 0:
                self.faults.remove(fault)

    def refusal(self, video, stream, authority, first_address):
        """(status, fault kind) when a status or concurrency fault refuses this
        transfer, else None; otherwise the transfer is counted as running."""
        with self.lock:
            scope = dict(video=video, stream=stream, authority=authority)
            for fault in self.faults:
                if not fault.matches(**scope):
                    continue
                if fault.kind == "status" and (first_address or not fault.params["first_address"]):
                    self._use(fault)
                    return fault.params["status"], fault.kind
                if fault.kind == "concurrency":
                    running = sum(1 for t in self.transfers if fault.matches(**t))
                    if running >= fault.params["limit"]:
                        self._use(fault)
                        return fault.params["status"], fault.kind
            self.transfers.append(scope)
            return None

    def transfer_done(self, video, stream, authority):
        with self.lock:
            scope = dict(video=video, stream=stream, authority=authority)
            if scope in self.transfers:
                self.transfers.remove(scope)

    # -- sessions and QR sign-in ---------------------------------------------

    def new_session(self, mid=None):
        """A signed-in session: the cookies the site sets for it."""
        with self.lock:
            mid = mid or 12345678
            sessdata = "%s%%2C%d%%2C%s%%2A%s" % (secrets.token_hex(8), int(time.time()) + 15552000,
                                                 secrets.token_hex(3), secrets.token_hex(1))
            cookies = {"SESSDATA": sessdata, "bili_jct": secrets.token_hex(16),
                       "DedeUserID": str(mid),
                       "DedeUserID__ckMd5": hashlib.md5(str(mid).encode()).hexdigest()[:16],
                       "sid": secrets.token_hex(4)}
            self.sessions[sessdata] = {"mid": mid, "revoked": False, "cookies": cookies}
            return dict(cookies)

    def revoke_session(self, SESSDATA=None):
        """Ends one session (or every one): the site treats it as a guest."""
        with self.lock:
            for sessdata, session in self.sessions.items():
                if SESSDATA in (None, sessdata):
                    session["revoked"] = True

    def user(self, cookies):
        """The signed-in user's mid for these request cookies, else None."""
        with self.lock:
            session = self.sessions.get(cookies.get("SESSDATA", ""))
            return session["mid"] if session and not session["revoked"] else None

    def qr_generate(self):
        with self.lock:
            key = secrets.token_hex(16)
            self.qr_codes[key] = {"state": "waiting", "created": time.time()}
            self.latest_qr = key
            return key

    def qr_poll(self, key):
        """(data.code, message, cookies or None) of one poll."""
        with self.lock:
            qr = self.qr_codes.get(key)
            if qr is None:
                return 86038, "二维码已失效", None
            if time.time() - qr["created"] > self.settings["qr_lifetime"] and qr["state"] != "used":
                qr["state"] = "expired"
            state = qr["state"]
            if self.settings["qr_auto"] and state in ("waiting", "scanned"):
                qr["state"] = {"waiting": "scanned", "scanned": "confirmed"}[state]
            if state == "waiting":
                return 86101, "未扫码", None
            if state == "scanned":
                return 86090, "二维码已扫码未确认", None
            if state == "confirmed":
                qr["state"] = "used"
                return 0, "", self.new_session()
            return 86038, "二维码已失效", None

    def qr_action(self, action, key=None):
        """scan, confirm or expire a QR code (the latest one by default)."""
        moves = {"scan": ("waiting",), "confirm": ("waiting", "scanned"),
                 "expire": ("waiting", "scanned", "confirmed")}
        target = {"scan": "scanned", "confirm": "confirmed", "expire": "expired"}[action]
        with self.lock:
            key = key or self.latest_qr
            qr = self.qr_codes.get(key)
            if qr is None:
                raise ControlError("no such QR code: %r" % key)
            if qr["state"] not in moves[action]:
                raise ControlError("cannot %s a QR code that is %s" % (action, qr["state"]))
            qr["state"] = target
            return {"key": key, "state": target}

    def qr_state(self):
        with self.lock:
            key = self.latest_qr
            return {"key": key, "state": self.qr_codes[key]["state"] if key else None}

    # -- short links ---------------------------------------------------------

    def add_short_link(self, code, location=None, video=None, bvid=None, p=None):
        if not code or "/" in code or (location is None) == (video is None and bvid is None):
            raise ControlError("a short link needs a code and either a location or a video")
        with self.lock:
            self.short_links[code] = {"location": location, "video": video, "bvid": bvid, "p": p}

    def short_link_target(self, code):
        with self.lock:
            link = self.short_links.get(code)
            if link is None:
                return None
            if link.get("location"):
                return link["location"]
            video = self.catalogue.named(link.get("video")) or self.catalogue.find(link.get("bvid"))
            bvid = video.bvid if video else link.get("bvid") or "BV1xx411c7mu"
        query = "?p=%d&" % link["p"] if link.get("p") else "?"
        return "https://www.bilibili.com/video/%s/%sshare_source=copy_web&vd_source=vantrel" % (bvid, query)

    # -- stream addresses ----------------------------------------------------

    def issue_serial(self):
        """A number for the addresses of one stream reply, later than every
        expire_addresses() call."""
        with self.lock:
            self.serial += 1
            return self.serial

    def expire_addresses(self):
        """Every stream address handed out so far answers 403 from now on."""
        with self.lock:
            self.expired_below = self.serial + 1

    def address_signature(self, path, serial, deadline):
        message = ("%s|%s|%s" % (path, serial, deadline)).encode()
        return hmac.new(self.secret, message, hashlib.md5).hexdigest()

    def address_refusal(self, path, query):
        """Why a stream address is refused (a text), or None when it is good."""
        try:
            serial, deadline = int(query.get("e", "")), int(query.get("deadline", ""))
        except ValueError:
            return "address without e and deadline"
        if not hmac.compare_digest(query.get("upsig", ""), self.address_signature(path, serial, deadline)):
            return "address signature does not match"
        with self.lock:
            if serial < self.expired_below:
                return "address expired (expire_addresses)"
        if deadline < time.time():
            return "address past its deadline"
        return None

    # -- recorded requests ---------------------------------------------------

    def record(self, entry):
        with self.lock:
            entry["n"] = len(self.recorded) + 1
            self.recorded.append(entry)
        return entry

    def requests(self, since=0):
        with self.lock:
            return [dict(e) for e in self.recorded[since:]]

