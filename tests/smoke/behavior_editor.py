#!/usr/bin/env python3
"""The behaviour editor in the editor launcher (the real start-up as a page hosts the editor) on a 1280 x 720
virtual screen (Xvfb), driven with real keys and pointer (xdotool) and read back from screenshots (xwd):

- Escape opens the editor; Library, Player and the class window's Behaviors open the behaviour window on the
  Player class, F8 brings the graph's top-left corner into view: the screen shows the left column with the palette, the backdrop, the block bodies and the link
  bands; OK closes the window, and the local server gets the graph saved without edits;
- opened again: a click on the palette's "Once" places a new block; dragged by its body it lands snapped (its
  place on the level a multiple of 90 x 32); a link drawn from a Keyboard output to a free input of Velocity:
  the band follows the pointer, the pin under it turns valid, and after the release the level holds one link
  more;
- live play (the window's play button): the status label shows at the window's bottom left (a Ctrl+Z, undoing
  the link, puts its message there for a second, then the running text comes back); with Right held the
  Keyboard -> Number -> Velocity band shows the active row and scrolls (its pixels change between two
  screenshots); the stop button ends it;
- two more Ctrl+Z undo the move and the new block;
- a click on the top Number block opens its settings: F12 lists "Label:", the stepper and the rounding choice,
  and each shows on the screen; 4.25 typed in the stepper and the panel's OK store it; Ctrl+Z brings back the
  old value (the panel opened again shows it);
- the canvas panned by a drag on bare canvas up to the Save block: its type choice opened and Text List picked
  with the pointer drop the links of its value's ports at once (the read input keeps its own); the panel's OK,
  then Ctrl+Z brings them back;
- OK saves, and the server gets the same graph as the save without edits, the Number block with its old value;
- opened a third time: the Velocity block dragged lands snapped, a link drawn and then clicked away at zoom 1
  (one link fewer); a click on empty canvas opens the canvas wheel and the select button's band over a block the
  selection wheel, each read from the screen at the release (its wedges counted by their borders, a label's ink
  in each wedge) and closed with its Cancel wedge; OK closes the window and saves;
- none of these clicks reaches the level grid beneath the window (no "grid mouse down" or "onMouseUp" in the
  program's output).

The launcher's F12 prints the grid's state line, ended by the window's state ("behavior:open blocks:41 links:35
zoom:1 canvas:x,y live:false"), then a "behavior block:" line per block (stage position, size, pin anchors), a
"behavior link:" line per link and a "behavior button:" line per button on screen (label, box, enabled); a
block's line gives the look of each input's pin. While a block's settings are open, the panel's rows follow (kind,
field name, value, box) and the boxes of its OK and Delete. Every step waits on the program's output or on the
screen, and says what it saw.

  behavior_editor.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, json, math, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, near, smoke
from editor_grid import Editor, check_play
from content_library import click, popup

# By the backdrop's colour, the skin's colours of an active link and of a valid one (default, then the dark skins).
SKINS = {(0x69, 0xD2, 0xE7): ((0xEC, 0xEF, 0xF4), (0x00, 0xFF, 0x00)),
         (0x28, 0x2A, 0x36): ((0xF1, 0xFA, 0x8C), (0x50, 0xFA, 0x7B)),
         (0x09, 0x17, 0x26): ((0xFF, 0xEA, 0xA7), (0x00, 0xB8, 0x94))}
WAIT = 30  # seconds: generous, for a busy machine
# A settings panel's row on F12: its kind, field name, value (blanks allowed) and box on the stage.
ROW = re.compile(r"row: kind:(?P<kind>\S+) field:(?P<field>\S+) value:(?P<value>.*?)(?: box:(?P<box>\S+))?$")


def point(text):
    x, y = (float(v) for v in text.split(","))
    return x, y


# What the level grid traces of a press and a release that reach it.
GRID_TRACES = ("grid mouse down", "onMouseUp")


class Behavior:
    def __init__(self, session):
        self.session = session
        self.road_traces = {}  # of GRID_TRACES, how many the toolbar's presses on the way to the window made

    def state(self, want=None, what="the behaviour window's state", seconds=WAIT, still=False):
        """F12's lines as (window fields, blocks by id, list of links), asked again until `want` holds; with
        `still`, until two answers in a row agree too (blocks read while the canvas scrolls are not where they
        stop)."""
        end, previous = time.monotonic() + seconds, None
        while True:
            start = len(self.session.output())
            self.session.xdotool("key", "F12")
            at = self.session.wait_for("grid state:", WAIT, start)
            # The block and link lines follow at once; give the program a moment to finish writing them.
            time.sleep(0.05)
            text = self.session.output()[at:]
            if "settings panel " in text:
                # The panel's rows come last; its host's buttons end them.
                self.session.wait_for("row host:", WAIT, at)
                text = self.session.output()[at:]
            first, _, rest = text.partition("\n")
            fields = dict(re.findall(r"(\w+):(\S+)", first))
            blocks, links, buttons = {}, [], {}
            self.rows, self.host = None, {}
            for line in rest.split("\n"):
                if line.startswith("behavior block:"):
                    b = dict(re.findall(r"(\w+):(\S+)", line[len("behavior block:"):]))
                    blocks[b["id"]] = b
                elif line.startswith("behavior link:"):
                    links.append(dict(re.findall(r"(\w+):(\S+)", line[len("behavior link:"):])))
                elif line.startswith("behavior button:"):
                    button = dict(re.findall(r"(\w+):(\S+)", line[len("behavior button:"):]))
                    buttons[button["label"]] = button
                elif re.search(r"settings panel .*: \d+ rows$", line):
                    self.rows = []
                elif self.rows is not None and ROW.search(line):
                    self.rows.append(ROW.search(line).groupdict())
                elif self.rows is not None and "row host:" in line:
                    self.host = dict(re.findall(r"(ok|delete) box:(\S+)", line))
                    break
                elif line.startswith(("entity window", "settings ", "page call:")):
                    # The class window the graph was opened from, hidden under it, and the launcher's own lines
                    # of the open panel: they come before the panel's traced rows.
                    continue
                elif line.strip():
                    break
            self.buttons = buttons
            result = (fields, blocks, links)
            try:
                if (want is None or want(*result)) and (not still or result == previous):
                    return result
                previous = result
                short = None
            except (Failure, KeyError) as missing:
                # A slow program may not have written all its lines yet (a panel's rows come last): asked again.
                short = missing
            if time.monotonic() > end:
                raise Failure("waited %g s for %s; the last line: %s%s" %
                              (seconds, what, first.strip(), "; then: %s" % short if short else ""))
            time.sleep(0.1)

    def click(self, label, what):
        """Clicks the middle of the window's button with that label (blanks as underscores)."""
        self.state(lambda f, bl, li: label in self.buttons and self.buttons[label]["enabled"] == "true",
                   "the %s button" % label)
        x, y, w, h = (float(v) for v in self.buttons[label]["box"].split(","))
        self.session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
        time.sleep(0.2)
        self.session.xdotool("click", "1")
        print("click: %s at %d,%d (%s)" % (label, round(x + w / 2), round(y + h / 2), what))

    def drag(self, grab, drop):
        """Pressed at `grab`, moved by steps to `drop` and released there."""
        self.session.xdotool("mousemove", *map(str, grab))
        time.sleep(0.2)
        self.session.xdotool("mousedown", "1")
        time.sleep(0.1)
        self.glide([grab, drop])
        time.sleep(0.1)
        self.session.xdotool("mouseup", "1")

    def glide(self, points, pause=0.03):
        x, y = points[0]
        for tx, ty in points[1:]:
            for i in range(1, 11):
                self.session.xdotool("mousemove", str(round(x + (tx - x) * i / 10)), str(round(y + (ty - y) * i / 10)))
                time.sleep(pause)
            x, y = tx, ty


