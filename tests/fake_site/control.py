"""The fake site's control interface: plain HTTP requests under /_control/
mapped onto the Site's methods, with JSON bodies in and out (see the table
in fake_site.py's documentation)."""

import json
import os

from site_state import ControlError

CA_DER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "certs", "ca.der")


def _faults(site, body):
    entries = body if isinstance(body, list) else [body]
    return [site.add_fault(**entry) for entry in entries]


def _requests(site, query):
    since = int(query.get("since", "0") or 0)
    return site.requests(since)


ROUTES = {
    ("POST", "reset"): lambda site, body, query: site.reset(),
    ("GET", "videos"): lambda site, body, query: site.videos(),
    ("POST", "video"): lambda site, body, query: site.put_video(body),
    ("GET", "settings"): lambda site, body, query: site.update_settings(),
    ("POST", "settings"): lambda site, body, query: site.update_settings(**body),
    ("POST", "fault"): lambda site, body, query: _faults(site, body),
    ("POST", "faults/clear"): lambda site, body, query: site.clear_faults(),
    ("POST", "expire"): lambda site, body, query: site.expire_addresses(),
    ("GET", "qr"): lambda site, body, query: site.qr_state(),
    ("POST", "qr/scan"): lambda site, body, query: site.qr_action("scan", body.get("key")),
    ("POST", "qr/confirm"): lambda site, body, query: site.qr_action("confirm", body.get("key")),
    ("POST", "qr/expire"): lambda site, body, query: site.qr_action("expire", body.get("key")),
    ("POST", "session"): lambda site, body, query: site.new_session(body.get("mid")),
    ("POST", "session/revoke"): lambda site, body, query: site.revoke_session(body.get("SESSDATA")),
    ("POST", "short-link"): lambda site, body, query: site.add_short_link(**body),
    ("GET", "requests"): lambda site, body, query: _requests(site, query),
}


def handle(site, method, target, body):
    """(status, content type, body bytes) of one control request."""
    path, _, query_string = target.partition("?")
    name = path[len("/_control/"):] if path.startswith("/_control/") else None
    if method == "GET" and name == "ca":
        with open(CA_DER, "rb") as f:
            return 200, "application/octet-stream", f.read()
    route = ROUTES.get((method, name))
    if route is None:
        known = ", ".join("%s /_control/%s" % key for key in ROUTES)
        return _json(404, {"error": "unknown control request %s %s; known: %s" % (method, target, known)})
    query = dict(pair.partition("=")[::2] for pair in query_string.split("&") if pair)
    try:
        parsed = json.loads(body.decode("utf-8")) if body.strip() else {}
        if not isinstance(parsed, (dict, list)):
            raise ControlError("the body must be a JSON object")
        result = route(site, parsed, query)
    except (ControlError, ValueError, TypeError, AttributeError) as error:
        return _json(400, {"error": str(error)})
    return _json(200, {"ok": True} if result is None else result)


def _json(status, value):
    return status, "application/json; charset=utf-8", json.dumps(value, ensure_ascii=False).encode("utf-8")
