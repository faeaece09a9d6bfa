#!/usr/bin/env python3
"""A picture file dropped on the sprite editor in the editor launcher (Xvfb 1280 x 720, xdotool, xwd): the Crate's
sprite editor open, F10 drops the --drop file (a 64 x 32 PNG, red left half, blue right half) as a desktop drag
does; the import screen shows it (F12: normal mode, a 64 x 32 sprite) red and blue; its OK makes it the sprite:
the picture 64 x 32 on the canvas, red left, blue right.

  sprite_import.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, struct, sys, zlib

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
import sprite_editor

RED, BLUE = (0xE0, 0x10, 0x10), (0x10, 0x10, 0xE0)
W, H = 64, 32


def png(width, height, pixel):
    """An 8-bit RGB PNG of pixel(x, y)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def halves(shot, box):
    """The colours at the middle of the left and right halves of a box on the screen."""
    x, y, w, h = box
    return shot.at(round(x + w / 4), round(y + h / 2)), shot.at(round(x + 3 * w / 4), round(y + h / 2))


def screen_state(editor, want):
    """The import screen's F12 line's fields and its buttons (label -> box), asked again until `want` holds."""
    box = lambda v: tuple(float(n) for n in v.split(","))

    def parse(text):
        line = re.search(r"^import screen: (.*)$", text, re.M)
        if not line:
            return {"screen": None, "buttons": {}}
        rest = text[line.end():]
        return {"screen": dict(re.findall(r"(\w+):(\S+)", line.group(1))),
                "buttons": {m.group(1): box(m.group(2)) for m in
                            re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", rest, re.M)}}
    return editor.asked(parse, want, "the import screen")


def run(session, work, shots):
    editor = Editor(session, os.path.join(work, "run"))
    editor.calibrate()
    sprite_editor.open_crate(editor, shots)
    start = len(session.output())
    session.xdotool("key", "F10")
    session.wait_for("drop: 1 files posted", WAIT, start)
    # The buttons take their size when they are first drawn.
    s = screen_state(editor, lambda s: s["screen"] is not None and s["buttons"].get("OK", (0, 0, 0, 0))[2:] == (110, 32))
    if (s["screen"].get("mode"), s["screen"].get("sprite")) != ("normal", "64x32") or "Cancel" not in s["buttons"]:
        raise Failure("the import screen is %s with %s, not normal mode, a 64 x 32 sprite, OK and Cancel" %
                      (s["screen"], sorted(s["buttons"])))
    image = tuple(float(v) for v in s["screen"]["image"].split(","))
    if (round(image[2]), round(image[3])) != (256, 128):
        raise Failure("the picture is shown %s, not 256 x 128 (scale 4)" % (image,))
    sprite_editor.out_of_the_way(session)
    shot = session.until("the dropped picture on the import screen",
                         lambda shot: halves(shot, image) == (RED, BLUE), WAIT)
    sprite_editor.keep(shots, shot, "import-screen")
    print("import screen: normal mode, a 64 x 32 sprite, the picture red and blue at %s" % (image,))
    sprite_editor.click_at(session, *sprite_editor.centre(s["buttons"]["OK"]))
    screen_state(editor, lambda s: s["screen"] is None)
    e = sprite_editor.state(editor, lambda s: s["editor"].get("picture")
                            and abs(float(s["editor"]["picture"].split(",")[2]) -
                                    2 * float(s["editor"]["picture"].split(",")[3])) < 1)["editor"]
    picture = tuple(float(v) for v in e["picture"].split(","))
    sprite_editor.out_of_the_way(session)
    shot = session.until("the imported picture on the canvas", lambda shot: halves(shot, picture) == (RED, BLUE),
                         WAIT)
    sprite_editor.keep(shots, shot, "imported")
    print("OK: the canvas shows the 64 x 32 picture, red left, blue right, at %s" % (picture,))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    args = parser.parse_args()

    def check(session, work):
        enter_editor(session)
        run(session, work, args.shots)

    def arguments(work):
        path = os.path.join(work, "dropped.png")
        with open(path, "wb") as out:
            out.write(png(W, H, lambda x, y: RED if x < W // 2 else BLUE))
        return ["--run", os.path.join(work, "run"), "--seconds", "600", "--drop", path]

    code = smoke(args.exe, check, arguments)
    if code == 0:
        print("OK: a picture dropped on the sprite editor imported through its import screen")
    return code


if __name__ == "__main__":
    sys.exit(main())