def by_name(blocks, name):
    return [b for b in blocks.values() if b.get("name") == name]


def anchors(block, side):
    text = block.get(side, "-")
    return [] if text == "-" else [point(p) for p in text.split(";")]


def inside(p, block):
    x, y, w, h = (float(v) for v in block["box"].split(","))
    return x <= p[0] < x + w and y <= p[1] < y + h


def backdrop_of(shot, x, y):
    c = shot.at(x, y)
    return next((b for b in SKINS if near(c, b, 24)), None)


def differs(shot, box, colour, tolerance=40):
    """How many pixels of the box (x0, y0, x1, y1) are not `colour`."""
    x0, y0, x1, y1 = (int(v) for v in box)
    return sum(not near(shot.at(x, y), colour, tolerance)
               for y in range(max(0, y0), min(shot.height, y1)) for x in range(max(0, x0), min(shot.width, x1)))


def band_box(p1, p2, pad=6):
    """The stretch of a link band between two anchors, its ends left out (the pins sit there)."""
    (x1, y1), (x2, y2) = p1, p2
    left, right = min(x1, x2) + 8, max(x1, x2) - 8
    return left, min(y1, y2) - pad, max(left + 1, right), max(y1, y2) + pad


def open_from_library(b):
    """Library, Player, Behaviors: the editor's own road to the Player's graph."""
    editor = Editor(b.session, None)
    before = {t: b.session.output().count(t) for t in GRID_TRACES}
    # The class window comes back when the behaviour window closes: its Behaviors opens the graph again.
    buttons, _ = popup(editor, None, "the open pop-up")
    if "Behaviors" not in buttons:
        library = editor.toolbar(lambda t: "Library" in t, "the Library button")["Library"]
        click(editor, library["box"])
        buttons, _ = popup(editor, lambda bt, f: "Player" in bt, "the library's Player")
        click(editor, buttons["Player"])
        buttons, _ = popup(editor, lambda bt, f: "Behaviors" in bt, "the Player's class window and its Behaviors")
    click(editor, buttons["Behaviors"])
    # The toolbar's Library press is seen by the grid (which leaves it alone): not one of the window's clicks.
    for t in GRID_TRACES:
        b.road_traces[t] = b.road_traces.get(t, 0) + b.session.output().count(t) - before[t]


