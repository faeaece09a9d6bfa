#!/usr/bin/env python3
"""Writes the binary seed inputs of the fuzz corpus (images, alpha tints, saved and typed serializer streams); the
text seeds are kept by hand."""
import base64
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def png(width, height, color_type, bit_depth, rows, palette=None, interlace=0):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    out += chunk(b"IDAT", zlib.compress(raw))
    return out + chunk(b"IEND", b"")


def jpeg_gray_8x8():
    """A baseline 8 x 8 grey JPEG: one DC category-0 code and an end-of-block, both one bit long."""
    out = b"\xff\xd8"
    out += b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64                      # quantisation
    out += b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 8, 8, 1) + b"\x01\x11\x00"             # frame
    dc = b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00"                                          # DC table 0
    ac = b"\x10" + b"\x01" + b"\x00" * 15 + b"\x00"                                          # AC table 0: EOB
    out += b"\xff\xc4" + struct.pack(">H", 2 + len(dc) + len(ac)) + dc + ac
    out += b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"             # scan
    out += b"\x3f"                                                                          # 0, 0, padding
    return out + b"\xff\xd9"


# --- the binary serializer: values back to back, small numbers in one byte ---
def zint(v):
    return bytes([v]) if 0 <= v <= 127 else b"\x80" + struct.pack("<i", v)


def zstr(text):
    if text is None:
        return b"\x00"
    data = text.encode()
    return zint(len(data) + 1) + data


# Type descriptors as tuples: ("PInt",), ("PArray", t), ("PMap", k, v), ("PEnum", name), ("PObj", [(name, t, opt)]).
KINDS = ["PInt", "PFloat", "PBool", "PString", "PBytes", "PSerializable", "PEnum", "PMap", "PArray", "PObj",
         "PAlias", "PVector", "PNull", "PUnknown", "PDynamic", "PInt64", "PFlags", "PStruct"]


def ztype(t):
    out = bytes([KINDS.index(t[0]) + 1])
    if t[0] in ("PSerializable", "PEnum"):
        return out + zstr(t[1])
    if t[0] == "PObj":
        out += zint(len(t[1]) + 1)
        for name, ft, opt in t[1]:
            out += zint(3 + 1) + zstr(name) + bytes([1 if opt else 0]) + ztype(ft)
        return out
    for arg in t[1:]:
        out += ztype(arg)
    return out


def zschema(fields, final=True):
    """The fields of a schema (no uid): final flag, names, types."""
    return (bytes([1 if final else 0]) + zint(len(fields) + 1) + b"".join(zstr(n) for n, _ in fields)
            + zint(len(fields) + 1) + b"".join(ztype(t) for _, t in fields))


def zsaved(classes, content):
    """A saved stream: classes are (name, saved index, fields, checksum matches) with their schemas."""
    header = zstr("HXS") + b"\x01"
    block = b""
    for uid, (name, index, fields, matches) in enumerate(classes, start=1):
        body = zschema(fields)
        crc = zlib.crc32(b"\x00" + body) ^ (0 if matches else 1)
        header += zstr(name) + struct.pack(">H", index) + struct.pack("<I", crc)
        block += zint(uid) + body
    return header + b"\x00" + zint(len(block)) + block + content


