#!/usr/bin/env python3
"""The editor launcher (the real start-up as a page hosts the editor, with its local game server) on a 1280 x 720
virtual screen (Xvfb), driven with real keys and pointer (xdotool) and read back from screenshots (xwd):

- Escape opens the editor; over an empty cell the screen shows the cell outline in the cursor colour and the
  cell's "c/r" label (the column's digit changes with the column, the row's with the row);
- a drag of two cells (64 pixels of the level) moves a ledge block two cells up and the server gets its "update";
- a click on it, "Clone" on the edit wheel and a stroke over three empty cells show three copies and send one
  "clone" with the three cells;
- hovering one copy and Backspace remove it with one "destroy_list" naming its id;
- the select tool's rubber band over the other two (the first press after choosing the tool is the band's), Ctrl+C,
  the pointer tool and Ctrl+V on another cell paste two copies with one "new_list", and the server's ids reach them;
- a copy dragged two cells in three quick moves and released at once lands two cells on;
- a wheel step with the pointer on a block leaves the block under the still pointer selected.

A second run: the zoom tool's click brings the fresh editor to scale 1, and the editor entered after walking in
play shows the same screen; a floor block hovered, then its edit wheel's Edit and the class window's Behaviors,
the behaviour window's play, stop and OK and the class window's OK: it is no longer selected, nothing of the selection's blue shows, and a drag from the empty sky pans the view
and moves no block.

The editor's toolbar picks the tools: the select button of its strip, the V and Z keys, the pointer button; its
"Done Cloning" button ends clone painting (green and the only main button enabled while cloning, the row back
after it). The launcher's own key F12, a convenience of the tests, prints the grid's state and the toolbar's
buttons. Every step waits on the program's output or the run folder's logs.

  editor_grid.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, json, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, near, smoke

CURSOR = (0xE8, 0xA5, 0x00)   # the cell outline's colour
SKY = (0x87, 0xCE, 0xEB)      # Meadow's background
LEDGE_3 = 81042               # Meadow's ledge block at cell (13, 4), with sky above it
WAIT = 30                     # seconds: generous, for a busy machine


class Editor:
    def __init__(self, session, run):
        self.session, self.run = session, run
        self.origin = None  # stage position of cell (0, 0) and the cell's width there

    # --- what the program says --------------------------------------------------------------------------------

    def state(self, want=None, what="the grid's state", seconds=WAIT):
        """The grid's state line (F12) as a dict, asked again until `want` holds for it."""
        end = time.monotonic() + seconds
        while True:
            start = len(self.session.output())
            self.session.xdotool("key", "F12")
            at = self.session.wait_for("grid state:", WAIT, start)
            line = self.session.output()[at:].split("\n", 1)[0]
            state = dict(re.findall(r"(\w+):(\S+)", line))
            if want is None or want(state):
                return state
            if time.monotonic() > end:
                raise Failure("waited %g s for %s; the last state: %s" % (seconds, what, line.strip()))
            time.sleep(0.1)

    def button(self, label):
        """The box (x, y, width, height) of the behaviour window's button with that label, from F12's lines."""
        start = len(self.session.output())
        self.session.xdotool("key", "F12")
        self.session.wait_for("grid state:", WAIT, start)
        pattern = re.compile(r"behavior button: label:%s box:(\S+)" % re.escape(label))
        end = time.monotonic() + WAIT
        while True:
            found = pattern.search(self.session.output(), start)
            if found:
                return tuple(float(v) for v in found.group(1).split(","))
            if time.monotonic() > end:
                raise Failure("the behaviour window shows no %s button" % label)
            time.sleep(0.05)

    def click_button(self, label):
        """A click in the middle of the behaviour window's button with that label."""
        x, y, w, h = self.button(label)
        self.session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
        time.sleep(0.2)
        self.session.xdotool("click", "1")

    def live_play_then_ok(self):
        """The behaviour window's play and stop run live play and end it; its OK closes the window."""
        for label, live in (("play", "true"), ("stop", "false")):
            self.click_button(label)
            self.state(lambda s: s.get("live") == live, "live play %s after %s" % (live, label))
        self.click_button("OK")
        self.state(lambda s: s.get("behavior") == "closed", "the behaviour window to close")

    def asked(self, parse, want=None, what="the state", still=False):
        """`parse` of the lines of one F12 (up to the next state line, if any), asked again until `want` holds
        for what it gives (and that is not empty); with `still`, until two answers in a row agree too (boxes
        read while something slides into place are where it was, not where it stops)."""
        end, previous = time.monotonic() + WAIT, None
        while True:
            start = len(self.session.output())
            self.session.xdotool("key", "F12")
            self.session.wait_for("grid state:", WAIT, start)
            time.sleep(0.1)
            found = parse(self.session.output()[start:].split("grid state:")[1])
            if found and (want is None or want(found)) and (not still or found == previous):
                return found
            previous = found
            if time.monotonic() > end:
                raise Failure("waited %g s for %s; the last: %s" % (WAIT, what, found))
            time.sleep(0.1)

    def toolbar(self, want=None, what="the toolbar's buttons"):
        """The toolbar's buttons from F12's lines: label -> dict of box (x, y, w, h), enabled, selected, green;
        asked again until `want` holds for them."""
        pattern = re.compile(r"toolbar button: label:(\S+) box:(\S+) enabled:(\w+) selected:(\w+) green:(\w+)")
        return self.asked(lambda text: {m.group(1): {"box": tuple(float(v) for v in m.group(2).split(",")),
                                                     "enabled": m.group(3) == "true",
                                                     "selected": m.group(4) == "true",
                                                     "green": m.group(5) == "true"} for m in pattern.finditer(text)},
                          want, what)

    def press(self, label, want, what):
        """A click on the toolbar's button with that label; then waits for the grid's state `want`."""
        x, y, w, h = self.toolbar(lambda b: label in b, "the %s button" % label)[label]["box"]
        self.session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
        time.sleep(0.1)
        self.session.xdotool("click", "1")
        return self.state(want, what)

    def log(self, name):
        path = os.path.join(self.run, name)
        return open(path, errors="replace").read() if os.path.exists(path) else ""

    def posted(self, action, start, seconds=WAIT):
        """Waits for the next POST of entity/`action` in saves.log after offset `start`; its form variables."""
        end = time.monotonic() + seconds
        pattern = re.compile(r"POST \S*/entity/%s\S*\n(.*)\n" % re.escape(action))
        while True:
            found = pattern.search(self.log("saves.log"), start)
            if found:
                return {k: v[0] for k, v in urllib.parse.parse_qs(found.group(1)).items()}
            if time.monotonic() > end:
                raise Failure("no %r reached the server within %g s" % (action, seconds))
            time.sleep(0.1)

    # --- where cells are ---------------------------------------------------------------------------------------

    def calibrate(self):
        self.session.xdotool("mousemove", "640", "200")
        s = self.state(lambda s: s.get("tool") == "Pointer" and s.get("cursor") == "true",
                       "the pointer tool's cursor")
        x, y = (float(v) for v in s["at"].split(","))
        col, row = (int(v) for v in s["cell"].split("/"))
        width = float(s["width"])
        self.origin = (x - col * width, y - row * width, width)

    def rect(self, cell):
        ox, oy, w = self.origin
        return int(round(ox + cell[0] * w)), int(round(oy + cell[1] * w)), int(round(w))

    def centre(self, cell):
        x, y, w = self.rect(cell)
        return x + w // 2, y + w // 2

    def point(self, cell, wait=True):
        """The pointer to the middle of the cell; by default until the grid's cursor has followed it."""
        x, y = self.centre(cell)
        self.session.xdotool("mousemove", str(x), str(y))
        if wait:
            want = "%d/%d" % cell
            return self.state(lambda s: s.get("cell") == want, "the cursor to reach cell " + want)

    def glide(self, cells):
        """Pointer moves through the cells in small steps, each step a pointer event of its own."""
        x, y = self.centre(cells[0])
        for cell in cells[1:]:
            tx, ty = self.centre(cell)
            for i in range(1, 9):
                self.session.xdotool("mousemove", str(round(x + (tx - x) * i / 8)), str(round(y + (ty - y) * i / 8)))
                time.sleep(0.03)
            x, y = tx, ty

    def stroke(self, cells, wait=True):
        self.point(cells[0], wait)
        self.session.xdotool("mousedown", "1")
        time.sleep(0.1)
        self.glide(cells)
        time.sleep(0.1)
        self.session.xdotool("mouseup", "1")

    def click(self, cell, wait=True):
        self.point(cell, wait)
        self.session.xdotool("click", "1")

    def away(self):
        """The pointer to an empty cell of the sky, out of the way of what a screenshot reads."""
        self.point((14, 1))

    # --- what the screen shows ---------------------------------------------------------------------------------

    def area(self, shot, cell, inset=0):
        x, y, w = self.rect(cell)
        return [bytes(shot.rgb[((y + j) * shot.width + x + inset) * 3:((y + j) * shot.width + x + w - inset) * 3])
                for j in range(inset, w - inset)]

    def outlined(self, shot, cell):
        """How much of the cell's four edges shows the cursor colour (0 to 1, the least of the four)."""
        x, y, w = self.rect(cell)
        band = max(3, w // 16)

        def edge(points):
            hits = sum(any(near(shot.at(px, py), CURSOR, 60) for px, py in spot) for spot in points)
            return hits / len(points)
        along = range(band * 2, w - band * 2)
        return min(edge([[(x + i, y + j) for j in range(band)] for i in along]),
                   edge([[(x + i, y + w - j) for j in range(band)] for i in along]),
                   edge([[(x + j, y + i) for j in range(band)] for i in along]),
                   edge([[(x + w - j, y + i) for j in range(band)] for i in along]))


def label_ink(editor, shot, bare, cell):
    """Columns of the cell's inner area (outline left out) where the shot differs from the bare one: the label."""
    inset = max(4, editor.rect(cell)[2] // 12)
    with_label, without = editor.area(shot, cell, inset), editor.area(bare, cell, inset)
    ink = {}
    for row_a, row_b in zip(with_label, without):
        for i in range(0, len(row_a), 3):
            if row_a[i:i + 3] != row_b[i:i + 3]:
                ink.setdefault(i // 3, []).append(row_a[i:i + 3])
    return ink


def check_cursor(editor):
    """The outline and the "c/r" label of the cell under the pointer, compared with the same cells bare."""
    cells = {"here": (5, 2), "right": (6, 2), "below": (5, 3)}
    editor.away()
    bare = editor.session.shot()
    shots = {}
    for name, cell in cells.items():
        s = editor.point(cell)
        want = "%d/%d" % cell
        if s["label"] != want or s["under"] != "0":
            raise Failure("over the empty cell %s the label reads %s (under: %s)" % (want, s["label"], s["under"]))
        shots[name] = editor.session.until("the outline of cell " + want,
                                           lambda shot: editor.outlined(shot, cell) > 0.9, WAIT)
    here = shots["here"]
    if editor.outlined(here, (7, 2)) > 0.2:
        raise Failure("the cell outline shows away from the pointer too")
    inks = {name: label_ink(editor, shots[name], bare, cell) for name, cell in cells.items()}
    if sum(len(v) for v in inks["here"].values()) < 20:
        raise Failure("no label inside the outlined cell")
    # Digits are equally wide: the column's digit comes first and the row's last, so one column right changes only
    # the ink on the left and one row down only the ink on the right.
    def changed(a, b):
        return sorted(c for c in set(a) | set(b) if a.get(c) != b.get(c))
    by_column, by_row = changed(inks["here"], inks["right"]), changed(inks["here"], inks["below"])
    if not by_column or not by_row or max(by_column) >= min(by_row):
        raise Failure("the label's ink does not read column, then row: the next column changes ink columns %s, "
                      "the next row %s" % (by_column[:3] + by_column[-3:], by_row[:3] + by_row[-3:]))
    print("cursor: the outline in the cursor colour on the cell under the pointer, its label 5/2 (the next column "
          "changes ink columns %d-%d, the next row %d-%d)" % (by_column[0], by_column[-1], by_row[0], by_row[-1]))


def check_drag(editor):
    """The ledge's last block dragged from 13/4 two cells up into the sky."""
    source, target = (13, 4), (13, 2)
    editor.away()
    before = editor.session.shot()
    s = editor.point(source)
    if s["under"] != str(LEDGE_3):
        raise Failure("cell 13/4 holds %s, not the ledge's last block" % s["under"])
    editor.state(lambda s: s["selected"] == "1", "the hovered block to be selected")
    start = len(editor.session.output())
    editor.session.xdotool("mousedown", "1")
    time.sleep(0.1)
    editor.glide([source, (13, 3), target])
    editor.session.wait_for("we are dragging an object:", WAIT, start)
    time.sleep(0.1)
    editor.session.xdotool("mouseup", "1")
    editor.session.wait_for("DROP TILE into cell: 13,2", WAIT, start)
    update = re.compile(r"/entity/update/%d\?\S*entity(\[|%%5B)grid_pos_y(\]|%%5D)=2&\S* 200$" % LEDGE_3, re.M)
    end = time.monotonic() + WAIT
    while not update.search(editor.log("requests.log")):
        if time.monotonic() > end:
            raise Failure("the server got no update of the block at row 2")
        time.sleep(0.1)
    if editor.point(source)["under"] != "0" or editor.point(target)["under"] != str(LEDGE_3):
        raise Failure("the block is not in cell 13/2 alone after the drop")
    editor.away()
    shot = editor.session.until("the block to show at 13/2",
                                lambda s: editor.area(s, target) == editor.area(before, source), WAIT)
    if editor.area(shot, source) != editor.area(before, target):
        raise Failure("cell 13/4 does not show the sky that 13/2 showed before the drag")
    print("drag: the block moved from 13/4 to 13/2 on screen (160 screen pixels, 64 of the level), the server got "
          "its update")


def check_clone(editor):
    """The moved block cloned over three cells of the sky; one of the copies deleted with Backspace."""
    stroke = [(4, 3), (5, 3), (6, 3)]
    editor.away()
    sky = editor.session.shot()
    count = int(editor.state()["level"])
    editor.click((13, 2))  # hovered, then a click: the edit wheel at the pointer
    editor.state(lambda s: s["menu"] == "editMenu", "the edit wheel to open")
    # The wedges go round clockwise from straight up: "Clone", the fourth of four, is centred up-left, 44 pixels
    # from the middle.
    x, y = editor.centre((13, 2))
    start = len(editor.session.output())
    editor.session.xdotool("mousemove", str(x - 31), str(y - 31))
    time.sleep(0.1)
    editor.session.xdotool("click", "1")
    editor.session.wait_for("CLONE CURSOR", WAIT, start)
    saves = len(editor.log("saves.log"))
    editor.stroke(stroke)
    form = editor.posted("clone", saves)
    if form.get("positions") != "4/3,5/3,6/3":
        raise Failure("the clone request does not name the three cells in order: %s" % form)
    row = editor.toolbar(lambda b: "Done_Cloning" in b, "Done Cloning in the row")
    main = [label for label in ("Play", "Done_Cloning", "Game_Levels", "Layer", "Settings") if label in row]
    if main != ["Play", "Done_Cloning", "Game_Levels", "Layer", "Settings"] or "Library" in row:
        raise Failure("while cloning the row reads %s" % sorted(row))
    if [label for label in main if row[label]["enabled"]] != ["Done_Cloning"] or not row["Done_Cloning"]["green"]:
        raise Failure("while cloning not only a green Done Cloning is enabled: %s" % row)
    editor.state(lambda s: int(s["level"]) == count + 3, "three copies in the level")
    editor.press("Done_Cloning", lambda s: s["tool"] == "Pointer", "the pointer tool after Done Cloning")
    row = editor.toolbar(lambda b: "Library" in b, "Library back in the row")
    if "Done_Cloning" in row or not all(row[l]["enabled"] and not row[l]["selected"] for l in
                                        ("Play", "Library", "Game_Levels", "Layer", "Settings")):
        raise Failure("after Done Cloning the row is not back, all enabled and none active: %s" % row)
    shot = editor.session.shot()
    x, y, w, h = row["Library"]["box"]
    if not any(near(shot.at(int(px), int(py)), (255, 255, 255), 60) for px in range(int(x), int(x + w))
               for py in range(int(y), int(y + h))):
        raise Failure("the Library button shows nothing white where it stands")
    s = editor.state()
    ids = [editor.point(cell)["under"] for cell in stroke]
    if "0" in ids or len(set(ids)) != 3 or str(LEDGE_3) in ids:
        raise Failure("the three cells hold %s, not three new entities" % ids)
    editor.away()
    # Alike once the last hovered copy has lost its glow, which a slow machine may show a frame late.
    shot = editor.session.until("three copies on screen, alike", lambda s: all(
        editor.area(s, cell) != editor.area(sky, cell) for cell in stroke) and
        editor.area(s, stroke[0]) == editor.area(s, stroke[1]) == editor.area(s, stroke[2]), WAIT)
    print("clone: three copies on screen, one \"clone\" request for 4/3,5/3,6/3, ids %s; a green Done Cloning, the "
          "only main button enabled, ended it and the row came back" % ", ".join(ids))

    # Hovered and deleted: its id goes in one "destroy_list".
    editor.point(stroke[1])
    editor.state(lambda s: s["selected"] == "1", "the hovered copy to be selected")
    saves = len(editor.log("saves.log"))
    editor.session.xdotool("key", "BackSpace")
    form = editor.posted("destroy_list", saves)
    if form.get("del_ids") != ids[1]:
        raise Failure("the delete names other ids than the copy's %s: %s" % (ids[1], form))
    editor.state(lambda s: int(s["level"]) == count + 2 and s["under"] == "0", "the copy to leave the level")
    editor.away()
    editor.session.until("the sky back at 5/3", lambda s: editor.area(s, stroke[1]) == editor.area(sky, stroke[1]),
                         WAIT)
    print("delete: Backspace over the copy at 5/3 removed it with one \"destroy_list\" of id " + ids[1])
    return shot


def check_paste(editor, copies):
    """The select tool's rubber band over the two copies left, Ctrl+C, then Ctrl+V with the pointer tool."""
    count = int(editor.state()["level"])
    editor.press("select", lambda s: s["tool"] == "Select", "the select tool from the strip")
    # The select tool moves no cursor; the first press after choosing it is already the band's.
    editor.stroke([(4, 3), (5, 3), (6, 3)], wait=False)
    editor.state(lambda s: s["selected"] == "2", "the rubber band to select the two copies")
    editor.session.xdotool("key", "ctrl+c")
    editor.state(lambda s: s["clipboard"] == "2", "two rows on the clipboard")
    editor.session.xdotool("key", "v")
    editor.state(lambda s: s["tool"] == "Pointer", "the pointer tool from V")
    editor.point((9, 3))
    saves = len(editor.log("saves.log"))
    editor.session.xdotool("key", "ctrl+v")
    form = editor.posted("new_list", saves)
    try:
        placed = sorted((r["x"], r["y"]) for r in json.loads(form["entities"]))
    except (KeyError, TypeError, ValueError):
        raise Failure("the paste request has no list of entities: %s" % form)
    if placed != [(9, 3), (11, 3)]:
        raise Failure("the paste places its copies at %s, not 9/3 and 11/3" % placed)
    editor.state(lambda s: s["awaiting"] == "false" and int(s["level"]) == count + 2, "the paste's ids to arrive")
    ids = [editor.point(cell)["under"] for cell in ((9, 3), (11, 3))]
    if any(int(i) < 1 for i in ids):
        raise Failure("the pasted copies hold the ids %s, not the server's" % ids)
    editor.away()
    editor.session.until("the pasted copies on screen", lambda s: all(
        editor.area(s, cell) == editor.area(copies, (4, 3)) for cell in ((9, 3), (11, 3))), WAIT)
    print("paste: two copies at 9/3 and 11/3 with one \"new_list\", the server's ids %s" % ", ".join(ids))


def check_fast_drag(editor):
    """A pasted copy dragged two cells up in three quick moves, released at once: it lands two cells on."""
    source, target = (9, 3), (9, 1)
    s = editor.point(source)
    copy = s["under"]
    if copy == "0":
        raise Failure("no copy at 9/3 to drag")
    editor.state(lambda s: s["selected"] == "1", "the hovered copy to be selected")
    (x, y), (tx, ty) = editor.centre(source), editor.centre(target)
    start = len(editor.session.output())
    editor.session.xdotool("mousedown", "1")
    for i in (1, 2, 3):
        editor.session.xdotool("mousemove", str(x), str(round(y + (ty - y) * i / 3)))
    editor.session.xdotool("mouseup", "1")
    at = editor.session.wait_for("DROP TILE into cell: ", WAIT, start)
    landed = editor.session.output()[at:].split("\n", 1)[0].strip()
    if landed != "9,1":
        raise Failure("the copy dragged fast from 9/3 to 9/1 landed in %s" % landed)
    if editor.point(target)["under"] != copy:
        raise Failure("cell 9/1 does not hold the dragged copy")
    print("fast drag: three moves and an immediate release carried the copy %s the whole two cells, 9/3 to 9/1"
          % copy)


def check_wheel_hover(editor):
    """A wheel step with the pointer on a block: the block that is under the still pointer after the zoom is the
    selection (Backspace would delete it)."""
    s = editor.point((13, 2))
    block, width = s["under"], s["width"]
    editor.state(lambda s: s["selected"] == "1", "the hovered block to be selected")
    editor.session.xdotool("click", "4")
    editor.state(lambda s: s["width"] != width, "the wheel to zoom")
    s = editor.state(lambda s: s["selected"] == "1", "the block under the still pointer to be hovered")
    if s["under"] != block:
        raise Failure("after the wheel step the pointer is over %s, not the block %s" % (s["under"], block))
    print("wheel: one step in with the pointer on block %s; the block under the still pointer is selected (cell "
          "width %s)" % (block, s["width"]))


HANDLE = (0x74, 0xB9, 0xFF)  # the scale handle's outline


def zoom_to_one(editor):
    """The zoom tool's click (the first press after choosing the tool): scale 1 about the middle of the stage."""
    editor.session.xdotool("key", "z")
    editor.state(lambda s: s["tool"] == "Zoom", "the zoom tool from Z")
    editor.session.xdotool("mousemove", "640", "360")
    time.sleep(0.1)
    editor.session.xdotool("click", "1")
    editor.state(lambda s: s["width"] == "32", "the zoom click to bring the level to scale 1")
    editor.session.xdotool("mousemove", "8", "712")  # off the level; the zoom tool shows no cursor


def level_shot(editor, what):
    """The screen once two shots in a row agree (fades over)."""
    return editor.session.settled(what, lambda shot: bytes(shot.rgb), WAIT)


def check_after_play(session):
    """The editor entered after play looks as a fresh start of it does, at the same zoom and place."""
    editor = Editor(session, None)
    zoom_to_one(editor)
    fresh = level_shot(editor, "the fresh editor to settle")
    start = len(session.output())
    session.xdotool("key", "Escape")
    session.wait_for("=== PLAY MODE ===", WAIT, start)
    session.xdotool("keydown", "Right")
    time.sleep(4)
    session.xdotool("keyup", "Right")
    start = len(session.output())
    session.xdotool("key", "Escape")
    session.wait_for("=== BUILD MODE ===", WAIT, start)
    zoom_to_one(editor)
    after = level_shot(editor, "the editor after play to settle")
    differing = [(x, y) for y in range(0, after.height, 2) for x in range(0, after.width, 2)
                 if not near(after.at(x, y), fresh.at(x, y), 24)]
    if len(differing) > 20:
        xs, ys = [p[0] for p in differing], [p[1] for p in differing]
        session.last = after
        raise Failure("the editor after play differs from the fresh one at %d sampled pixels, from %d,%d to %d,%d"
                      % (len(differing), min(xs), min(ys), max(xs), max(ys)))
    print("after play: the editor shows the level as a fresh start of it does (%d of %d sampled pixels differ)"
          % (len(differing), (after.width // 2) * (after.height // 2)))


def check_behavior_window(session, run):
    """A hovered floor block under the window's left pane through its class window's Behaviors, live play under
    the behaviour window (its play and stop), its OK and the class window's OK: back on the level nothing is
    selected, no scale handle shows, and a drag from empty sky pans the view and moves no block."""
    from content_entitywin import open_from_wheel, press, window  # that module builds on this one
    editor = Editor(session, run)
    editor.press("pointer", lambda s: s["tool"] == "Pointer", "the pointer tool from the strip")
    editor.calibrate()
    floor = (1, 8)
    block = editor.point(floor)["under"]
    if block == "0":
        raise Failure("cell 1/8 holds no floor block")
    editor.state(lambda s: s["selected"] == "1", "the hovered floor block to be selected")
    _, buttons = open_from_wheel(editor, floor, "Edit_Game_Object")
    press(editor, buttons, "Behaviors")
    editor.state(lambda s: s.get("behavior") == "open", "the behaviour window to open")
    editor.live_play_then_ok()
    _, buttons = window(editor, lambda l, b: l and l["visible"] == "true" and "OK" in b, "the class window back")
    press(editor, buttons, "OK")
    editor.state(lambda s: s["window"] == "none", "the class window to close")
    editor.calibrate()
    s = editor.point((9, 2))
    if s["selected"] != "0" or s["under"] != "0":
        raise Failure("back on the sky at 9/2 the grid still holds a selection: %s" % s)
    shot = session.shot()
    # Above the toolbar's layer hint, which entering the editor flashes in the theme's highlight blue.
    handle = sum(shot.at(px, py) == HANDLE for py in range(640) for px in range(shot.width))
    if handle:
        raise Failure("%d pixels of the selection's blue (glow or scale handle) show on the grid" % handle)
    saves = len(editor.log("requests.log"))
    start = len(session.output())
    editor.stroke([(9, 2), (10, 2), (11, 2)])
    session.wait_for("we dragged far enough, start moving world", WAIT, start)
    session.wait_for("world.stopDrag mouse up", WAIT, start)
    if "we are dragging an object" in session.output()[start:]:
        raise Failure("the press on empty sky dragged an entity")
    editor.calibrate()
    if editor.point(floor)["under"] != block:
        raise Failure("the floor block %s left cell 1/8" % block)
    if re.search(r"/entity/update/%s\b" % block, editor.log("requests.log")[saves:]):
        raise Failure("the server got an update of the floor block %s" % block)
    print("behaviour window: after Edit, Behaviors, play, stop, OK and the class window's OK nothing is selected and no handle shows; a drag from the "
          "empty sky at 9/2 panned the view and moved no block (the floor block %s stays at 1/8)" % block)


def check_play(session):
    """Play mode first: a window in the middle of the screen says how to open the editor, and fades."""
    def apart(color, want):
        return sum(abs(a - b) for a, b in zip(color, want)) > 100

    def window(shot):
        inside = [shot.at(x, y) for x, y in ((545, 335), (640, 345), (735, 405))]
        light = sum(all(c > 0xA0 for c in shot.at(x, 369)) for x in range(555, 726))
        return all(apart(c, SKY) for c in inside) and shot.at(530, 320) == SKY and light >= 20
    session.until("the window \"Press ESCAPE to open editor.\"", window, WAIT)
    session.until("that window to fade", lambda s: s.at(640, 345) == SKY, WAIT)
    print("play mode: a window in the middle of the screen with a line of text, then the level alone")


def enter_editor(session):
    """From the start in play mode to the editor."""
    session.wait_for("[endTransition]", 60)
    check_play(session)
    start = len(session.output())
    session.xdotool("key", "Escape")
    session.wait_for("=== BUILD MODE ===", WAIT, start)


def open_editor(session, run):
    """From the start in play mode to the editor, its cells measured."""
    enter_editor(session)
    editor = Editor(session, run)
    editor.calibrate()
    return editor


def check(session, run):
    editor = open_editor(session, run)
    check_cursor(editor)
    check_drag(editor)
    copies = check_clone(editor)
    check_paste(editor, copies)
    check_fast_drag(editor)
    check_wheel_hover(editor)


def check_return(session, run):
    """A second run: the editor after play beside a fresh one, then the behaviour window's road."""
    enter_editor(session)
    check_after_play(session)
    check_behavior_window(session, run)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    exe = parser.parse_args().exe
    args = lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"]
    code = smoke(exe, lambda session, work: check(session, os.path.join(work, "run")), args)
    if code == 0:
        code = smoke(exe, lambda session, work: check_return(session, os.path.join(work, "run")), args)
    if code == 0:
        print("OK: the editor's grid on screen, its edits at the server")
    return code


if __name__ == "__main__":
    sys.exit(main())
