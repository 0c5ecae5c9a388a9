"""The site's request signing (WBI): the mixin key from the two daily keys, and
the w_rid of a query (MD5 of the sorted, filtered, percent-encoded query and the
mixin key)."""

import hashlib
import urllib.parse

MIXIN_ORDER = (46, 47, 18, 2, 53, 8, 23, 32, 15, 50, 10, 31, 58, 3, 45, 35, 27, 43, 5, 49,
               33, 9, 42, 19, 29, 28, 14, 39, 12, 38, 41, 13, 37, 48, 7, 16, 24, 55, 40, 61,
               26, 17, 0, 1, 60, 51, 30, 4, 22, 25, 54, 21, 56, 59, 6, 63, 57, 62, 11, 36,
               20, 34, 44, 52)
FILTERED = str.maketrans("", "", "!'()*")


def mixin_key(img_key, sub_key):
    raw = img_key + sub_key
    return "".join(raw[i] for i in MIXIN_ORDER if i < len(raw))[:32]


def canonical_query(params):
    """k=v&... sorted by key, values without !'()*, both percent-encoded
    (upper-case hex, space as %20)."""
    quote = lambda text: urllib.parse.quote(str(text), safe="")
    return "&".join("%s=%s" % (quote(k), quote(str(v).translate(FILTERED)))
                    for k, v in sorted(params.items()))


def w_rid(params, mixin):
    return hashlib.md5((canonical_query(params) + mixin).encode("utf-8")).hexdigest()


def signed_query(params, mixin, wts):
    """The query a client sends: the parameters with wts, then &w_rid=."""
    params = dict(params, wts=wts)
    return canonical_query(params) + "&w_rid=" + w_rid(params, mixin)
