#!/usr/bin/env python3
"""The sprite editor's animation strip, palettes, text tool and import in the editor launcher on the sample game,
on a 1280 x 720 virtual screen (Xvfb), driven with the real pointer and keys (xdotool) and read back from
screenshots (xwd), the launcher's F12 lines and the local game server's logs:

- Escape, a Coin's Edit from the grid's edit wheel, the class window's "edit sprite": the right column shows the
  packaged palettes (Meadow chosen of three, its eight cells in its colours);
- the strip's "Animation Editor" opens it (its top at 720 - 148), the picker's "spin" shows two tiles at delay 6,
  each frame on the screen as the server's picture holds it; the add-frame tile makes a third frame, a copy of
  the second, which a palette cell's colour and a pencil drag paint;
- play: the screen turns through different frames; stop: back on the frame where play began; the onion skin on;
- the picker's "Create New ..." and the "New Animation" pop-up make "Run" (delay 5, one frame);
- the text tool writes "HI" into Run's frame; F10 drops a PNG (editor-launcher --drop FILE), the import screen's
  OK puts it on the canvas, the column's undo gives the written frame back; Browse shows the sprite browser and
  hides it again;
- OK: "update_data" holds "spin" with three offsets and "Run" with delay 5, and the "update_png" atlas (served
  back by the server at the class picture's URL) holds each frame as the screen showed it at its offset; in play
  mode the Coins turn through the painted frame.

  sprite_animation.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, json, os, re, sys, time, urllib.request

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
import content_entitywin
from sprite_editor import centre, click_at, close, decode_png, keep, out_of_the_way, settled
from sprite_import import png

COIN = 3108
COIN_CELLS = [(4, 7), (7, 7)]          # Meadow's two Coins
SIDE = 32
PALETTES = {"Meadow": ["7ec8e3", "4caf50", "2e7d32", "8d6e63", "f0f0e8", "c62828", "ffd700", "795548"],
            "Cavern": None, "Greys": None}
DROP = [[(0x10, 0x60, 0xF0) if (i < 16) == (j < 16) else (0xF0, 0x90, 0x10) for i in range(SIDE)] for j in range(SIDE)]


# --- pictures -----------------------------------------------------------------------------------------------------

def box_of(text):
    return tuple(float(v) for v in text.split(","))


def shown(shot, box):
    """The screen colour at the middle of each picture pixel of the canvas box."""
    x, y, w, h = box
    return [[shot.at(int(x + (i + 0.5) * w / SIDE), int(y + (j + 0.5) * h / SIDE)) for i in range(SIDE)]
            for j in range(SIDE)]


def differing(a, b, tolerance=12):
    return [(i, j) for j in range(SIDE) for i in range(SIDE) if not close(a[j][i], b[j][i], tolerance)]


def tile(atlas, x, y):
    return [row[x:x + SIDE] for row in atlas[y:y + SIDE]]


def tile_wrong(kept, screen, paper):
    """Pixels of a kept tile (r, g, b, a) unlike the screen: an opaque one in another colour, a clear one where the
    screen shows something other than the paper (where the paper is known)."""
    return [(i, j) for j in range(SIDE) for i in range(SIDE)
            if (kept[j][i][3] == 255 and not close(kept[j][i][:3], screen[j][i]))
            or (kept[j][i][3] == 0 and (i, j) in paper and not close(paper[(i, j)], screen[j][i]))]


# --- what the program says ----------------------------------------------------------------------------------------

def state(editor, want=None, what="the sprite editor", still=False):
    """The sprite editor's F12 lines: "editor" (its line's fields), "strip" (its line's fields or None), "controls",
    "parts" (strip part name -> box), "tiles" (index -> (box, active)), "items" (picker row label -> box), "popup"
    (the "New Animation" pop-up's box, field and buttons, or None), "palette" (its line's fields), "cells" (list of
    (colour, box)), "column" (name -> (box, enabled)), "buttons" (pop-up button label -> box), "tools" (name ->
    box), "color" (the colour field's text), "text" (the text panel's fields or None), "import" (the import screen's
    fields or None)."""
    fields = lambda line: dict(re.findall(r"(\w+):(\S+)", line))

    def parse(text):
        line = re.search(r"^sprite editor: (.*)$", text, re.M)
        if not line:
            return None
        text = text[line.start():]
        one = lambda name: (lambda m: fields(m.group(1)) if m else None)(re.search(r"^%s: (.*)$" % name, text, re.M))
        new = re.search(r"^sprite new animation: box:(\S+)\n((?:pop-up .*\n)*)", text, re.M)
        panel = re.search(r"^sprite text panel: (.*)\n((?:pop-up .*\n)*)", text, re.M)
        color = re.search(r"^sprite tool color: text:(\S*)", text, re.M)
        return {"editor": fields(line.group(1)), "strip": one("sprite strip"), "controls": one("sprite strip controls"),
                "parts": {m.group(1): box_of(m.group(2)) for m in
                          re.finditer(r"^sprite strip part: name:(\S+) box:(\S+)", text, re.M)},
                "tiles": {int(m.group(1)): (box_of(m.group(2)), m.group(3) == "true") for m in
                          re.finditer(r"^sprite strip tile: index:(\d+) box:(\S+) active:(\w+)", text, re.M)},
                "items": {m.group(1): box_of(m.group(2)) for m in
                          re.finditer(r"^sprite strip item: label:(\S+) box:(\S+)", text, re.M)},
                "popup": {"box": box_of(new.group(1)),
                          "field": [(m.group(1), box_of(m.group(2))) for m in
                                    re.finditer(r"^pop-up field: text:(\S*) box:(\S+)", new.group(2), re.M)],
                          "buttons": {m.group(1): box_of(m.group(2)) for m in
                                      re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", new.group(2), re.M)}}
                if new else None,
                "palette": one("sprite palette"),
                "cells": [(m.group(1), box_of(m.group(2))) for m in
                          re.finditer(r"^sprite palette cell: index:\d+ color:(\w+) box:(\S+)", text, re.M)],
                "column": {m.group(1): (box_of(m.group(2)), m.group(3) == "true") for m in
                           re.finditer(r"^sprite column part: name:(\S+) box:(\S+) enabled:(\w+)", text, re.M)},
                "buttons": {m.group(1): box_of(m.group(2)) for m in
                            re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", text, re.M)},
                "tools": {m.group(1): box_of(m.group(2)) for m in
                          re.finditer(r"^sprite tool: name:(\S+) box:(\S+)", text, re.M)},
                "color": color.group(1) if color else None,
                "text": dict(fields(panel.group(1)),
                             buttons={m.group(1): box_of(m.group(2)) for m in
                                      re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", panel.group(2), re.M)})
                if panel else None,
                "import": one("import screen")}
    return editor.asked(parse, want, what, still)


def picture_box(s):
    return box_of(s["editor"]["picture"])


def strip_is(s, **want):
    return s["strip"] is not None and all(s["strip"].get(k) == str(v) for k, v in want.items())


def server_url(editor):
    server = re.search(r"^game server: (http://[^/\s]+)", editor.session.output(), re.M)
    if not server:
        raise Failure("the launcher printed no game server address")
    return server.group(1)


def picture_url(editor):
    asked = re.search(r"^GET (\S*/img_asset_%d\.png)\S* 200$" % COIN, editor.log("requests.log"), re.M)
    if not asked:
        raise Failure("no request of the Coin's picture in requests.log")
    path = asked.group(1)
    if path.startswith("http"):
        path = "/" + path.split("/", 3)[3]
    return server_url(editor) + path


def fetch(url):
    with urllib.request.urlopen(url + ("&" if "?" in url else "?") + "v=%d" % time.time_ns(), timeout=WAIT) as reply:
        return reply.read()


def canvas_shows(editor, picture, what, box):
    """Waits for the canvas box to show the picture (rows of (r, g, b)); the screenshot."""
    out_of_the_way(editor.session)
    return editor.session.until(what, lambda s: not differing(shown(s, box), picture), WAIT)


def frame_on_screen(editor, box, what):
    """The canvas once it stopped changing, as rows of (r, g, b)."""
    out_of_the_way(editor.session)
    return shown(settled(editor.session, what), box)


def click_box(editor, box):
    click_at(editor.session, *centre(box))


# --- the road ----------------------------------------------------------------------------------------------------

def open_coin(editor, shots):
    """The Coin's class window from the edit wheel, then "edit sprite": the tools, the column's palettes."""
    atlas_url = picture_url(editor)
    width, height, atlas = decode_png(fetch(atlas_url))
    if (width, height) != (2 * SIDE, SIDE):
        raise Failure("the Coin's picture is %d x %d, not two tiles of 32 x 32" % (width, height))
    _, buttons = content_entitywin.open_from_wheel(editor, COIN_CELLS[0], "Edit_Game_Object")
    if "edit_sprite" not in buttons:
        raise Failure("the Coin's class window shows no edit sprite button: %s" % sorted(buttons))
    content_entitywin.press(editor, buttons, "edit_sprite")
    s = state(editor, lambda s: len(s["tools"]) == 17 and s["palette"] and s["cells"] and s["strip"], "the palettes",
              still=True)
    p = s["palette"]
    cells = [c for c, _ in s["cells"]]
    if (p.get("chosen"), p.get("items")) != ("Meadow", "3") or cells != PALETTES["Meadow"]:
        raise Failure("the column shows %s with cells %s, not Meadow of three palettes with %s" %
                      (p, cells, PALETTES["Meadow"]))
    shot = settled(editor.session, "the sprite editor to settle")
    keep(shots, shot, "anim-open")
    for colour, box in s["cells"]:
        at = shot.at(*map(round, centre(box)))
        if not close(at, tuple(int(colour[k:k + 2], 16) for k in (0, 2, 4)), 6):
            raise Failure("the palette cell of %s shows %s on the screen" % (colour, at))
    if s["strip"].get("open") != "false":
        raise Failure("the strip is open before its toggle: %s" % s["strip"])
    print("open: the Coin's sprite editor; the column shows Meadow of three palettes, its %d cells in their colours"
          % len(cells))
    return atlas_url, atlas, s


def open_strip(editor, s, shots):
    """The strip's toggle opens it from y 720 - 42 to 720 - 148; the canvas recentres above it."""
    before = picture_box(s)
    click_box(editor, s["parts"]["toggle"])
    s = state(editor, lambda s: strip_is(s, open="true") and "picker" in s["parts"], "the strip to open", still=True)
    top = box_of(s["strip"]["box"])[1]
    after = picture_box(s)
    if round(top) != 720 - 148:
        raise Failure("the open strip's top is at %g, not %d" % (top, 720 - 148))
    if after[1] >= before[1]:
        raise Failure("the picture stayed at y %g (was %g) with the strip open" % (after[1], before[1]))
    keep(shots, settled(editor.session, "the strip to settle"), "anim-strip")
    print("strip: opened, its top at %d; the picture moved up from y %d to %d" % (top, before[1], after[1]))
    return s


def pick(editor, s, label, want, what):
    """The picker opened and its row of that label clicked."""
    click_box(editor, s["parts"]["picker"])
    s = state(editor, lambda s: label in s["items"], "the picker's row " + label, still=True)
    click_box(editor, s["items"][label])
    return state(editor, want, what, still=True)


def spin(editor, s, atlas, shots):
    """"spin" picked: two tiles, delay 6; each frame shows the server's tile (the paper under its clear pixels)."""
    s = pick(editor, s, "spin", lambda s: strip_is(s, animation="spin", frames=2, frame=0) and len(s["tiles"]) == 2
             and "addframe" in s["parts"], "spin with two tiles")
    if s["controls"].get("delay") != "6":
        raise Failure("spin shows delay %s, not 6" % s["controls"].get("delay"))
    box = picture_box(s)
    paper, frames = {}, []
    for index in (0, 1):
        click_box(editor, s["tiles"][index][0])
        s = state(editor, lambda s: strip_is(s, frame=index) and s["tiles"][index][1], "spin's frame %d" % index)
        screen = frame_on_screen(editor, box, "spin's frame %d" % index)
        want = tile(atlas, index * SIDE, 0)
        if index == 0:
            # Where the Coin is clear the canvas shows its paper: read off the first frame's clear pixels.
            paper = {(i, j): screen[j][i] for j in range(SIDE) for i in range(SIDE) if want[j][i][3] == 0}
        wrong = tile_wrong(want, screen, paper)
        if wrong:
            raise Failure("spin's frame %d differs from the server's tile at %d pixels, e.g. %s" %
                          (index, len(wrong), wrong[:5]))
        frames.append(screen)
    if frames[0] == frames[1]:
        raise Failure("spin's two frames look the same on the screen")
    keep(shots, settled(editor.session, "spin"), "anim-spin")
    print("spin: two tiles at delay 6, each frame on the screen as the server's picture holds it")
    return s, frames, paper


def add_and_paint(editor, s, frames, shots):
    """The add-frame tile: a third frame, current, a copy of the second; a palette cell's colour and a pencil drag
    along row 16 paint it."""
    click_box(editor, s["parts"]["addframe"])
    s = state(editor, lambda s: strip_is(s, frames=3, frame=2) and len(s["tiles"]) == 3, "the third frame", still=True)
    box = picture_box(s)
    canvas_shows(editor, frames[1], "the new frame, a copy of the second", box)
    used = {p for f in frames for row in f for p in row}
    colour = next((c for c, _ in s["cells"] if not any(close(tuple(int(c[k:k + 2], 16) for k in (0, 2, 4)), p, 40)
                                                       for p in used)), None)
    if colour is None:
        raise Failure("every palette cell's colour is in the Coin already")
    rgb = tuple(int(colour[k:k + 2], 16) for k in (0, 2, 4))
    click_box(editor, dict((c, b) for c, b in s["cells"])[colour])
    state(editor, lambda s: (s["color"] or "").lower() == colour, "the palette cell's colour in the field")
    editor.session.xdotool("key", "p")
    before = int(state(editor, lambda s: s["editor"].get("tool") == "pencil", "the pencil")["editor"]["history"])
    x, y, w, h = box
    zoom = w / SIDE
    row = 16
    editor.session.xdotool("mousemove", str(round(x + 2.5 * zoom)), str(round(y + (row + 0.5) * zoom)))
    time.sleep(0.2)
    editor.session.xdotool("mousedown", "1")
    for step in range(1, 41):
        editor.session.xdotool("mousemove", str(round(x + (2.5 + 26 * step / 40) * zoom)), str(round(y + (row + 0.5) * zoom)))
        time.sleep(0.02)
    editor.session.xdotool("mouseup", "1")
    state(editor, lambda s: int(s["editor"]["history"]) > before, "the stroke's entry")
    painted = frame_on_screen(editor, box, "the stroke to show")
    changed = differing(painted, frames[1])
    under = {(i, row) for i in range(4, 28)}
    if not under <= set(changed) or [c for c in changed if c[1] not in (row - 1, row, row + 1)]:
        raise Failure("the stroke changed %s, not the cells of row %d under the drag" % (sorted(changed)[:10], row))
    if [c for c in changed if not close(painted[c[1]][c[0]], rgb)]:
        raise Failure("the stroke's cells are not %s" % colour)
    frames.append(painted)
    keep(shots, settled(editor.session, "the painted frame"), "anim-painted")
    print("frame: the add-frame tile made frame 2 of 3, a copy of frame 1; the palette's %s and a pencil drag "
          "painted %d cells" % (colour, len(changed)))
    return s, frames, rgb


def play_and_stop(editor, s, frames, shots):
    """Play: the canvas turns through different frames; stop: back on frame 2, where play began."""
    click_box(editor, s["parts"]["play"])
    state(editor, lambda s: strip_is(s, playing="true"), "playing")
    box = picture_box(s)
    seen = set()
    end = time.monotonic() + WAIT
    while len(seen) < 3 and time.monotonic() < end:
        screen = shown(editor.session.shot(), box)
        for k, f in enumerate(frames):
            if not differing(screen, f):
                seen.add(k)
    if len(seen) < 2:
        raise Failure("while playing the canvas showed frames %s only" % sorted(seen))
    keep(shots, editor.session.shot(), "anim-playing")
    click_box(editor, s["parts"]["play"])
    s = state(editor, lambda s: strip_is(s, playing="false"), "stopped")
    if s["strip"].get("frame") != "2":
        raise Failure("stop left frame %s, not 2 where play began" % s["strip"].get("frame"))
    canvas_shows(editor, frames[2], "the painted frame after stop", box)
    print("play: the canvas turned through frames %s; stop came back to frame 2" % sorted(seen))
    return s


def onion(editor, s, frames, atlas, shots):
    """The onion skin on, on frame 2: over the painted stroke, frame 1's opaque pixels show at 40 %."""
    click_box(editor, s["parts"]["onion"])
    s = state(editor, lambda s: s["controls"] and s["controls"].get("onion") == "true", "the onion skin on")
    box = picture_box(s)
    second = tile(atlas, SIDE, 0)
    stroke = [(i, j) for i, j in differing(frames[2], frames[1]) if second[j][i][3] == 255]
    out_of_the_way(editor.session)
    shot = editor.session.until("frame 1 over the stroke", lambda shot: len(
        [c for c in stroke if not close(shown(shot, box)[c[1]][c[0]], frames[2][c[1]][c[0]])]) > len(stroke) // 2, WAIT)
    keep(shots, shot, "anim-onion")
    print("onion: on, frame 1 shows through %d cells of frame 2's stroke" % len(stroke))
    return s


def make_run(editor, s, shots):
    """"Create New ..." opens "New Animation" offering My Animation 1; Run typed and OK: Run, one frame, delay 5."""
    s = pick(editor, s, "Create_New_...", lambda s: s["popup"] and s["popup"]["field"] and "OK" in s["popup"]["buttons"],
             "the New Animation pop-up")
    field, box = s["popup"]["field"][0]
    if field != "My_Animation_1":
        raise Failure("the pop-up offers %s, not My Animation 1" % field)
    keep(shots, settled(editor.session, "the pop-up"), "anim-new")
    click_box(editor, box)
    editor.session.xdotool("key", "End", *["BackSpace"] * 16)
    editor.session.xdotool("type", "--delay", "60", "Run")
    s = state(editor, lambda s: s["popup"] and s["popup"]["field"] and s["popup"]["field"][0][0] == "Run", "Run typed")
    click_box(editor, s["popup"]["buttons"]["OK"])
    s = state(editor, lambda s: not s["popup"] and strip_is(s, animation="Run", frames=1, frame=0)
              and s["controls"].get("delay") == "5", "Run made, one frame at delay 5", still=True)
    print("run: the pop-up offered My Animation 1; Run typed and OK made Run with one frame at delay 5")
    return s


def write_hi(editor, s, shots):
    """The text tool's panel: "HI" typed shows over the canvas; its OK writes it into the frame."""
    box = picture_box(s)
    blank = frame_on_screen(editor, box, "Run's first frame")
    click_box(editor, s["tools"]["text"])
    s = state(editor, lambda s: s["text"] and "OK" in s["text"]["buttons"], "the text panel", still=True)
    click_box(editor, box_of(s["text"]["field"]))
    state(editor, lambda s: s["text"] and s["text"]["text"] == "-", "the field emptied on focus")
    editor.session.xdotool("type", "--delay", "80", "HI")
    s = state(editor, lambda s: s["text"] and s["text"]["text"] == "HI", "HI typed")
    keep(shots, settled(editor.session, "the text over the canvas"), "anim-text")
    before = int(s["editor"]["history"])
    click_box(editor, s["text"]["buttons"]["OK"])
    s = state(editor, lambda s: not s["text"], "the text panel to close")
    written = frame_on_screen(editor, box, "the written frame")
    changed = differing(written, blank)
    if len(changed) < 6:
        raise Failure("the text tool's OK changed %d pixels of the frame" % len(changed))
    print("text: HI written into Run's frame (%d pixels changed; entries %d -> %s)" %
          (len(changed), before, s["editor"]["history"]))
    return s, written


def import_png(editor, s, written, shots):
    """F10 drops the PNG: the import screen's OK puts it on the canvas; the column's undo gives back HI."""
    start = len(editor.session.output())
    editor.session.xdotool("key", "F10")
    editor.session.wait_for("drop: 1 files posted", WAIT, start)
    s = state(editor, lambda s: s["import"] and "OK" in s["buttons"], "the import screen", still=True)
    if s["import"].get("mode") != "normal":
        raise Failure("one dropped file opened the import screen in %s mode" % s["import"].get("mode"))
    keep(shots, settled(editor.session, "the import screen"), "anim-import")
    click_box(editor, s["buttons"]["OK"])
    s = state(editor, lambda s: not s["import"], "the import screen to close", still=True)
    box = picture_box(s)
    canvas_shows(editor, DROP, "the dropped picture on the canvas", box)
    keep(shots, settled(editor.session, "the imported picture"), "anim-imported")
    undo = s["column"].get("undo")
    if not undo or not undo[1]:
        raise Failure("the column's undo is missing or off: %s" % s["column"])
    click_box(editor, undo[0])
    canvas_shows(editor, written, "HI back after the column's undo", box)
    s = state(editor, lambda s: strip_is(s, animation="Run", frames=1), "Run after the undo")
    print("import: F10's drop opened the import screen (normal); OK put the picture on the canvas; the column's "
          "undo gave HI back")
    return s


def browse(editor, s, shots):
    x, y, w, h = s["buttons"]["Browse"]
    click_at(editor.session, x + w / 2, y + h / 2)
    state(editor, lambda s: s["editor"].get("browser") == "true", "the sprite browser")
    keep(shots, settled(editor.session, "the browser to show"), "anim-browser")
    click_at(editor.session, x + w / 2, y + h / 2)
    state(editor, lambda s: s["editor"].get("browser") == "false", "the sprite browser to go")
    print("browse: Browse showed the sprite browser and hid it again")


def save(editor, atlas_url, frames, run_frame, paper, shots):
    """OK: the records hold spin with three offsets and Run at delay 5; the atlas holds each frame at its offset."""
    start = len(editor.log("requests.log"))
    s = state(editor, lambda s: "OK" in s["buttons"], "OK")
    click_at(editor.session, *centre(s["buttons"]["OK"]))
    _, buttons = content_entitywin.window(editor, lambda l, b: l and l["visible"] == "true" and "OK" in b,
                                          "the class window back")
    content_entitywin.requests(editor, r"^POST \S*/asset_image/update_png/%d\S* 200$" % COIN, 1, start)
    content_entitywin.requests(editor, r"^POST \S*/asset_image/update_data/%d\S* 200$" % COIN, 1, start)
    records = json.loads(fetch(server_url(editor) + "/api/asset_image/animations_for_entity_class/%d" % COIN))
    anims = {a.get("name"): a for a in records.get("animations", [])}
    spin, run = anims.get("spin"), anims.get("Run")
    if not spin or len(spin.get("offsets", [])) != 3 or int(spin.get("delay", -1)) != 6:
        raise Failure("update_data's spin is %s, not three offsets at delay 6" % spin)
    if not run or len(run.get("offsets", [])) != 1 or int(run.get("delay", -1)) != 5:
        raise Failure("update_data's Run is %s, not one offset at delay 5" % run)
    width, height, atlas = decode_png(fetch(atlas_url))
    drawn = [(name, k, f) for name, fs in (("spin", frames), ("Run", [run_frame])) for k, f in enumerate(fs)]
    for name, k, want in drawn:
        offset = anims[name]["offsets"][k]
        # Offsets count cells of the atlas, not pixels.
        x, y = int(offset["x"]) * SIDE, int(offset["y"]) * SIDE
        if x + SIDE > width or y + SIDE > height:
            raise Failure("%s's frame %d lies at (%d, %d), outside the %d x %d atlas" % (name, k, x, y, width, height))
        kept = tile(atlas, x, y)
        wrong = tile_wrong(kept, want, paper)
        if wrong:
            raise Failure("the atlas's %s frame %d at (%d, %d) differs from the screen at %d pixels, e.g. %s" %
                          (name, k, x, y, len(wrong), wrong[:5]))
    content_entitywin.press(editor, buttons, "OK")
    editor.state(lambda s: s["window"] == "none", "the class window to close")
    print("save: update_data holds spin (3 offsets, delay 6) and Run (delay 5); the %d x %d atlas holds the four "
          "frames as drawn" % (width, height))


def coins_turn(editor, rgb, shots):
    """Play mode: the Coins show the painted frame's colour in turn with their other frames."""
    session = editor.session
    x, y, w, h = editor.toolbar(lambda b: "Play" in b, "the Play button")["Play"]["box"]
    start = len(session.output())
    click_at(session, x + w / 2, y + h / 2)
    session.wait_for("PLAY MODE", WAIT, start)

    def painted(shot):
        # The level may be drawn at half scale, the stroke a line of one pixel: every pixel is read.
        return sum(close(shot.at(px, py), rgb, 6) for py in range(720) for px in range(1280))
    # A few pixels of the level may be of that colour anyway: the stroke is what comes and goes.
    counts = []
    end = time.monotonic() + WAIT
    while time.monotonic() < end and not (counts and max(counts) - min(counts) >= 10):
        counts.append(painted(session.shot()))
    if not counts or max(counts) - min(counts) < 10:
        raise Failure("in play the painted colour showed on %s pixels: the Coins do not turn through the new frame"
                      % counts[-8:])
    keep(shots, session.shot(), "anim-play-mode")
    print("play mode: the Coins turn through the painted frame (%d to %d pixels of its colour in %d screenshots)" %
          (min(counts), max(counts), len(counts)))


def run(session, shots=None):
    editor = Editor(session, os.path.join(session.work, "run"))
    editor.calibrate()
    atlas_url, atlas, s = open_coin(editor, shots)
    s = open_strip(editor, s, shots)
    s, frames, paper = spin(editor, s, atlas, shots)
    s, frames, rgb = add_and_paint(editor, s, frames, shots)
    s = play_and_stop(editor, s, frames, shots)
    s = onion(editor, s, frames, atlas, shots)
    s = make_run(editor, s, shots)
    s, written = write_hi(editor, s, shots)
    import_png(editor, s, written, shots)
    browse(editor, state(editor), shots)
    save(editor, atlas_url, frames, written, paper, shots)
    coins_turn(editor, rgb, shots)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    args = parser.parse_args()

    def check(session, work):
        enter_editor(session)
        run(session, args.shots)

    def arguments(work):
        drop = os.path.join(work, "drop.png")
        with open(drop, "wb") as out:
            out.write(png(SIDE, SIDE, lambda x, y: DROP[y][x]))
        return ["--run", os.path.join(work, "run"), "--seconds", "600", "--drop", drop]

    code = smoke(args.exe, check, arguments)
    if code == 0:
        print("OK: the sprite editor's strip, palettes, text tool and import on the screen, saved and played")
    return code


if __name__ == "__main__":
    sys.exit(main())