def zbits_seeds():
    pint, pstring = ("PInt",), ("PString",)
    pos = ("PObj", [("x", pint, False), ("tag", pstring, True)])
    saved_now = [("count", pint), ("name", pstring), ("items", ("PArray", ("PNull", pint))),
                 ("next", ("PSerializable", "fuzz.Saved")), ("extra", ("PDynamic",)), ("pos", pos),
                 ("table", ("PMap", pstring, ("PFloat",))), ("kind", ("PEnum", "zbits.PropTypeDesc")),
                 ("big", ("PInt64",)), ("part", ("PStruct",))]
    # Two objects, the second referring to the first; the first holds a structure, the second refers back to it.
    first = (zint(20) + zint(5) + zstr("one") + zint(3) + b"\x01\x07\x00" + b"\x00" + b"\x07\x01\x03\x01"
             + zint(2) + zint(4) + zstr("t") + zint(2) + zstr("k") + struct.pack("<f", 1.5) + ztype(("PArray", pstring))
             + struct.pack("<q", -2) + b"\x03" + zstr("fuzz.Part") + zint(9) + b"\xff")
    second = (zint(21) + zint(300) + zstr(None) + b"\x00" + zint(20) + b"\x00" + zint(1) + zint(0)
              + b"\x00" + b"\x00" + struct.pack("<q", 1 << 40) + b"\x02\x00")
    # The program registers eleven classes first: the class is at index 11, and at 7 in the moved one.
    put("ZbitsSaved", "same-layout", zsaved([("fuzz.Saved", 11, saved_now, True)], first + second))
    put("ZbitsSaved", "moved-class", zsaved([("fuzz.Saved", 7, saved_now, True)], first))
    old = [("name", pstring), ("count", pint), ("gone", ("PFloat",)), ("next", ("PSerializable", "fuzz.Saved")),
           ("pos", ("PObj", [("x", pint, False)])), ("items", ("PArray", ("PNull", pint)))]
    older = (zint(30) + zstr("old") + zint(4) + struct.pack("<f", 2.0) + zint(31) + zstr("inner") + zint(5)
             + struct.pack("<f", 0.0) + zint(30) + zint(1) + zint(6) + zint(1) + zint(1) + zint(2) + zint(3) + b"\x01\x07\x00")
    put("ZbitsSaved", "converted", zsaved([("fuzz.Saved", 1, old, False)], older))
    put("ZbitsSaved", "empty", zsaved([], b""))

    # A type, then a value of it.
    abc = ("PObj", [("a", pint, False), ("b", pstring, False), ("c", pstring, False)])
    typed = {
        "record": ztype(abc) + bytes.fromhex("03 05 02 78"),
        "int-list": ztype(("PArray", pint)) + bytes.fromhex("03 01 80 C8 00 00 00"),
        "null-int": ztype(("PNull", pint)) + bytes.fromhex("01 07"),
        "enum": ztype(("PEnum", "zbits.PropTypeDesc")) + bytes.fromhex("09 04"),
        "text-map": ztype(("PMap", pstring, pint)) + bytes.fromhex("02 02 61 01"),
        "int-map": ztype(("PMap", pint, ("PVector", ("PInt64",)))) + zint(2) + zint(-5) + zint(2) + struct.pack("<q", 7),
        "mixed": ztype(("PArray", ("PAlias", ("PObj", [("f", ("PFlags", ("PEnum", "a.B")), False), ("d", ("PDynamic",), True),
                                                       ("s", ("PSerializable", "zbits.Schema"), True),
                                                       ("u", ("PStruct",), True), ("y", ("PBytes",), False),
                                                       ("z", ("PBool",), False)]))))
                 + zint(2) + zint(16) + zint(3) + b"\x07\x00" + zint(1) + b"\x01\x01\x01" + b"\x02\xab" + b"\x01",
        "unknown": ztype(("PUnknown",)) + b"\x00",
        "hugecount": ztype(("PArray", pint)) + bytes.fromhex("80 FF FF FF 7F 01 01 01"),
    }
    for name, data in typed.items():
        put("ZbitsTyped", name, data)


