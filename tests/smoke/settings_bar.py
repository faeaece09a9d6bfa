#!/usr/bin/env python3
"""The Bar block's settings in a run of the editor launcher on the sample game, on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd) and the local game
server's logs: in the Player's behaviour window the canvas is dragged up to the time bar's Bar block, a click on
it opens its settings (F12 lists its steppers and colour choosers), "FF0000" typed into the bar colour's hex
field turns that chooser's swatch red on the screen at once, and the panel's OK closes it; then the behaviour
window's OK saves the graph, the Bar holding "barColor":16711680.

  settings_bar.py --exe build/editor-launcher [--shot PATH]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, sys, urllib.parse

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, near, smoke
from editor_grid import WAIT, enter_editor
import behavior_editor as behavior

RED = (0xFF, 0x00, 0x00)
RED_TYPED = 0xFF0000
# The bar's block is brought this high on the screen, with room below it for its settings.
BAR_TOP = 300


def reds(shot, box):
    """Pixels of the box (x, y, w, h) in pure red."""
    x, y, w, h = (round(v) for v in box)
    return sum(near(shot.at(px, py), RED, 24) for py in range(max(0, y), min(shot.height, y + h))
               for px in range(max(0, x), min(shot.width, x + w)))


def backdrop(shot):
    """The canvas colour: the skin's backdrop that most of the screen's right half shows."""
    points = [shot.at(x, y) for y in range(40, shot.height - 40, 16) for x in range(640, shot.width - 20, 16)]
    return max(behavior.SKINS, key=lambda skin: sum(near(p, skin, 24) for p in points))


def bring_up(b, block_id):
    """Drags bare canvas upwards until the block's top is near BAR_TOP; returns its F12 line."""
    _, blocks, _ = b.state()
    for _ in range(12):
        y = behavior.point(blocks[block_id]["at"])[1]
        if y <= BAR_TOP + 40:
            print("pan: the canvas dragged up; the Bar block at %s" % blocks[block_id]["at"])
            return blocks[block_id]
        shot = b.session.shot()
        spots = [p for p in behavior.empty_spots(shot, backdrop(shot), blocks, 12) if p[1] > 420 and p[0] > 800]
        if not spots:
            raise Failure("no bare canvas at the lower right to drag by")
        grab = spots[0]
        lift = min(round(y - BAR_TOP), grab[1] - 60)
        b.drag(grab, (grab[0], grab[1] - lift))
        _, blocks, _ = b.state(lambda f, bl, li: behavior.point(bl[block_id]["at"])[1] < y - lift / 2,
                               "the canvas to follow the drag")
    raise Failure("the Bar block did not come up the screen: at %s" % blocks[block_id]["at"])


def run(session, shot_path=None):
    """In the behaviour window (opened on the Player from the library when none is open): the Bar's settings
    opened, FF0000 typed into its bar colour, its swatch red on the screen, the panel's OK. Returns the behaviour
    window's driver and the Bar block's id."""
    b = behavior.Behavior(session)
    fields, blocks, _ = b.state()
    if fields.get("behavior") != "open":
        fields, blocks, _ = behavior.open_window(b)
    bars = behavior.by_name(blocks, "Bar")
    if not bars:
        raise Failure("the Player's graph has no Bar block")
    bar = bring_up(b, bars[0]["id"])
    rows = behavior.open_panel(b, bar, ("barValue", "barMax", "frameColor", "barColor"))
    if [r["field"] for r in rows if r["kind"] != "caption"] != ["barValue", "barMax", "frameColor", "barColor"]:
        raise Failure("the Bar panel's rows are not its two steppers and two colours: %s" % rows)
    chooser = behavior.row_of(b, "barColor")
    box = behavior.box_of(chooser["box"])
    before = session.settled("the panel to settle", lambda s: reds(s, box), WAIT)
    if reds(before, box) > 20:
        raise Failure("the bar colour's chooser shows red before anything is typed (%s)" % chooser["value"])
    x, y, w, h = box
    # The hex field is the chooser's left part, its swatch the right.
    behavior.press(b, (round(x + 24), round(y + h / 2)), "the bar colour's hex field")
    session.xdotool("key", "End")
    session.xdotool("key", "--repeat", "8", "BackSpace")
    session.xdotool("type", "--delay", "60", "FF0000")
    b.state(lambda f, bl, li: behavior.row_of(b, "barColor")["value"] == "FF0000", "the bar colour to read FF0000")
    shot = session.settled("the swatch to turn red", lambda s: reds(s, box), WAIT)
    if shot_path:
        open(shot_path, "wb").write(shot.png())
    red = reds(shot, box)
    if red < 150:
        raise Failure("typed FF0000, the bar colour's swatch shows %d red pixels in %s" % (red, chooser["box"]))
    print("bar: FF0000 typed into its hex field; the swatch shows %d red pixels (%d before)" % (red, reds(before, box)))
    said = behavior.close_panel(b, "FF0000 typed")
    if '"barColor":%d' % RED_TYPED not in said:
        raise Failure("the panel's OK recorded no bar colour %d" % RED_TYPED)
    return b, bar["id"]


def check(session, work, shot_path=None):
    enter_editor(session)
    b, bar_id = run(session, shot_path)
    saved = behavior.close_with_ok(b, work)
    colour = behavior.saved_block(saved, bar_id).get("barColor")
    if colour != RED_TYPED or '"barColor":%d' % RED_TYPED not in urllib.parse.unquote_plus(saved):
        raise Failure("the saved Bar holds barColor %s, not %d" % (colour, RED_TYPED))
    print("saved: the Bar block holds \"barColor\":%d" % RED_TYPED)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shot", help="where to keep the screenshot of the red swatch")
    args = parser.parse_args()
    code = smoke(args.exe, lambda session, work: check(session, work, args.shot),
                 lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the Bar's settings took a typed colour on the screen and the window saved it")
    return code


if __name__ == "__main__":
    sys.exit(main())
