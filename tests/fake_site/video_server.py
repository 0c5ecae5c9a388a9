"""The fake site's video servers (mirrors and peer caches alike) and picture
servers: stream files by the addresses playurl handed out, with Range, the
Referer and User-Agent checks, expired addresses and the scripted transfer
faults; cover pictures by their archive file names."""

import hashlib
import re
import urllib.parse

from exchange import Reply, text_reply

STREAM_PATH = re.compile(r"^/upgcxcode/\d+/\d+/(\d+)/(\d+)-1-(\d+)\.m4s$")
BAD_RANGE = "bad"


def answer_stream(site, request):
    match = STREAM_PATH.match(request.path)
    if not match or match.group(1) != match.group(2):
        return text_reply(404, "no stream at this address\n")
    why = _forbidden(request) or site.address_refusal(request.path, request.query)
    if why:
        return text_reply(403, why + "\n")
    part = site.find_part(int(match.group(1)))
    stream = _stream(site, part, int(match.group(3)))
    if stream is None:
        return text_reply(404, "no such stream\n")
    video, authority = part.video, request.authority
    refused = site.refusal(video, stream, authority, first_address=authority == video.hosts[0])
    if refused:
        return text_reply(refused[0], "refused by the %s fault\n" % refused[1])
    reply = ranged_reply(request, stream.media.path, stream.media.size, "video/mp4")
    reply.on_done.append(lambda: site.transfer_done(video, stream, authority))
    for fault in site.take_faults(("drop", "stall", "rate"), video=video, stream=stream, authority=authority):
        params = fault.params
        if fault.kind == "drop":
            reply.drop_after = min(params["after"], reply.drop_after or params["after"])
        elif fault.kind == "stall":
            reply.stall = (params["after"], params["seconds"])
        else:
            reply.rate = min(params["bytes_per_second"], reply.rate or params["bytes_per_second"])
    return reply


def _forbidden(request):
    """Why the servers refuse this request's headers, or None."""
    host = urllib.parse.urlsplit(request.header("Referer") or "").hostname or ""
    if host != "bilibili.com" and not host.endswith(".bilibili.com"):
        return "a Referer under .bilibili.com is required"
    if not (request.header("User-Agent") or "").strip():
        return "a User-Agent is required"
    return None


def _stream(site, part, code):
    if part is None:
        return None
    video, audio = part.streams(site.folder)
    return next((s for s in video + audio if s.code == code), None)


def parse_range(header, size):
    """(first, last) byte of a Range header, None for the whole body (no
    header, another unit, several ranges), or BAD_RANGE."""
    if header is None:
        return None
    unit, _, ranges = header.partition("=")
    if unit.strip().lower() != "bytes" or "," in ranges:
        return None
    first, dash, last = ranges.strip().partition("-")
    try:
        if not dash or (not first and not last):
            return BAD_RANGE
        if not first:
            count = int(last)
            return (max(0, size - count), size - 1) if count > 0 and size else BAD_RANGE
        start = int(first)
        end = int(last) if last else size - 1
    except ValueError:
        return BAD_RANGE
    if start < 0 or start >= size or end < start:
        return BAD_RANGE
    return start, min(end, size - 1)


def ranged_reply(request, path, size, content_type):
    """200, 206 or 416 for a file, by the request's Range header."""
    headers = [("Accept-Ranges", "bytes"), ("Content-Type", content_type),
               ("ETag", '"%s"' % hashlib.md5(("%s:%d" % (path, size)).encode()).hexdigest()[:16])]
    wanted = parse_range(request.header("Range"), size)
    if wanted == BAD_RANGE:
        return Reply(416, headers + [("Content-Range", "bytes */%d" % size)])
    if wanted is None:
        reply = Reply(200, headers)
        reply.file = (path, 0, size)
        return reply
    first, last = wanted
    reply = Reply(206, headers + [("Content-Range", "bytes %d-%d/%d" % (first, last, size))])
    reply.file = (path, first, last - first + 1)
    return reply


def answer_picture(site, request):
    name = request.path.rsplit("/", 1)[-1]
    path = site.picture_path(name) if request.path.startswith("/bfs/archive/") else None
    if path is None:
        return text_reply(404, "no such picture\n")
    reply = Reply(200, [("Content-Type", "image/jpeg")])
    with open(path, "rb") as f:
        reply.body = f.read()
    return reply
