"""The fake site's videos: the built-in catalogue, videos described by tests,
and the stream files and cover pictures behind them.

A video is described by a small dict (see DEFAULT_VIDEOS and the control
interface in fake_site.py) and expanded here into parts and streams. Stream
files are made once by tests/media/make-media into the media folder; qualities
without media of their own serve the same bytes.
"""

import fcntl
import hashlib
import os
import struct
import subprocess
import threading

import video_ids

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_MEDIA = os.path.join(HERE, "..", "media", "make-media")
MEDIA_FILES = ("avc.m4s", "hevc.m4s", "av1.m4s", "aac.m4s", "short.m4s", "short-aac.m4s")

QUALITY_NAMES = {127: "超高清 8K", 126: "杜比视界", 125: "真彩 HDR", 120: "超清 4K",
                 116: "高清 1080P60", 112: "高清 1080P+", 80: "高清 1080P", 74: "高清 720P60",
                 64: "高清 720P", 32: "清晰 480P", 16: "流畅 360P", 6: "极速 240P"}
NOMINAL_SIZE = {127: (7680, 4320), 126: (3840, 2160), 125: (3840, 2160), 120: (3840, 2160),
                116: (1920, 1080), 112: (1920, 1080), 80: (1920, 1080), 74: (1280, 720),
                64: (1280, 720), 32: (852, 480), 16: (640, 360), 6: (426, 240)}
HIGH_FRAME_RATE = (74, 116)


class Codec:
    def __init__(self, codecid, codecs, long_file, short_file):
        self.codecid, self.codecs = codecid, codecs
        self.long_file, self.short_file = long_file, short_file


# The order is the one the site lists streams of a quality in.
CODECS = {"avc": Codec(7, "avc1.640028", "avc.m4s", "short.m4s"),
          "hevc": Codec(12, "hev1.1.6.L120.90", "hevc.m4s", "hevc.m4s"),
          "av1": Codec(13, "av01.0.08M.08", "av1.m4s", "av1.m4s")}
AUDIO_IDS = (30280, 30232, 30216)  # 192K, 132K, 64K
AUDIO_CODECS = "mp4a.40.2"

MIRRORS = ["upos-sz-mirrorcos.bilivideo.com", "upos-sz-mirrorali.bilivideo.com"]
PEER_CACHE = "xy1x2x3x4xy.mcdn.bilivideo.cn:4483"
DEFAULT_HOSTS = MIRRORS + [PEER_CACHE]

# The built-in catalogue. "name" is how tests refer to them; the BV ids follow
# from the av numbers (listed in fake_site.py's documentation).
DEFAULT_VIDEOS = [
    {"name": "single", "aid": 170001, "title": "Vantrel 测试视频：三种编码",
     "qualities": [80, 64, 32, 16], "codecs": ["avc", "hevc", "av1"]},
    {"name": "silent", "aid": 99999999, "title": "无声的测试视频",
     "qualities": [64, 32, 16], "codecs": ["avc"], "audio": []},
    {"name": "parts", "aid": 310002, "title": "分P测试视频",
     "qualities": [64, 32, 16], "codecs": ["avc"], "audio": [30280, 30216],
     "parts": ["第一集 开场", "第二集 中段", "第三集：结尾?"],
     "hosts": [PEER_CACHE, "upos-sz-mirrorhw.bilivideo.com", "pcdn-a1.szbdyd.com"]},
    {"name": "hfr", "aid": 620004, "title": "60帧测试视频",
     "qualities": [116, 80, 74, 32, 16], "codecs": ["avc"]},
    {"name": "unsafe_title", "aid": 880005,
     "title": '文件名测试：<a>/b\\c|d?e*"f" CON. ', "qualities": [64, 32, 16], "codecs": ["avc"]},
    {"name": "label_title", "aid": 1080006, "title": "【1080P】标题里有1080P，视频只有480P",
     "qualities": [32, 16], "codecs": ["avc"]},
]
SPEC_KEYS = {"name", "aid", "bvid", "title", "pic", "desc", "qualities", "codecs", "audio",
             "parts", "hosts", "media"}


class DescriptionError(ValueError):
    """A video description that cannot be served; the message says why."""


