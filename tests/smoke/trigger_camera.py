#!/usr/bin/env python3
"""The Camera block's panel on the screen, a module of trigger_panels.py (run(road)), or alone:

- the Camera (a View block named "Camera" in the Player's graph) brought up and its settings opened: the panel
  traces the scroll area it shows ("scroll area shown: cells:x,y,w,h box:x,y,w,h") and the screenshot shows the
  rectangle's edges over the level;
- "Autoscroll Y" ticked (the sample's camera does not follow down, so its bottom bound is disabled), then the
  bottom stepper's "+": the rectangle is one cell taller, on the trace and on the screen;
- "Autoscroll Y" unticked again, the panel's OK: "scroll area hidden", and the rectangle's edges are gone from the
  screen; alone, the window's OK saves the Camera with the taller bound.

  trigger_camera.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, near, smoke
from behavior_editor import (WAIT, box_of, by_name, check_screen, close_with_ok, empty_spots, enter_build_mode,
                             middle_of, open_window, point, press, saved_block)
from settings_number import close_block, open_block, panel, row
from settings_panels import Road

SHOWN = re.compile(r"scroll area shown: cells:(\S+) box:(\S+)")


def last_area(b, start, want=None, what="the scroll area on the trace"):
    """The cells and stage box of the last scroll area the panel showed since `start`, once `want` holds."""
    end = time.monotonic() + WAIT
    while True:
        found = SHOWN.findall(b.session.output()[start:])
        if found:
            cells, box = (tuple(float(v) for v in t.split(",")) for t in found[-1])
            if want is None or want(cells, box):
                return cells, box
        if time.monotonic() > end:
            raise Failure("waited %g s for %s (traced: %s)" % (WAIT, what, found[-3:]))
        time.sleep(0.1)


def edge_marks(shot, box):
    """Of points along the rectangle's four edges (its 4-pixel line), the share whose pixel stands out from both
    sides of the line: the frame drawn there."""
    x, y, w, h = box
    edges = []
    for i in range(1, 24):
        fx = x + w * i / 24
        fy = y + h * i / 24
        edges += [((fx, y + 2), (0, 9)), ((fx, y + h - 2), (0, 9)), ((x + 2, fy), (9, 0)), ((x + w - 2, fy), (9, 0))]
    seen = total = 0
    for (px, py), (dx, dy) in edges:
        pts = [(round(px), round(py)), (round(px - dx), round(py - dy)), (round(px + dx), round(py + dy))]
        if not all(0 <= a < shot.width and 0 <= c < shot.height for a, c in pts):
            continue
        total += 1
        line, before, after = (shot.at(*p) for p in pts)
        seen += not near(line, before, 30) and not near(line, after, 30)
    return seen / max(total, 1)


def bottom_marks(shot, box):
    """The same along the bottom edge alone."""
    x, y, w, h = box
    seen = total = 0
    for i in range(1, 40):
        px, py = round(x + w * i / 40), round(y + h - 2)
        if not (0 <= px < shot.width and 9 <= py < shot.height - 9):
            continue
        total += 1
        line, above, below = shot.at(px, py), shot.at(px, py - 9), shot.at(px, py + 9)
        seen += not near(line, above, 30) and not near(line, below, 30)
    return seen / max(total, 1)


def bring_down_to(b, backdrop, block):
    """Drags on bare canvas, a screen's height at a time, until the block (far down the graph) stands in the upper
    half with room below it for its panel; the block's line where it is now."""
    for _ in range(12):
        y = point(block["at"])[1]
        if 40 < y < 400:
            return block
        _, blocks, _ = b.state()
        shot = b.session.shot()
        spots = [p for p in empty_spots(shot, backdrop, blocks, 12) if p[1] > 560 and 900 < p[0] < 1150]
        if not spots:
            raise Failure("no bare canvas at the lower right to pan by")
        grab = spots[0]
        # Up for a block below, down for one above, within the screen.
        to = max(20, min(700, grab[1] - round(y - 200)))
        was = y
        b.drag(grab, (grab[0], to))
        _, blocks, _ = b.state(lambda f, bl, li: point(bl[block["id"]]["at"])[1] != was, "the canvas to pan")
        block = blocks[block["id"]]
    raise Failure("the %s block did not come into view (at %s)" % (block["name"], block["at"]))


