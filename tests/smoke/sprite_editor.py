#!/usr/bin/env python3
"""The sprite editor in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven with
the real pointer and keys (xdotool) and read back from screenshots (xwd), the launcher's F12 lines and the local
game server's logs:

- Escape, a Crate's Edit from the grid's edit wheel, the class window's "edit sprite": the tool column, the paper
  988 x 700, the 32 x 32 crate at zoom 17 (544 x 544 at (362, 77)) cell for cell as the server serves it, none of
  the world on the screen; F12 says pencil, zoom 17, that box and one entry;
- E and two drags erase a cross through the crate, where the grid under the picture shows its lines 34 pixels
  apart; Ctrl+Z twice gives the crate back;
- a colour typed into the column's colour field, P and a drag: the cells under the drag take that colour;
- B and a click: the crate's area of the clicked cell's colour takes it, the rest stays; Ctrl+Z gives back the
  picture before the fill; the rotate button turns the picture a quarter turn clockwise;
- Backspace and Ctrl+X send no "destroy_list" and leave the picture as it is;
- the right column's Browse shows the sprite browser beside the editor and hides it again;
- OK: exactly one "update_png", whose picture (served back by the server at the class picture's URL) is the one
  the screen showed; the class window's OK; the level's three Crates show the new picture in build mode and again
  in play mode.

  sprite_editor.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, struct, sys, time, urllib.request, zlib

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
import content_entitywin

CRATE = 3106
CRATE_CELLS = [((12, 7), 1), ((13, 6), 1.5), ((15, 7), 1)]   # Meadow's three Crates and their scales
SIDE, ZOOM = 32, 17
PICTURE = (362, 77, SIDE * ZOOM, SIDE * ZOOM)
TYPED = "D020D0"
COLOR = (0xD0, 0x20, 0xD0)
SKY = (0x87, 0xCE, 0xEB)


# --- pictures -----------------------------------------------------------------------------------------------------

def decode_png(data):
    """An 8-bit RGBA or RGB, non-interlaced PNG: (width, height, rows of (r, g, b, a))."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the picture is not a PNG (%d bytes)" % len(data))
    pos, idat, width, height, bpp = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise Failure("the PNG is not 8-bit RGB(A): depth %d colour %d interlace %d" % (depth, color, interlace))
            bpp = 4 if color == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) + ((line[x * bpp + 3],) if bpp == 4 else (255,))
                     for x in range(width)])
        prev = line
    return width, height, rows