def prepare_media(media_dir):
    """Makes the stream files once; later starts find them and cost nothing.
    A lock keeps fakes starting at once from making them side by side."""
    def complete():
        return all(os.path.isfile(os.path.join(media_dir, name)) for name in MEDIA_FILES)
    if complete():
        return
    os.makedirs(media_dir, exist_ok=True)
    with open(os.path.join(media_dir, ".making"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if complete():
            return
        result = subprocess.run(["bash", MAKE_MEDIA, media_dir], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("making the test media in %s failed (is ffmpeg installed?):\n%s"
                           % (media_dir, result.stderr[-2000:]))


class MediaFile:
    """A stream file: its size, its init and index byte ranges, its duration."""

    def __init__(self, path):
        self.path = path
        self.size = os.path.getsize(path)
        self.init_range, self.index_range, self.duration = "0-0", "0-0", 0.0
        with open(path, "rb") as f:
            self._read_boxes(f)

    def _read_boxes(self, f):
        at = 0
        while at + 8 <= self.size:
            f.seek(at)
            size, kind = struct.unpack(">I4s", f.read(8))
            if size == 1:
                size = struct.unpack(">Q", f.read(8))[0]
            if size < 8:
                break
            if kind == b"moov":
                self.init_range = "0-%d" % (at + size - 1)
            elif kind == b"sidx":
                self.index_range = "%d-%d" % (at, at + size - 1)
                self.duration = self._sidx_duration(f.read(size - 8))
                break
            at += size

    @staticmethod
    def _sidx_duration(box):
        version = box[0]
        timescale = struct.unpack(">I", box[8:12])[0]
        at = 12 + (8 if version == 0 else 16) + 2
        count = struct.unpack(">H", box[at:at + 2])[0]
        at += 2
        total = sum(struct.unpack(">I", box[at + 12 * i + 4:at + 12 * i + 8])[0]
                    for i in range(count))
        return total / timescale if timescale else 0.0


class MediaFolder:
    """Stream files by name (in the media folder) or by absolute path, read once."""

    def __init__(self, media_dir):
        self.media_dir = media_dir
        self._files = {}
        self._lock = threading.Lock()

    def get(self, name):
        path = name if os.path.isabs(name) else os.path.join(self.media_dir, name)
        with self._lock:
            found = self._files.get(path)
            if found is None or found.size != os.path.getsize(path):
                found = self._files[path] = MediaFile(path)
        return found


class Stream:
    """One entry of dash.video or dash.audio; `code` names it in its address."""

    def __init__(self, kind, quality, media, codecid=0, codecs=AUDIO_CODECS):
        self.kind, self.id, self.media = kind, quality, media
        self.codecid, self.codecs = codecid, codecs
        self.code = codecid * 1000 + quality if kind == "video" else quality


class Part:
    def __init__(self, video, page, name, media):
        self.video, self.page, self.name, self.media = video, page, name, media
        self.cid = video.aid * 100 + page

    def duration(self, folder):
        return folder.get(self.media.get("avc") or next(iter(self.media.values()))).duration

    def streams(self, folder):
        video = [Stream("video", q, folder.get(self.media[c]), CODECS[c].codecid, CODECS[c].codecs)
                 for q in self.video.qualities for c in self.video.codecs]
        audio = [Stream("audio", a, folder.get(self.media["audio"])) for a in self.video.audio]
        return video, audio


class Video:
    def __init__(self, description):
        self.description = description
        self.name = description.get("name", "")
        self.aid, self.bvid = _ids(description)
        self.title = description.get("title", "测试视频 %s" % self.bvid)
        self.desc = description.get("desc", "本地测试站点的视频")
        self.explicit_pic = description.get("pic")
        self.qualities = sorted(_int_list(description, "qualities", [80, 64, 32, 16]), reverse=True)
        if not self.qualities:
            raise DescriptionError("a video needs at least one quality")
        codecs = description.get("codecs", ["avc"])
        if not isinstance(codecs, list) or not codecs or set(codecs) - set(CODECS):
            raise DescriptionError("codecs must be a list of some of %s" % ", ".join(CODECS))
        self.codecs = [c for c in CODECS if c in codecs]
        self.audio = sorted(_int_list(description, "audio", list(AUDIO_IDS)), reverse=True)
        hosts = description.get("hosts", DEFAULT_HOSTS)
        if not hosts or not isinstance(hosts, list) or not all(isinstance(h, str) and h for h in hosts):
            raise DescriptionError("hosts must be a list of host[:port] texts")
        self.hosts = [h[:-len(":443")] if h.endswith(":443") else h for h in hosts]
        parts = description.get("parts", [None])
        if not isinstance(parts, list) or not parts:
            raise DescriptionError("parts must be a list of part names (or {\"part\", \"media\"})")
        if not all(isinstance(m, dict) for m in [description.get("media", {})] +
                   [p.get("media", {}) for p in parts if isinstance(p, dict)]):
            raise DescriptionError("media must be an object {kind: file}")
        self.parts = [self._part(i + 1, p) for i, p in enumerate(parts)]

    def _part(self, page, entry):
        # Later parts get the short media where there is one, so that parts differ.
        name = entry.get("part") if isinstance(entry, dict) else entry
        short = page > 1
        media = {c: (CODECS[c].short_file if short else CODECS[c].long_file) for c in self.codecs}
        if self.audio:
            media["audio"] = "short-aac.m4s" if short else "aac.m4s"
        media.update(self.description.get("media", {}))
        if isinstance(entry, dict):
            media.update(entry.get("media", {}))
        return Part(self, page, name if name is not None else "P%d" % page, media)

    def pic(self, origin):
        if self.explicit_pic:
            return self.explicit_pic
        return "%s/bfs/archive/%s.jpg" % (origin, hashlib.sha1(self.bvid.encode()).hexdigest())

    def duration(self, folder):
        return sum(part.duration(folder) for part in self.parts)


def _ids(description):
    try:
        if "bvid" in description:
            aid = video_ids.bv_to_av(description["bvid"])
            if "aid" in description and description["aid"] != aid:
                raise DescriptionError("aid %r and bvid %r name different videos"
                                       % (description["aid"], description["bvid"]))
            return aid, video_ids.av_to_bv(aid)
        aid = description.get("aid")
        if not isinstance(aid, int):
            raise DescriptionError("a video needs an aid (a number) or a bvid")
        return aid, video_ids.av_to_bv(aid)
    except ValueError as error:
        raise DescriptionError(str(error))


def _int_list(description, key, default):
    value = description.get(key, default)
    if value is None:
        return []
    if not isinstance(value, list) or not all(isinstance(v, int) for v in value):
        raise DescriptionError("%s must be a list of numbers" % key)
    return value


class Catalogue:
    """The videos by BV id and their parts by cid; changed by tests at any time."""

    def __init__(self, folder):
        self.folder = folder
        self.videos = {}
        self.parts = {}
        for description in DEFAULT_VIDEOS:
            self.put(description)

    def put(self, description):
        """Adds a video, or changes the one with the same id (the given keys
        replace those it had). Returns the video."""
        unknown = set(description) - SPEC_KEYS
        if unknown:
            raise DescriptionError("unknown keys: %s" % ", ".join(sorted(unknown)))
        aid, bvid = _ids(description)
        old = self.videos.get(bvid)
        video = Video(dict(old.description, **description) if old else dict(description))
        for part in video.parts:
            for name in part.media.values():
                try:
                    self.folder.get(name)
                except OSError as error:
                    raise DescriptionError("media file %s: %s" % (name, error.strerror))
        if old:
            for part in old.parts:
                self.parts.pop(part.cid, None)
        self.videos[bvid] = video
        for part in video.parts:
            self.parts[part.cid] = part
        return video

    def find(self, bvid=None, aid=None):
        if bvid:
            return self.videos.get(bvid)
        if aid:
            try:
                return self.videos.get(video_ids.av_to_bv(int(aid)))
            except ValueError:
                return None
        return None

    def named(self, name):
        return next((v for v in self.videos.values() if v.name == name), None)

    def by_picture(self, file_name, origin):
        return next((v for v in self.videos.values()
                     if v.pic(origin).rsplit("/", 1)[-1] == file_name), None)


def make_picture(path, seed):
    """A small JPEG, its colours drawn from `seed`, made once by ffmpeg."""
    if os.path.isfile(path):
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    hue = int(hashlib.sha1(seed.encode()).hexdigest()[:4], 16) % 360
    scratch = "%s.%d.%d.tmp" % (path, os.getpid(), threading.get_ident())
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi",
                    "-i", "testsrc2=size=320x200:rate=1", "-frames:v", "1",
                    "-vf", "hue=h=%d" % hue, "-q:v", "4", "-f", "image2", scratch],
                   check=True, capture_output=True)
    os.replace(scratch, path)