def open_window(b):
    start = len(b.session.output())
    open_from_library(b)
    print("window: Library, Player, Behaviors")
    b.session.wait_for("New behavior window created c:Player", WAIT, start)
    b.session.xdotool("key", "F8")
    fields, blocks, links = b.state(lambda f, bl, li: f.get("behavior") == "open" and bl,
                                    "the window to show the Player's blocks", still=True)
    print("window: open on Player, %s blocks, %s links, zoom %s, canvas origin at %s" %
          (fields["blocks"], fields["links"], fields["zoom"], fields["canvas"]))
    return fields, blocks, links


def check_screen(b, fields, blocks, links):
    """Left column, backdrop, block bodies and link bands on screen."""
    shot = b.session.settled("the window to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    end = time.monotonic() + WAIT
    while True:
        try:
            return read_screen(shot, blocks, links)
        except Failure:
            # Two screenshots agree on a slow program that has not drawn its last frame yet: looked at again.
            if time.monotonic() > end:
                raise
            time.sleep(0.2)
            shot = b.session.shot()


def read_screen(shot, blocks, links):
    column = shot.at(80, 700)
    far = (1260, 700)
    backdrop = backdrop_of(shot, *far)
    if backdrop is None:
        raise Failure("the canvas corner at %s shows %s, not the backdrop colour" % (far, shot.at(*far)))
    shown = 0
    for block in blocks.values():
        x, y, w, h = (float(v) for v in block["box"].split(","))
        if x < 170 or y < 0 or x + w > shot.width or y + h > shot.height or w < 10 or h < 10:
            continue
        if differs(shot, (x, y, x + w, y + h), backdrop) < w * h * 0.1:
            raise Failure("block %s at %s shows mostly backdrop" % (block["name"], block["at"]))
        shown += 1
    if shown == 0:
        raise Failure("no block body on screen")
    keyboard = min(by_name(blocks, "Keyboard"), key=lambda k: point(k["at"])[1])
    chain = [l for l in links if l["from"].startswith(keyboard["id"] + "/")]
    if not chain:
        raise Failure("no link from the top Keyboard block")
    link = chain[0]
    target = blocks[link["to"].split("/")[0]]
    p1 = anchors(keyboard, "out")[int(link["from"].split("/")[1])]
    p2 = anchors(target, "in")[int(link["to"].split("/")[1])]
    ink = differs(shot, band_box(p1, p2), backdrop)
    if ink < 20:
        raise Failure("no band between %s and %s (%d pixels off the backdrop)" % (p1, p2, ink))
    print("backdrop: %02X%02X%02X at %d,%d; left column %02X%02X%02X" % (backdrop + far + tuple(column)))
    print("screen: %d block bodies drawn; the band from Keyboard to %s shows (%d pixels)" %
          (shown, target["name"], ink))
    return backdrop, keyboard, target, (p1, p2)


def check_drag(b, name="Velocity", block_id=None):
    fields, blocks, _ = b.state()
    velocity = blocks[block_id] if block_id else by_name(blocks, name)[0]
    ox, oy = point(fields["canvas"])
    zoom = float(fields["zoom"])
    x, y = point(velocity["at"])
    h = float(velocity["box"].split(",")[3])
    grab = (round(x + 60), round(y + min(h / 2, 30)))  # the body's middle, clear of the pin zones
    drop = (grab[0] + 100, grab[1] + 40)
    b.drag(grab, drop)

    def landed(f, bl, li):
        v = bl.get(velocity["id"])
        return v is not None and v["at"] != velocity["at"]
    fields, blocks, _ = b.state(landed, "the %s block to move" % velocity["name"])
    nx, ny = point(blocks[velocity["id"]]["at"])
    lx, ly = (nx - ox) / zoom, (ny - oy) / zoom
    if abs(lx / 90 - round(lx / 90)) > 0.01 or abs(ly / 32 - round(ly / 32)) > 0.01:
        raise Failure("%s landed at %g,%g on the level, not on the 90 x 32 snap" % (velocity["name"], lx, ly))
    print("drag: %s moved from %s to %g,%g on screen, %g,%g on the level (snapped)" %
          (velocity["name"], velocity["at"], nx, ny, lx, ly))


def check_link(b, backdrop, source_id=None):
    """A link drawn from the last output of a block (the given one, else the top Keyboard block whose output no
    other block covers) to Velocity's last free input."""
    fields, blocks, links = b.state()
    count = int(fields["links"])
    def clear(p, own):
        return not any(o is not own and inside(p, o) for o in blocks.values())
    keyboards = [k for k in by_name(blocks, "Keyboard") if anchors(k, "out") and clear(anchors(k, "out")[-1], k)
                 and 170 < anchors(k, "out")[-1][0] < 1270 and 0 < anchors(k, "out")[-1][1] < 710]
    if source_id is None and not keyboards:
        raise Failure("no Keyboard block shows its last output uncovered")
    keyboard = blocks[source_id] if source_id else min(keyboards, key=lambda k: point(k["at"])[1])
    velocity = by_name(blocks, "Velocity")[0]
    used = {l["to"] for l in links}
    free = [i for i in range(len(anchors(velocity, "in"))) if "%s/%d" % (velocity["id"], i) not in used]
    if not free:
        raise Failure("Velocity has no free input")
    start = anchors(keyboard, "out")[-1]
    end = anchors(velocity, "in")[free[-1]]
    middle = ((start[0] + end[0]) / 2, (start[1] + end[1]) / 2 + 30)
    b.session.xdotool("mousemove", str(round(middle[0])), str(round(middle[1])))
    time.sleep(0.2)
    before = b.session.shot()
    b.session.xdotool("mousemove", *(str(round(v)) for v in start))
    time.sleep(0.2)
    b.session.xdotool("mousedown", "1")
    time.sleep(0.1)
    b.glide([start, middle])
    time.sleep(0.1)
    shot = b.session.shot()
    x0, y0, x1, y1 = (int(v) for v in band_box(start, middle))
    ink = sum(shot.at(x, y) != before.at(x, y) for y in range(y0, y1) for x in range(x0, x1))
    print("pending link: %d pixels changed between the Keyboard output and the pointer at %g,%g" % ((ink,) + middle))
    if ink < 10:
        raise Failure("no band follows the pointer")
    b.glide([middle, end])
    time.sleep(0.2)
    shot = b.session.shot()
    ex, ey = (round(v) for v in end)
    valid_colour = SKINS[backdrop][1]
    ink = sum(near(shot.at(x, y), valid_colour, 60) for y in range(ey - 10, ey + 11) for x in range(ex - 10, ex + 11))
    _, blocks, _ = b.state()
    looks = blocks[velocity["id"]].get("pins", "-").split(",")
    look = looks[free[-1]] if free[-1] < len(looks) else "none"
    print("pin under the pointer: Velocity's input %d shows the %s look (inputs: %s); %d pixels of the valid "
          "colour near %d,%d" % (free[-1], look, ",".join(looks), ink, ex, ey))
    if look not in ("valid", "pending", "active"):
        raise Failure("Velocity's input %d is not lit under the pointer" % free[-1])
    b.session.xdotool("mouseup", "1")
    fields, blocks, links = b.state(lambda f, bl, li: int(f["links"]) == count + 1, "one link more")
    new = [l for l in links if l["to"] == "%s/%d" % (velocity["id"], free[-1])]
    if not new:
        raise Failure("no link reaches Velocity's input %d" % free[-1])
    b.session.xdotool("mousemove", str(round(middle[0])), str(round(middle[1])))
    time.sleep(0.5)
    fields, blocks, _ = b.state()
    if int(fields["links"]) != count + 1:
        raise Failure("the new link did not stay")
    # Where the new band lies: what changed between its two pins, well clear of both and of every block (a band
    # runs under the blocks it passes).
    after = b.session.shot()
    left, right = sorted((start[0], end[0]))
    top, bottom = sorted((start[1], end[1]))
    band = [(x, y) for y in range(int(top) - 40, int(bottom) + 41) for x in range(int(left) + 16, int(right) - 15)
            if 0 <= y < after.height and after.at(x, y) != before.at(x, y)
            and not any(inside((x, y), o) for o in blocks.values())]
    if not band:
        raise Failure("the new link shows no band on screen")
    mid_x = (left + right) / 2
    on_band = min(band, key=lambda p: abs(p[0] - mid_x))
    print("link: drawn from %s to Velocity's input %d, %d links now; its band crosses %d,%d" %
          ((keyboard["name"], free[-1], count + 1) + on_band))
    return new[0], on_band


def check_unlink(b, link, on_band):
    fields, _, _ = b.state()
    count = int(fields["links"])
    if fields["zoom"] != "1":
        raise Failure("the canvas is at zoom %s, where a click on a link opens its menu" % fields["zoom"])
    x, y = on_band
    b.session.xdotool("mousemove", str(x), str(y))
    time.sleep(0.3)
    b.session.xdotool("click", "1")
    fields, _, links = b.state(lambda f, bl, li: int(f["links"]) == count - 1, "the clicked link to go")
    if any(l["from"] == link["from"] and l["to"] == link["to"] for l in links):
        raise Failure("another link went, not the clicked one")
    print("unlink: a click at %d,%d removed the link %s -> %s, %d links left" % (x, y, link["from"], link["to"],
                                                                                 count - 1))


# The window's bottom left, where the status label sits (x 170, 42 pixels above the bottom) with room for a
# longer undo message.
STATUS_BOX = (168, 674, 480, 700)


def changed(shot, other, box):
    x0, y0, x1, y1 = box
    return sum(shot.at(x, y) != other.at(x, y) for y in range(y0, y1) for x in range(x0, x1))


def check_status_label(b, undo):
    """During live play the status label shows at the window's bottom left: an undo puts its message there for a
    second, then the running text comes back."""
    running = b.session.settled("the status label's corner to settle",
                                lambda s: bytes(c for y in range(STATUS_BOX[1], STATUS_BOX[3])
                                                for c in s.rgb[(y * s.width + STATUS_BOX[0]) * 3:
                                                               (y * s.width + STATUS_BOX[2]) * 3]), WAIT)
    b.session.xdotool("key", "ctrl+z")
    want, what = undo
    message = b.session.until("the undo's message in the status label",
                              lambda shot: changed(shot, running, STATUS_BOX) >= 20, WAIT)
    b.state(want, what)
    back = b.session.until("the running text back in the status label",
                           lambda shot: changed(shot, running, STATUS_BOX) <= 2, WAIT)
    print("status label: in live play an undo (%s) changed %d pixels of the bottom left corner, and a second later "
          "the running text came back" % (what, changed(message, running, STATUS_BOX)))
    return back


def check_live(b, backdrop, band, undo):
    b.click("play", "live play")
    b.state(lambda f, bl, li: f.get("live") == "true", "live play to start")
    check_status_label(b, undo)
    box = band_box(*band, pad=4)
    b.session.xdotool("mousemove", "1270", "10")
    b.session.xdotool("keydown", "Right")
    try:
        lit_colour = SKINS[backdrop][0]

        def active(shot):
            return differs(shot, box, lit_colour, 40) < (box[2] - box[0]) * (box[3] - box[1]) - 10
        first = b.session.until("the Keyboard band to show the active row", active, WAIT)
        time.sleep(0.25)
        second = b.session.shot()
        x0, y0, x1, y1 = (int(v) for v in box)
        changed = sum(first.at(x, y) != second.at(x, y) for y in range(y0, y1) for x in range(x0, x1))
        lit = sum(near(second.at(x, y), lit_colour, 40) for y in range(y0, y1) for x in range(x0, x1))
        print("live: with Right held the band shows %d pixels of the active row; %d pixels changed in 0.25 s" %
              (lit, changed))
        if changed == 0:
            raise Failure("the active band does not scroll")
    finally:
        b.session.xdotool("keyup", "Right")
    b.click("stop", "live play ends")
    b.state(lambda f, bl, li: f.get("live") == "false", "live play to stop")


def box_of(text):
    return tuple(float(v) for v in text.split(","))


def middle_of(text):
    x, y, w, h = box_of(text)
    return round(x + w / 2), round(y + h / 2)


def press(b, at, what):
    b.session.xdotool("mousemove", *map(str, at))
    time.sleep(0.2)
    b.session.xdotool("click", "1")
    print("click: %s at %d,%d" % ((what,) + tuple(at)))


def row_of(b, field):
    found = [r for r in b.rows or [] if r["field"] == field]
    if not found:
        raise Failure("the open panel has no %s row (rows: %s)" % (field, b.rows))
    return found[0]


def open_panel(b, block, fields):
    """A click on the block's title opens its settings; waits for F12 to list the rows named."""
    x, y = point(block["at"])
    start = len(b.session.output())
    press(b, (round(x + 40), round(y + 12)), "the %s block" % block["name"])
    b.session.wait_for("OPEN PROPS", WAIT, start)
    b.state(lambda f, bl, li: b.rows is not None and b.host.get("ok") and
            all(any(r["field"] == want and r["box"] for r in b.rows) for want in fields),
            "the %s block's settings" % block["name"])
    print("panel of %s: %s" % (block["name"], "; ".join("%s %s=%s" % (r["kind"], r["field"], r["value"])
                                                       for r in b.rows)))
    return b.rows


def close_panel(b, what):
    """The panel's own OK; returns what the program printed meanwhile."""
    start = len(b.session.output())
    press(b, middle_of(b.host["ok"]), "the panel's OK (%s)" % what)
    b.state(lambda f, bl, li: b.rows is None, "the panel to close")
    return b.session.output()[start:]


def rows_on_screen(b, caption, rows):
    """Each row's box holds ink off the panel's face (read beside the caption); returns the screenshot."""
    shot = b.session.settled("the panel to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    cx, cy, cw, ch = box_of(caption["box"])
    face = shot.at(int(cx) - 6, int(cy + ch / 2))
    inks = []
    for r in rows:
        x, y, w, h = box_of(r["box"])
        ink = differs(shot, (x, y, x + w, y + h), face, 30)
        if ink < 10:
            raise Failure("the %s row shows nothing on the panel's face at %s" % (r["field"], r["box"]))
        inks.append("%s %d" % (r["value"] if r["kind"] == "caption" else r["field"], ink))
    print("panel on screen: pixels off the panel's face: " + ", ".join(inks))
    return shot


def check_number_panel(b):
    """The top Number block's settings: "Label:", the stepper and the rounding choice on screen; 4.25 typed and
    kept by OK; Ctrl+Z brings the old value back. Returns the block's id and its old value."""
    _, blocks, _ = b.state()
    number = min(by_name(blocks, "Number"), key=lambda k: point(k["at"])[1])
    rows = open_panel(b, number, ("tagText", "stepper", "roundMode"))
    if not any(r["kind"] == "caption" and r["value"] == "Label:" for r in rows):
        raise Failure("the Number panel has no \"Label:\" caption")
    caption = next(r for r in rows if r["value"] == "Label:")
    rows_on_screen(b, caption, (caption, row_of(b, "stepper"), row_of(b, "roundMode")))
    old = row_of(b, "stepper")["value"]
    x, y, w, h = box_of(row_of(b, "stepper")["box"])
    # Once: a slow program reads several of these keys between two frames, and must type what it would key by key.
    press(b, (round(x + 24), round(y + h / 2)), "the stepper's text")
    b.session.xdotool("key", "End")
    b.session.xdotool("key", "--repeat", "8", "BackSpace")
    b.session.xdotool("type", "4.25")
    b.state(lambda f, bl, li: row_of(b, "stepper")["value"] == "4.25", "the stepper to read 4.25")
    said = close_panel(b, "4.25 typed")
    if not re.search(r'state2:.*"startVal":4\.25\b', said):
        raise Failure("the panel's OK did not store 4.25 in the block")
    print("number: 4.25 typed in the stepper; the panel's OK stored it (was %s)" % old)
    start = len(b.session.output())
    b.session.xdotool("key", "ctrl+z")
    b.session.wait_for("new history index:", WAIT, b.session.wait_for("--- Behavior Undo ---", WAIT, start))
    _, blocks, _ = b.state()
    open_panel(b, blocks[number["id"]], ("stepper",))
    if row_of(b, "stepper")["value"] != old:
        raise Failure("after Ctrl+Z the stepper reads %s, not the old %s" % (row_of(b, "stepper")["value"], old))
    close_panel(b, "nothing changed")
    print("number: after Ctrl+Z the panel reads %s again" % old)
    return number["id"], old


def links_of(links, block_id):
    return sorted((l["from"], l["to"]) for l in links
                  if l["from"].startswith(block_id + "/") or l["to"].startswith(block_id + "/"))


def save_block(b):
    """The graph's Save block (the window's fields, the block, its links), with links of its value to drop."""
    fields, blocks, links = b.state()
    saves = by_name(blocks, "Save")  # F12's names end at a blank: "Save Number" reads "Save"
    if not saves:
        raise Failure("the Player's graph has no Save block")
    save = saves[0]
    linked = links_of(links, save["id"])
    if not [l for l in linked if l[1] != save["id"] + "/1"]:
        raise Failure("the Save block has no links on its value's ports to drop")
    return fields, save, linked


def bring_up(b, backdrop, block):
    """A drag on bare canvas pans: the block is brought up, clear room below it for the panel and a list; the
    block's line where it is now."""
    _, blocks, _ = b.state()
    shot = b.session.shot()
    spots = [p for p in empty_spots(shot, backdrop, blocks, 12) if p[1] > 560 and 900 < p[0] < 1150]
    if not spots:
        raise Failure("no bare canvas at the lower right to pan by")
    grab = spots[0]
    lift = round(point(block["at"])[1] - 120)
    b.drag(grab, (grab[0], grab[1] - lift))
    _, blocks, _ = b.state(lambda f, bl, li: point(bl[block["id"]]["at"])[1] < 400, "the canvas to pan")
    block = blocks[block["id"]]
    print("pan: the canvas dragged up from %d,%d; %s now at %s" % (grab + (block["name"], block["at"])))
    return block


def check_save_panel(b, backdrop):
    """A Save block's type changed with the pointer drops its links while the panel is open; Ctrl+Z brings them
    back."""
    fields, save, linked = save_block(b)
    count = int(fields["links"])
    save = bring_up(b, backdrop, save)
    open_panel(b, save, ("nameText", "type"))
    was = row_of(b, "type")["value"]
    choice = row_of(b, "type")
    x, y, w, h = box_of(choice["box"])
    press(b, (round(x + w / 2), round(y + 16)), "the type choice")
    time.sleep(0.4)
    # The list opens below the box, a row of 32 pixels each: Number, Text, Number List, Text List.
    press(b, (round(x + w / 2), round(y + 32 + 3 * 32 + 16)), "Text List in the list")
    fields, _, links = b.state(lambda f, bl, li: row_of(b, "type")["value"] == "Text List", "the type Text List")
    # The value's ports lose their links; the read trigger (input 1) carries no value and keeps its own.
    read = [l for l in linked if l[1] == save["id"] + "/1"]
    if links_of(links, save["id"]) != read or int(fields["links"]) != count - len(linked) + len(read):
        raise Failure("changed to Text List the Save block has the links %s (the read input's: %s)" %
                      (links_of(links, save["id"]), read))
    print("save: the type changed from %s to Text List with the panel open: %d links of its value dropped at once, "
          "the read input kept its %d" % (was, len(linked) - len(read), len(read)))
    close_panel(b, "Text List")
    b.session.xdotool("key", "ctrl+z")
    _, blocks, links = b.state(lambda f, bl, li: links_of(li, save["id"]) == linked, "the links back")
    print("save: Ctrl+Z brought back its %d links" % len(linked))


def behavior_saves(work):
    """The bodies the server got for the behaviour graph, oldest first (the run folder's saves.log)."""
    try:
        text = open(os.path.join(work, "run", "saves.log")).read()
    except FileNotFoundError:
        return []
    return [entry.partition("\n")[2].strip() for entry in text.split("POST ")[1:]
            if re.match(r"\S*/behavior/(update|new)\b", entry)]


def saved_block(body, block_id):
    """The block's record in a posted graph (the form's data field, JSON)."""
    fields = urllib.parse.parse_qs(body)
    if "data" not in fields:
        raise Failure("the behaviour post has no data field: %s" % body[:200])

    def find(value):
        if isinstance(value, dict):
            if value.get("id") == block_id:
                return value
            value = list(value.values())
        if isinstance(value, list):
            return next((found for found in map(find, value) if found is not None), None)
        return None
    block = find(json.loads(fields["data"][0]))
    if block is None:
        raise Failure("the behaviour post holds no block %s" % block_id)
    return block


def close_with_ok(b, work):
    """OK closes the window; returns the body of the save it sent."""
    before = len(behavior_saves(work))
    b.click("OK", "close and save")
    b.state(lambda f, bl, li: f.get("behavior") == "closed", "the window to close")
    end = time.monotonic() + WAIT
    while len(behavior_saves(work)) == before:
        if time.monotonic() > end:
            raise Failure("closing the window posted no behaviour save")
        time.sleep(0.1)
    body = behavior_saves(work)[-1]
    print("saved: one behaviour post of %d bytes" % len(body))
    return body


def band_of_chain(b, keyboard):
    """The band of the top Keyboard block's first link, where it is now."""
    _, blocks, links = b.state()
    link = [l for l in links if l["from"].startswith(keyboard["id"] + "/")][0]
    to = blocks[link["to"].split("/")[0]]
    return (anchors(blocks[keyboard["id"]], "out")[int(link["from"].split("/")[1])],
            anchors(to, "in")[int(link["to"].split("/")[1])])


def check_edit_undo(b, work, backdrop, keyboard, unedited):
    """A new block placed, moved and linked to Velocity, live play, three undos: the save equals the one without
    edits."""
    fields, blocks, links = open_window(b)
    count, link_count = int(fields["blocks"]), int(fields["links"])
    b.click("Once", "a new Once block")
    fields, after, _ = b.state(lambda f, bl, li: int(f["blocks"]) == count + 1, "the new Once block")
    new_id = next(i for i in after if i not in blocks)
    print("palette: Once placed as block %s at %s" % (new_id, after[new_id]["at"]))
    placed = after[new_id]["at"]
    check_drag(b, block_id=new_id)
    check_link(b, backdrop, new_id)
    # The first undo comes in live play, where its message takes the status label's place for a second.
    check_live(b, backdrop, band_of_chain(b, keyboard),
               (lambda f, bl, li: int(f["links"]) == link_count, "the link undone"))
    steps = [(lambda f, bl, li: new_id in bl and bl[new_id]["at"] == placed, "the move undone"),
             (lambda f, bl, li: int(f["blocks"]) == count and new_id not in bl, "the new block undone")]
    for want, what in steps:
        b.session.xdotool("key", "ctrl+z")
        b.state(want, what)
        print("undo: " + what)
    number_id, old_value = check_number_panel(b)
    check_save_panel(b, backdrop)
    saved = close_with_ok(b, work)
    if saved != unedited:
        raise Failure("the save after the undos differs from the save without edits:\n%s\n%s" %
                      (unedited[:400], saved[:400]))
    value = saved_block(saved, number_id).get("startVal")
    if value is None or float(value) != float(old_value):
        raise Failure("the saved Number block %s holds %s, not its old value %s" % (number_id, value, old_value))
    print("undone: the server got the same graph as the save without edits; its Number block holds %s" % value)


def empty_spots(shot, backdrop, blocks, radius=92):
    """Canvas points whose whole wheel-sized disc shows the bare backdrop (no block, band or pin), best first."""
    def bare(x, y):
        return all(near(shot.at(x + dx, y + dy), backdrop, 24)
                   for dy in range(-radius, radius + 1, 8) for dx in range(-radius, radius + 1, 8)
                   if dx * dx + dy * dy <= radius * radius)
    spots = [(x, y) for y in range(radius + 10, shot.height - radius - 10, 24)
             for x in range(180 + radius, shot.width - radius - 10, 24)
             if not any(inside((x, y), b) for b in blocks.values()) and bare(x, y)]
    if not spots:
        raise Failure("no bare stretch of canvas %d pixels around to open a wheel on" % radius)
    return spots


def read_wheel(shot, centre, backdrop):
    """The wheel centred on `centre` as the screen shows it: the number of wedges, told by the borders that cross
    the ring at 70 pixels, and whether each wedge shows a label's ink 44 pixels out at its middle."""
    cx, cy = centre
    ring = [(a, shot.at(round(cx + 70 * math.cos(math.radians(a))), round(cy + 70 * math.sin(math.radians(a)))))
            for a in range(0, 360)]
    covered = sum(not near(c, backdrop, 24) for _, c in ring)
    if covered < len(ring) * 0.9:
        return 0, []
    # The face is the ring's commonest colour; a border is a run of other colours.
    face = max(set(c for _, c in ring), key=lambda c: sum(near(o, c, 12) for _, o in ring))
    borders = [a for i, (a, c) in enumerate(ring) if not near(c, face, 30) and near(ring[i - 1][1], face, 30)]
    n = len(borders)
    labelled = []
    for k in range(n):
        mid = math.radians(-90 + (k + 0.5) * 360 / n)
        lx, ly = round(cx + 44 * math.cos(mid)), round(cy + 44 * math.sin(mid))
        ink = sum(not near(shot.at(lx + dx, ly + dy), face, 60) for dy in range(-6, 7) for dx in range(-18, 19))
        labelled.append(ink >= 6)
    return n, labelled


def check_menus(b, backdrop):
    """The canvas wheel after a click on empty canvas, the selection wheel after a band over a block."""
    fields, blocks, _ = b.state()
    b.session.xdotool("mousemove", "1270", "10")
    time.sleep(0.3)
    shot = b.session.settled("the canvas to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    spots = empty_spots(shot, backdrop, blocks)
    first = spots[0]
    # The band ends on another bare spot, clear of the first press (a release near it would count as a click).
    second = max(spots, key=lambda p: math.hypot(p[0] - first[0], p[1] - first[1]))

    def wheel_at(centre, wedges, what):
        got = {}

        def shown(shot):
            got["wheel"] = read_wheel(shot, centre, backdrop)
            return got["wheel"][0] == wedges and all(got["wheel"][1])
        try:
            b.session.until(what, shown, 10)
        except Failure:
            raise Failure("%s: at %d,%d the screen shows %d wedges (labels: %s)" %
                          ((what,) + centre + got.get("wheel", (0, []))))
        print("%s: a wheel of %d wedges at %d,%d, a label in each" % ((what, wedges) + centre))

    def closed_at(centre, what):
        b.session.until(what, lambda shot: read_wheel(shot, centre, backdrop)[0] == 0, WAIT)

    # A click on the bare canvas: Import and Cancel; its Cancel (the left half) closes it.
    b.session.xdotool("mousemove", *map(str, first))
    time.sleep(0.3)
    start = len(b.session.output())
    b.session.xdotool("click", "1")
    b.session.wait_for("check for link", WAIT, start)
    wheel_at(first, 2, "canvas wheel")
    b.session.xdotool("mousemove", str(first[0] - 55), str(first[1]))
    time.sleep(0.2)
    b.session.xdotool("click", "1")
    closed_at(first, "the canvas wheel to close on its Cancel")

    # The select button, then a band from the middle of a block to the second bare spot: Bundle, Cancel, Cut,
    # Copy; its Cancel (the lower right quarter) closes it.
    shown = [bl for bl in blocks.values() if 180 < point(bl["at"])[0] < 1200 and 20 < point(bl["at"])[1] < 680]
    block = min(shown, key=lambda bl: math.hypot(point(bl["at"])[0] - second[0], point(bl["at"])[1] - second[1]))
    x, y, w, h = (float(v) for v in block["box"].split(","))
    grab = (round(x + w / 2), round(y + min(h / 2, 14)))
    b.click("select", "a band selection")
    b.session.xdotool("mousemove", *map(str, grab))
    time.sleep(0.3)
    start = len(b.session.output())
    b.session.xdotool("mousedown", "1")
    b.session.wait_for("select mode", WAIT, start)
    # Past the spot and back a little into the band, as a hand does, then the release there.
    beyond = (second[0] + (8 if second[0] > grab[0] else -8), second[1] + (8 if second[1] > grab[1] else -8))
    b.glide([grab, beyond, second])
    time.sleep(0.1)
    b.session.xdotool("mouseup", "1")
    b.session.wait_for("consider node id group:", WAIT, start)
    wheel_at(second, 4, "selection wheel over %s" % block["name"])
    b.session.xdotool("mousemove", str(second[0] + 35), str(second[1] + 35))
    time.sleep(0.2)
    b.session.xdotool("click", "1")
    closed_at(second, "the selection wheel to close on its Cancel")


def enter_build_mode(session):
    session.wait_for("[endTransition]", 60)
    check_play(session)  # the editor takes Escape once the play-mode window has come and gone
    start = len(session.output())
    session.xdotool("key", "Escape")
    session.wait_for("BUILD MODE", WAIT, start)


def check(session, work):
    enter_build_mode(session)
    b = Behavior(session)
    fields, blocks, links = open_window(b)
    backdrop, keyboard, target, band = check_screen(b, fields, blocks, links)
    unedited = close_with_ok(b, work)
    check_edit_undo(b, work, backdrop, keyboard, unedited)
    # Dragging and unlinking on the class's own blocks.
    open_window(b)
    check_drag(b)
    link, on_band = check_link(b, backdrop)
    check_unlink(b, link, on_band)
    check_menus(b, backdrop)
    close_with_ok(b, work)
    # Every click of this run was the window's: none reached the grid beneath it.
    editing = session.output()[session.output().find("BUILD MODE"):]
    for grid_trace in GRID_TRACES:
        if editing.count(grid_trace) > b.road_traces.get(grid_trace, 0):
            raise Failure("a click in the behaviour window reached the level grid (%r in the output)" % grid_trace)
    print("grid: no click of the window reached the level grid beneath it")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    code = smoke(parser.parse_args().exe, check,
                 lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the behaviour editor on screen, edited with the palette and the pointer, lit in live play, "
              "undone with Ctrl+Z, saved")
    return code


if __name__ == "__main__":
    sys.exit(main())