def peer_text_seeds():
    """Page texts of peer messages for a client of level 300: the first byte picks the sender (0 the followed
    host, 1 the other peer, 2 a stranger), then one Base64 text a line."""
    def text(hexbytes):
        return base64.b64encode(bytes.fromhex(hexbytes))
    elect_ok = text("05 03 80 2C 01 00 00 00")  # ELECT_OK, object 5, level 300
    in_level = text("08 0A 80 2C 01 00 00 0A 09 E3 AE 03 80 2C 01 00 00")  # IN_LVL 300 in its envelope
    # Made by the program's own encoder: the host's rows of crates 1 and 2 (x 128, y -2 among them), the peer's
    # rows of its pawns 3 and -7, a shared crate spawned as -2, shared value 13, a heartbeat.
    host_state = b"AgmALAEAACIB4aIoAwECA4CAAAAAKAOA/v///0ADAAAAPwAAAAADAFo="
    peer_state = b"BAmALAEAACYD4aIoAwOA+f///wOAggAAAIDSAAAAA2RkAwAAAAAAAMA/AwAt"
    spawn = b"BguALAEAABwF3oYCgP7///8AgIAAAABAAADAPwAAAMAAAAA="
    shared = b"CAiALAEAAAcH8NYBAA0="
    ping = b"CQGALAEAAAA="
    put("PeerMsgText", "elect-ok-example", b"\x00" + elect_ok)
    put("PeerMsgText", "in-level-example", b"\x01" + in_level)
    put("PeerMsgText", "host-state-values-ping", b"\x00" + b"\n".join([host_state, shared, ping]))
    put("PeerMsgText", "host-spawn", b"\x00" + spawn)
    put("PeerMsgText", "peer-state", b"\x01" + b"\n".join([in_level, peer_state, shared]))
    put("PeerMsgText", "stranger-state-spawn", b"\x02" + b"\n".join([host_state, spawn, ping]))
    put("PeerMsgText", "peer-sends-host-state", b"\x01" + host_state)
    put("PeerMsgText", "bad-texts", b"\x01" + b"\n".join([b"%%%", b"AAAA", host_state[:20], b"{"]))
    # The same as envelope bytes, each after its length (top bit of the first byte set).
    def envelopes(sender, *texts):
        out = bytes([0x80 | sender])
        for t in texts:
            raw = base64.b64decode(t)
            out += bytes([len(raw)]) + raw
        return out
    put("PeerMsgText", "bytes-host-state-spawn", envelopes(0, host_state, spawn, shared, elect_ok))
    put("PeerMsgText", "bytes-peer-state", envelopes(1, in_level, peer_state))
    put("PeerMsgText", "bytes-stranger-state", envelopes(2, host_state, spawn))


def main():
    rgba = png(2, 2, 6, 8, [b"\xff\x00\x00\xff\x00\xff\x00\x80", b"\x00\x00\xff\x00\xff\xff\xff\xff"])
    put("Image", "rgba-2x2.png", rgba)
    put("Image", "palette-3x1.png", png(3, 1, 3, 2, [b"\x1b"], palette=b"\x00\x00\x00\xff\x00\x00\x00\xff\x00"))
    put("Image", "gray16-interlaced-2x2.png", png(2, 2, 0, 16, [b"\x12\x34", b"\xff\xff", b"\x00\x00\x80\x00"], interlace=1))  # Adam7: passes 1, 6, 7
    put("Image", "truncated.png", rgba[:40])
    put("Image", "gray-8x8.jpg", jpeg_gray_8x8())
    put("Image", "truncated.jpg", jpeg_gray_8x8()[:30])

    # Opacity, picture width and height (doubles), then the cell size (32-bit).
    def alpha(a, w, h, cell):
        return struct.pack("<dddi", a, w, h, cell)
    put("AlphaChannel", "half-one-cell", alpha(0.5, 32, 32, 32))
    put("AlphaChannel", "clear-wide", alpha(0.0, 64, 8, 16))
    put("AlphaChannel", "out-of-range", alpha(1.5, 1e300, -1, 0))
    put("AlphaChannel", "nan", alpha(float("nan"), float("nan"), float("inf"), -32))
    put("AlphaChannel", "empty", b"")  # no bytes at all: every field reads as zero

    zbits_seeds()
    peer_text_seeds()


if __name__ == "__main__":
    main()
