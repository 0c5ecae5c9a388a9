"""Video ids of the site: av numbers and BV ids, and the conversion between them.

A BV id is "BV1" and 9 characters of ALPHABET. The av number is XORed with
XOR_CODE under a 51-bit mask, written in base 58 and two character pairs are
swapped. Only BV ids that convert back to themselves belong to a video.
"""

ALPHABET = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf"
XOR_CODE = 23442827791579
MAX_AID = 1 << 51
MASK = MAX_AID - 1
SWAPS = ((3, 9), (4, 7))


def _swap(chars):
    for a, b in SWAPS:
        chars[a], chars[b] = chars[b], chars[a]
    return chars


def av_to_bv(aid):
    if not 0 < aid < MAX_AID:
        raise ValueError("av number out of range: %r" % aid)
    chars = list("BV1000000000")
    value = (MAX_AID | aid) ^ XOR_CODE
    at = len(chars) - 1
    while value:
        value, digit = divmod(value, len(ALPHABET))
        chars[at] = ALPHABET[digit]
        at -= 1
    return "".join(_swap(chars))


def bv_to_av(bvid):
    """The av number of a BV id; ValueError when no video can have that id."""
    if len(bvid) != 12 or bvid[:3] not in ("BV1", "bv1") or \
            any(c not in ALPHABET for c in bvid[3:]):
        raise ValueError("not a BV id: %r" % bvid)
    chars = _swap(list("BV" + bvid[2:]))
    value = 0
    for c in chars[3:]:
        value = value * len(ALPHABET) + ALPHABET.index(c)
    aid = (value & MASK) ^ XOR_CODE
    if not 0 < aid < MAX_AID or av_to_bv(aid) != "BV" + bvid[2:]:
        raise ValueError("no av number gives the BV id %r" % bvid)
    return aid