def run(road):
    """`road`: the road of trigger_panels.py (its Behavior driver `b`, the window's backdrop colour, shots)."""
    b = road.b
    _, blocks, _ = b.state()
    cameras = by_name(blocks, "Camera")
    if not cameras:
        raise Failure("the Player's graph shows no Camera block")
    camera = bring_down_to(b, road.backdrop, cameras[0])
    print("pan: the Camera block brought up to %s" % camera["at"])
    start = len(b.session.output())
    fields, rows, buttons = open_block(b, camera, ("scrollY", "bottom", "parallaxSlider"))
    if fields.get("help") != "Camera":
        raise Failure("the Camera's panel has the help key %s" % fields.get("help"))
    cells, box = last_area(b, start)
    shot = b.session.settled("the panel and the rectangle to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    marks = edge_marks(shot, box)
    if marks < 0.4:
        raise Failure("the scroll area %s shows on %d%% of its edges only at %s" % (cells, marks * 100, box))
    if road.shots:
        open(os.path.join(road.shots, "camera-area.png"), "wb").write(shot.png())
    print("camera: the scroll area of cells %s over the level at %s, its frame on %d%% of the edges" %
          (cells, box, marks * 100))

    if row(rows, "bottom")["enabled"] != "true":
        press(b, middle_of(row(rows, "scrollY")["box"]), "Autoscroll Y")
        _, rows, _ = panel(b, lambda f, r, bt: row(r, "bottom")["enabled"] == "true", "the bottom bound enabled")
    x, y, w, h = box_of(row(rows, "bottom")["box"])
    at = len(b.session.output())
    press(b, (round(x + w - 16), round(y + h / 2)), "the bottom stepper's +")
    taller, grown = last_area(b, at, lambda c, bx: c[3] == cells[3] + 1, "the area one cell taller")
    cell = box[3] / cells[3] if cells[3] else 0
    if abs((grown[3] - box[3]) - cell) > 3:
        raise Failure("one cell more grew the rectangle from %s to %s" % (box, grown))
    shot = b.session.settled("the taller rectangle", lambda s: bytes(s.rgb[::997]), WAIT)
    end = time.monotonic() + WAIT
    # Two screenshots also agree on a slow program that has not drawn the taller frame yet: looked at again.
    while bottom_marks(shot, grown) < 0.4:
        if time.monotonic() > end:
            raise Failure("the taller rectangle's bottom edge is not on the screen at %s" % (grown,))
        time.sleep(0.2)
        shot = b.session.shot()
    print("camera: bottom one up: cells %s, the rectangle %g pixels taller on the screen" % (taller, grown[3] - box[3]))

    # The sample's camera goes back to not following down; the taller bound stays.
    press(b, middle_of(row(rows, "scrollY")["box"]), "Autoscroll Y again")
    panel(b, lambda f, r, bt: row(r, "bottom")["enabled"] == "false", "the bottom bound disabled again")

    said = close_block(b, buttons, "the camera's bounds")
    if "scroll area hidden" not in said:
        raise Failure("the panel's OK did not take the scroll area down")
    shot = b.session.settled("the level without the rectangle", lambda s: bytes(s.rgb[::997]), WAIT)
    left = edge_marks(shot, grown)
    if left > 0.25:
        raise Failure("after OK the rectangle's edges still show (%d%%)" % (left * 100))
    print("camera: OK took the rectangle down (%d%% of its edges stand out now)" % (left * 100))
    return camera["id"], int(cells[3]) + 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options = parser.parse_args()

    def check(session, work):
        enter_build_mode(session)
        road = Road(session, work, options.shots)
        fields, blocks, links = open_window(road.b)
        road.backdrop = check_screen(road.b, fields, blocks, links)[0]
        camera, rows = run(road)
        saved = saved_block(close_with_ok(road.b, work), camera)
        if saved.get("bottom") != rows - 1 or saved.get("scrollY") is not False:
            raise Failure("the saved Camera has bottom %s and scrollY %s" % (saved.get("bottom"), saved.get("scrollY")))
        print("saved: the Camera's bottom bound %d, still not following down" % saved["bottom"])

    code = smoke(options.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the Camera's scroll area over the level on the screen, a cell taller, taken down by OK")
    return code


if __name__ == "__main__":
    sys.exit(main())