def close(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def cells(shot, box=PICTURE, side=SIDE):
    """The screen colour at the middle of each picture pixel of the box (clear of the grid lines on the borders)."""
    x, y, w, h = box
    return [[shot.at(int(x + (i + 0.5) * w / side), int(y + (j + 0.5) * h / side)) for i in range(side)]
            for j in range(side)]


def mismatches(shown, picture):
    """Picture pixels (opaque ones) whose cell on the screen shows another colour."""
    return [(i, j) for j, row in enumerate(picture) for i, p in enumerate(row)
            if p[3] == 255 and not close(shown[j][i], p[:3])]


def rotated(picture):
    """A quarter turn clockwise: the pixel at column x, row y goes to column side - 1 - y, row x."""
    side = len(picture)
    return [[picture[side - 1 - i][j] for i in range(side)] for j in range(side)]


def flood(picture, seed):
    """The 4-connected pixels of the seed's colour."""
    want, todo, found = picture[seed[1]][seed[0]], [seed], set()
    while todo:
        i, j = todo.pop()
        if (i, j) in found or not (0 <= i < SIDE and 0 <= j < SIDE) or picture[j][i] != want:
            continue
        found.add((i, j))
        todo += [(i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)]
    return found


def lines(shot, along_x, band):
    """Offsets into the picture of the screen columns (along_x) or rows where a grid line runs across the band (the
    first and the last picture pixel of the other direction it covers): a pixel unlike both of its neighbours two
    pixels away on most of the band's lines."""
    x0, y0, w, h = PICTURE
    across = range(band[0] * ZOOM + 3, (band[1] + 1) * ZOOM - 3)
    found = []
    for k in range(2, w - 2):
        hits = 0
        for m in across:
            if along_x:
                at, a, b = shot.at(x0 + k, y0 + m), shot.at(x0 + k - 2, y0 + m), shot.at(x0 + k + 2, y0 + m)
            else:
                at, a, b = shot.at(x0 + m, y0 + k), shot.at(x0 + m, y0 + k - 2), shot.at(x0 + m, y0 + k + 2)
            hits += at != a and at != b
        if hits > len(across) * 0.6:
            found.append(k)
    # A line may be drawn over two pixels: the first of each run counts.
    return [k for i, k in enumerate(found) if i == 0 or found[i - 1] != k - 1]


def drag(session, cells, steps=24):
    """A press on the first picture pixel, moves through the others in small steps, a release."""
    x, y = pixel_point(*cells[0])
    session.xdotool("mousemove", str(round(x)), str(round(y)))
    time.sleep(0.2)
    session.xdotool("mousedown", "1")
    time.sleep(0.1)
    for cell in cells[1:]:
        tx, ty = pixel_point(*cell)
        for step in range(1, steps + 1):
            session.xdotool("mousemove", str(round(x + (tx - x) * step / steps)), str(round(y + (ty - y) * step / steps)))
            time.sleep(0.02)
        x, y = tx, ty
    time.sleep(0.1)
    session.xdotool("mouseup", "1")


# --- what the program says ----------------------------------------------------------------------------------------

def state(editor, want=None, what="the sprite editor"):
    """The sprite editor's F12 lines: "editor" (its line's fields), "buttons" (label -> box of the pop-up buttons),
    "tools" (name -> dict of box, enabled, selected), "color" (text, box) and "browser" (its line's fields or None);
    asked again until `want` holds for them."""
    box = lambda v: tuple(float(n) for n in v.split(","))

    def parse(text):
        line = re.search(r"^sprite editor: (.*)$", text, re.M)
        if not line:
            return None
        text = text[line.start():]  # the editor's own buttons follow its line
        color = re.search(r"^sprite tool color: text:(\S*) box:(\S+)", text, re.M)
        panel = re.search(r"^sprite browser: (.*)$", text, re.M)
        return {"editor": dict(re.findall(r"(\w+):(\S+)", line.group(1))),
                "buttons": {m.group(1): box(m.group(2)) for m in
                            re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", text, re.M)},
                "tools": {m.group(1): {"box": box(m.group(2)), "enabled": m.group(3) == "true",
                                       "selected": m.group(4) == "true"} for m in
                          re.finditer(r"^sprite tool: name:(\S+) box:(\S+) enabled:(\w+) selected:(\w+)", text, re.M)},
                "color": (color.group(1), box(color.group(2))) if color else None,
                "browser": dict(re.findall(r"(\w+):(\S+)", panel.group(1))) if panel else None}
    return editor.asked(parse, want, what)


def editor_open(editor):
    return editor.asked(lambda text: ["sprite editor:" in text])[0]


def keep(shots, shot, name):
    if shots:
        open(os.path.join(shots, name + ".png"), "wb").write(shot.png())


def settled(session, what):
    return session.settled(what, lambda s: bytes(s.rgb[::997]), WAIT)


def click_at(session, x, y):
    session.xdotool("mousemove", str(round(x)), str(round(y)))
    time.sleep(0.1)
    session.xdotool("click", "1")


def centre(box):
    x, y, w, h = box
    return x + w / 2, y + h / 2


def pixel_point(i, j):
    """The stage point in the middle of picture pixel (i, j)."""
    return PICTURE[0] + (i + 0.5) * ZOOM, PICTURE[1] + (j + 0.5) * ZOOM


def out_of_the_way(session):
    """The pointer over the title bar, clear of the picture (the tool cursor) and of the buttons (tips)."""
    session.xdotool("mousemove", "640", "8")
    time.sleep(0.2)


def picture_url(editor):
    """The class picture's address at the local server, from the launcher's output and requests.log."""
    server = re.search(r"^game server: (http://[^/\s]+)", editor.session.output(), re.M)
    asked = re.search(r"^GET (\S*/img_asset_%d\.png)\S* 200$" % CRATE, editor.log("requests.log"), re.M)
    if not server or not asked:
        raise Failure("no server address (%s) or no request of the Crate's picture in requests.log" % bool(server))
    path = asked.group(1)
    if path.startswith("http"):
        path = "/" + path.split("/", 3)[3]
    return server.group(1) + path


def served(url):
    with urllib.request.urlopen(url + "?v=%d" % time.time_ns(), timeout=WAIT) as reply:
        width, height, rows = decode_png(reply.read())
    if (width, height) != (SIDE, SIDE):
        raise Failure("the Crate's picture is %d x %d, not 32 x 32" % (width, height))
    return rows


def shown_as(session, picture, what):
    """Waits for the screen to show the picture at zoom 17; the screenshot."""
    out_of_the_way(session)
    shot = session.until(what, lambda s: not mismatches(cells(s), picture), WAIT)
    return shot


# --- the road ----------------------------------------------------------------------------------------------------

def open_crate(editor, shots):
    """The Crate's class window from the edit wheel, then "edit sprite"; checks the first screen."""
    url = picture_url(editor)
    picture = served(url)
    line, buttons = content_entitywin.open_from_wheel(editor, CRATE_CELLS[0][0], "Edit_Game_Object")
    if "edit_sprite" not in buttons:
        raise Failure("the Crate's class window shows no edit sprite button: %s" % sorted(buttons))
    content_entitywin.press(editor, buttons, "edit_sprite")
    s = state(editor, lambda s: len(s["tools"]) == 17 and "OK" in s["buttons"] and s["color"], "the tool column")
    e = s["editor"]
    box = tuple(round(float(v)) for v in e.get("picture", "0,0,0,0").split(","))
    canvas = tuple(round(float(v)) for v in e["canvas"].split(","))
    if (e.get("tool"), e.get("zoom"), box, e.get("history")) != ("pencil", "17", PICTURE, "1"):
        raise Failure("the editor opened on %s, not the pencil at zoom 17, the picture at %s and one entry" % (e, PICTURE))
    if canvas[:2] != (140, 20) or canvas[2] < 988 or canvas[3] < 700:
        raise Failure("the drawing area is %s, not 988 x 700 at (140, 20)" % (canvas,))
    column = [t["box"] for t in s["tools"].values()]
    if max(b[0] + b[2] for b in column) > 140 or [b for b in column if round(b[2]) != 40 or round(b[3]) != 40]:
        raise Failure("the tool buttons are not 40 x 40 in the 140 pixels of the column: %s" % column)
    ok = s["buttons"]["OK"]
    if tuple(round(v) for v in ok[2:]) != (130, 30) or ok[0] + ok[2] > 140:
        raise Failure("OK is %s, not 130 x 30 in the column" % (ok,))
    shot = shown_as(editor.session, picture, "the crate at zoom 17, cell for cell")
    shot = settled(editor.session, "the sprite editor to settle")
    keep(shots, shot, "sprite-editor")
    sky = sum(shot.at(x, y) == SKY for y in range(0, 720, 4) for x in range(0, 1280, 4))
    if sky:
        raise Failure("%d sampled pixels of the sky still show: the world is not hidden" % sky)
    paper = [shot.at(x, 400) for x in (150, 300, 1000, 1110)]
    if any(p == (0, 0, 0) for p in paper) or len(set(paper)) > 2:
        raise Failure("the paper beside the picture reads %s" % paper)
    print("open: the tool column (17 buttons, OK 130 x 30), the crate 544 x 544 at (362, 77) cell for cell, no "
          "sky; F12: pencil, zoom 17, one entry")
    return url, picture, s


def grid(editor, picture, shots):
    """The grid lies under the picture: E and two drags erase a cross through it (rows 14 and 15, columns 14 and
    15), where the grid shows, its lines 34 pixels apart each way; Ctrl+Z twice gives the crate back."""
    session = editor.session
    session.xdotool("key", "e")
    state(editor, lambda s: s["editor"].get("tool") == "eraser" and s["tools"]["eraser"]["selected"], "the eraser")
    before = int(state(editor)["editor"]["history"])
    drag(session, [(0, 14), (31, 14)], 40)
    state(editor, lambda s: int(s["editor"]["history"]) == before + 1, "the first erase's entry")
    drag(session, [(14, 0), (14, 31)], 40)
    state(editor, lambda s: int(s["editor"]["history"]) == before + 2, "the second erase's entry")
    out_of_the_way(session)
    shot = settled(session, "the cross to show")
    keep(shots, shot, "sprite-editor-grid")
    shown = cells(shot)
    cross = {(i, j) for i in range(SIDE) for j in range(SIDE) if i in (14, 15) or j in (14, 15)}
    kept = [c for c in cross if close(shown[c[1]][c[0]], picture[c[1]][c[0]][:3])]
    if kept:
        raise Failure("the eraser left %d cells of the cross, e.g. %s" % (len(kept), kept[:5]))
    for along_x, band in ((True, (14, 15)), (False, (14, 15))):
        found = lines(shot, along_x, band)
        steps = {b - a for a, b in zip(found, found[1:])}
        # A one-pixel line on the pixel boundary at 34 may land on either side of it.
        if len(found) != 15 or steps != {34} or found[0] not in (33, 34):
            raise Failure("the grid's %s lines lie at %s, not every 34 pixels from 34 on" %
                          ("upright" if along_x else "level", found))
    session.xdotool("key", "ctrl+z")
    session.xdotool("key", "ctrl+z")
    shot = shown_as(session, picture, "the crate back after two Ctrl+Z")
    print("grid: an erased cross shows the grid under the picture, 15 lines each way 34 pixels apart; two Ctrl+Z "
          "give the crate back")


def type_color(editor, s):
    """The colour typed into the column's colour field, the focus then given up by a press on the title bar."""
    session = editor.session
    click_at(session, *centre(s["color"][1]))
    session.xdotool("key", "End", *["BackSpace"] * 8)
    session.xdotool("type", "--delay", "60", TYPED)
    state(editor, lambda s: s["color"] and s["color"][0].upper() == TYPED, "the typed colour in the field")
    click_at(session, 640, 8)


def paint(editor, picture, shots):
    """P and a drag along row 5 from column 4 to 20: the cells under it take the colour."""
    session = editor.session
    session.xdotool("key", "p")
    state(editor, lambda s: s["editor"].get("tool") == "pencil" and s["tools"]["pencil"]["selected"], "the pencil")
    before = state(editor)["editor"]["history"]
    drag(session, [(4, 5), (20, 5)])
    s = state(editor, lambda s: s["editor"].get("history") != before, "the stroke's entry")
    out_of_the_way(session)
    shot = settled(session, "the stroke to show")
    keep(shots, shot, "sprite-editor-painted")
    shown = cells(shot)
    changed = {(i, j) for j in range(SIDE) for i in range(SIDE) if not close(shown[j][i], picture[j][i][:3])}
    core = {(i, j) for i in range(6, 19) for j in (4, 5)}
    stray = {(i, j) for i, j in changed if not (3 <= i <= 22 and 3 <= j <= 6)}
    wrong = {c for c in changed if not close(shown[c[1]][c[0]], COLOR)}
    if not core <= changed or stray or wrong:
        raise Failure("the stroke painted %d cells; unpainted under the drag %s, away from it %s, not in %s %s" %
                      (len(changed), sorted(core - changed)[:6], sorted(stray)[:6], TYPED, sorted(wrong)[:6]))
    for i, j in changed:
        picture[j][i] = COLOR + (255,)
    print("paint: %s typed, P and a drag painted %d cells of rows 4 and 5 under it; entries %s" %
          (TYPED, len(changed), s["editor"]["history"]))
    return picture


def fill_and_undo(editor, picture, shots):
    """B and a click on a cell of the crate: its area takes the colour; Ctrl+Z gives the stroke's picture back."""
    session = editor.session
    seed = max(((i, j) for j in range(8, 28) for i in range(8, 28) if picture[j][i][3] == 255
                and picture[j][i][:3] != COLOR), key=lambda c: len(flood(picture, c)), default=None)
    if seed is None:
        raise Failure("the crate has no opaque cell to fill")
    area = flood(picture, seed)
    filled = [[(COLOR + (255,)) if (i, j) in area else p for i, p in enumerate(row)] for j, row in enumerate(picture)]
    session.xdotool("key", "b")
    before = state(editor, lambda s: s["editor"].get("tool") == "bucket" and s["tools"]["bucket"]["selected"],
                   "the bucket")["editor"]["history"]
    click_at(session, *pixel_point(*seed))
    state(editor, lambda s: int(s["editor"]["history"]) == int(before) + 1, "the fill's entry")
    shot = shown_as(session, filled, "the filled area")
    keep(shots, shot, "sprite-editor-filled")
    print("fill: B and a click at %s filled its %d cells of one colour, the rest stayed" % (seed, len(area)))
    session.xdotool("key", "ctrl+z")
    shot = shown_as(session, picture, "the picture before the fill back after Ctrl+Z")
    keep(shots, shot, "sprite-editor-undone")
    print("undo: Ctrl+Z gave back the picture before the fill")


def rotate(editor, picture, s, shots):
    session = editor.session
    click_at(session, *centre(s["tools"]["rotate"]["box"]))
    turned = rotated(picture)
    shot = shown_as(session, turned, "the picture turned a quarter turn clockwise")
    keep(shots, shot, "sprite-editor-rotated")
    e = state(editor)["editor"]
    if e.get("zoom") != "17" or tuple(round(float(v)) for v in e["picture"].split(",")) != PICTURE:
        raise Failure("after the turn the editor reads %s, not zoom 17 with the picture at %s" % (e, PICTURE))
    print("rotate: the picture turned a quarter turn clockwise in place; entries %s" % e.get("history"))
    return turned


def no_deletes(editor, picture):
    """Backspace and Ctrl+X with the pointer over the picture: no "destroy_list", the picture as it was."""
    session = editor.session
    start = len(editor.log("requests.log"))
    session.xdotool("mousemove", *map(str, map(round, pixel_point(16, 16))))
    time.sleep(0.2)
    session.xdotool("key", "BackSpace")
    session.xdotool("key", "ctrl+x")
    state(editor)  # F12 comes after both keys: they have been handled when it answers
    shown_as(session, picture, "the picture after Backspace and Ctrl+X")
    if "destroy_list" in editor.log("requests.log")[start:]:
        raise Failure("Backspace or Ctrl+X in the sprite editor sent a destroy_list")
    if not editor_open(editor):
        raise Failure("Backspace or Ctrl+X closed the sprite editor")
    print("keys: Backspace and Ctrl+X sent no destroy_list and left the picture")


def browse(editor, s, shots):
    """The right column's Browse shows the sprite browser beside the editor; a second click hides it."""
    if "Browse" not in s["buttons"]:
        raise Failure("the right column shows no Browse: %s" % sorted(s["buttons"]))
    x, y, w, h = s["buttons"]["Browse"]
    if x < 1280 - 152 or (round(w), round(h)) != (134, 30):
        raise Failure("Browse is at %s, not 134 x 30 in the right column" % (s["buttons"]["Browse"],))
    click_at(editor.session, x + w / 2, y + h / 2)
    state(editor, lambda s: s["browser"] and s["editor"].get("browser") == "true", "the sprite browser")
    keep(shots, settled(editor.session, "the browser to show"), "sprite-editor-browser")
    click_at(editor.session, x + w / 2, y + h / 2)
    state(editor, lambda s: not s["browser"], "the sprite browser to go")
    print("browse: Browse at (%d, %d) showed the sprite browser beside the editor and hid it again" % (x, y))


def save(editor, url, picture, shots):
    """OK: one "update_png" with the picture shown; the class window's OK closes it."""
    session = editor.session
    start = len(editor.log("requests.log"))
    s = state(editor, lambda s: "OK" in s["buttons"], "OK")
    click_at(session, *centre(s["buttons"]["OK"]))
    _, buttons = content_entitywin.window(editor, lambda l, b: l and l["visible"] == "true" and "OK" in b,
                                          "the class window back")
    content_entitywin.requests(editor, r"^POST \S*/asset_image/update_png/%d\S* 200$" % CRATE, 1, start)
    if editor_open(editor):
        raise Failure("the sprite editor stays after OK")
    content_entitywin.press(editor, buttons, "OK")
    editor.state(lambda s: s["window"] == "none", "the class window to close")
    posts = re.findall(r"/asset_image/update_png/", editor.log("requests.log")[start:])
    if len(posts) != 1:
        raise Failure("OK sent %d update_png, not one" % len(posts))
    kept = served(url)
    wrong = [(i, j) for j in range(SIDE) for i in range(SIDE)
             if kept[j][i][3] != picture[j][i][3] or (picture[j][i][3] and not close(kept[j][i][:3], picture[j][i][:3], 2))]
    if wrong:
        raise Failure("the saved picture differs from the one shown at %d pixels, e.g. %s" % (len(wrong), wrong[:5]))
    print("save: OK sent one update_png; the picture the server keeps is the one the screen showed")


def crates_show(editor, picture, shots, name):
    """The level's Crates in view show the picture, sampled at each of its pixels on their boxes on the screen
    (each scaled about the middle of its cell); what another Crate covers is left out."""
    editor.calibrate()
    boxes = []
    for cell, scale in CRATE_CELLS:
        x, y, w = editor.rect(cell)
        side = w * scale
        box = (x + w / 2 - side / 2, y + w / 2 - side / 2, side, side)
        if box[0] >= 0 and box[0] + side <= 1280 and box[1] >= 0 and box[1] + side <= 720:
            boxes.append(box)
    if len(boxes) < 2:
        raise Failure("fewer than two Crates in view: %s" % boxes)
    painted = {(i, j) for j in range(SIDE) for i in range(SIDE) if picture[j][i][:3] == COLOR}

    def wrong(shot, box):
        others = [b for b in boxes if b != box]
        point = lambda i, j: (box[0] + (i + 0.5) * box[2] / SIDE, box[1] + (j + 0.5) * box[3] / SIDE)
        covered = lambda i, j: any(b[0] <= point(i, j)[0] < b[0] + b[2] and b[1] <= point(i, j)[1] < b[1] + b[3]
                                   for b in others)
        bad = [c for c in mismatches(cells(shot, box), picture) if not covered(*c)]
        return bad, [c for c in bad if c in painted]

    def showing(shot):
        return all(not strip and len(bad) <= SIDE * SIDE // 64 for bad, strip in (wrong(shot, b) for b in boxes))
    editor.away()
    try:
        shot = editor.session.until("the Crates to show the new picture (%s)" % name, showing, WAIT)
    except Failure:
        shot = editor.session.shot()
        raise Failure("the Crates do not show the new picture (%s): %s" %
                      (name, [(len(bad), len(strip)) for bad, strip in (wrong(shot, b) for b in boxes)]))
    keep(shots, shot, "crates-" + name)
    return len(boxes)


def play_shows(editor, picture, shots):
    """Play mode: the painted strip's colour shows in three separate spots, one on each Crate."""
    session = editor.session
    x, y, w, h = editor.toolbar(lambda b: "Play" in b, "the Play button")["Play"]["box"]
    start = len(session.output())
    click_at(session, x + w / 2, y + h / 2)
    session.wait_for("PLAY MODE", WAIT, start)

    def spots(shot):
        found = set()
        # Play may show the level at its own scale, a Crate 32 pixels wide and the strip 2: every column is read.
        for y in range(0, 720, 2):
            for x in range(0, 1280):
                if close(shot.at(x, y), COLOR, 6):
                    found.add((x // 16, y // 16))
        # Neighbouring squares of 16 pixels are one spot.
        groups, seen = 0, set()
        for square in found:
            if square in seen:
                continue
            groups += 1
            todo = [square]
            while todo:
                q = todo.pop()
                if q in seen or q not in found:
                    continue
                seen.add(q)
                todo += [(q[0] + dx, q[1] + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
        return groups
    shot = session.until("the Crates' new picture in play", lambda s: spots(s) >= 3, WAIT)
    keep(shots, shot, "crates-play")
    print("play: the new picture shows on %d Crates" % spots(shot))


def run(session, shots=None):
    editor = Editor(session, os.path.join(session.work, "run"))
    editor.calibrate()
    url, picture, s = open_crate(editor, shots)
    grid(editor, picture, shots)
    type_color(editor, s)
    picture = paint(editor, picture, shots)
    fill_and_undo(editor, picture, shots)
    picture = rotate(editor, picture, s, shots)
    no_deletes(editor, picture)
    browse(editor, state(editor), shots)
    save(editor, url, picture, shots)
    count = crates_show(editor, picture, shots, "build")
    print("build: the %d Crates in view show the new picture" % count)
    play_shows(editor, picture, shots)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    args = parser.parse_args()

    def check(session, work):
        enter_editor(session)
        run(session, args.shots)

    code = smoke(args.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the sprite editor on the screen: drawn on, saved, shown by the level's Crates")
    return code


if __name__ == "__main__":
    sys.exit(main())
