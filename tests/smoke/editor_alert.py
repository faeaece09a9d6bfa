#!/usr/bin/env python3
"""The edit wheel's Delete in the editor launcher (the real start-up as a page hosts the editor, with its local game
server) on a 1280 x 720 virtual screen (Xvfb), driven with real keys and pointer (xdotool) and read back from
screenshots (xwd). The server is told to fail the first entity delete (--fail-once entity/destroy):

- a click on a ledge block and the wheel's Delete: the block leaves the level, the server answers its "destroy"
  with 500, and the connection alert comes up in the middle of the screen;
- a click on the alert's OK closes it and nothing else: no wheel opens on the level where OK was, the grid's state
  says no menu is open, and the program's output shows no press or release reaching the grid;
- the next block deleted the same way: the server answers its "destroy" (200) and no alert comes up.

F12 prints the grid's state line and, while an alert is up, "alert: ok:x,y,w,h". Every step waits on the
program's output, the run folder's logs or the screen.

  editor_alert.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, smoke
from editor_grid import open_editor

WAIT = 30  # seconds: generous, for a busy machine
GRID_TRACES = ("grid mouse down", "onMouseUp")


def alert_ok(editor):
    """The OK button's box of the alert on screen, from F12's lines, or None."""
    start = len(editor.session.output())
    editor.session.xdotool("key", "F12")
    at = editor.session.wait_for("grid state:", WAIT, start)
    time.sleep(0.05)  # the alert's line follows the state lines at once
    found = re.search(r"^alert: ok:(\S+)", editor.session.output()[at:], re.M)
    return tuple(float(v) for v in found.group(1).split(",")) if found else None


def delete_from_wheel(editor, cell):
    """A click on the entity in `cell`, then the edit wheel's Delete; the id it held."""
    s = editor.point(cell)
    if s["under"] == "0":
        raise Failure("cell %d/%d holds no entity" % cell)
    editor.state(lambda s: s["selected"] == "1", "the hovered block to be selected")
    count = int(s["level"])
    editor.session.xdotool("click", "1")
    editor.state(lambda s: s["menu"] == "editMenu", "the edit wheel to open")
    # Four wedges clockwise from straight up: "Delete", the third, is centred down-left, 44 pixels out.
    x, y = editor.centre(cell)
    editor.session.xdotool("mousemove", str(x - 31), str(y + 31))
    time.sleep(0.2)
    editor.session.xdotool("click", "1")
    editor.state(lambda s: int(s["level"]) == count - 1, "the block to leave the level")
    return s["under"]


def destroyed(editor, entity, status):
    """Waits until requests.log shows the server's answer to the entity's "destroy" with that status."""
    pattern = re.compile(r"^GET \S*/entity/destroy/%s\S* %d$" % (entity, status), re.M)
    end = time.monotonic() + WAIT
    while not pattern.search(editor.log("requests.log")):
        if time.monotonic() > end:
            raise Failure("the server gave no %d to the destroy of %s" % (status, entity))
        time.sleep(0.1)


def check(session, run):
    editor = open_editor(session, run)
    editor.away()
    bare = session.shot()

    # The first delete fails at the server: the alert comes up.
    first = delete_from_wheel(editor, (13, 4))
    destroyed(editor, first, 500)
    end = time.monotonic() + WAIT
    while not alert_ok(editor):
        if time.monotonic() > end:
            raise Failure("no connection alert came up after the failed delete")
        time.sleep(0.1)
    x, y, w, h = alert_ok(editor)
    ok = (round(x + w / 2), round(y + h / 2))
    # Its OK button covers what the level showed there.
    shot = session.until("the alert on screen", lambda s: sum(
        s.at(px, py) != bare.at(px, py) for py in range(round(y), round(y + h), 2)
        for px in range(round(x), round(x + w), 4)) > w * h / 16, WAIT)
    print("alert: the delete of %s failed (500) and the alert came up, its OK at %d,%d" % ((first,) + ok))

    # OK closes it and nothing else.
    session.xdotool("mousemove", *map(str, ok))
    time.sleep(0.3)
    clicked = len(session.output())
    session.xdotool("click", "1")
    end = time.monotonic() + WAIT
    while alert_ok(editor):
        if time.monotonic() > end:
            raise Failure("the alert stays up after a click on its OK")
        time.sleep(0.1)
    s = editor.state()
    if s["menu"] != "none":
        raise Failure("the click on the alert's OK also opened the grid's %s" % s["menu"])
    taken = session.output()[clicked:]
    for grid_trace in GRID_TRACES:
        if grid_trace in taken:
            raise Failure("the click on the alert's OK reached the grid (%r in the output)" % grid_trace)
    # Where OK was, with the pointer away again: the level as before, no wheel (one would stay open where it
    # opened). The deleted block's cell is left out.
    editor.away()
    bx, by, bw = editor.rect((13, 4))
    box = [(px, py) for py in range(round(y) - 60, round(y + h) + 60, 3) for px in range(round(x) - 40, round(x + w) + 40, 3)
           if not (bx <= px < bx + bw and by <= py < by + bw)]
    session.until("the level back where the alert was", lambda s: sum(s.at(px, py) != bare.at(px, py)
                                                                       for px, py in box) < len(box) / 100, WAIT)
    print("alert: OK closed it; no wheel on the level there, no press or release reached the grid")

    # The next delete is answered: no alert.
    second = delete_from_wheel(editor, (12, 4))
    destroyed(editor, second, 200)
    session.wait_for('{"method":"destroy"}', WAIT, clicked)
    if alert_ok(editor):
        raise Failure("an answered delete brought up the connection alert")
    print("delete: %s deleted from the edit wheel, the server answered its destroy, no alert" % second)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    code = smoke(parser.parse_args().exe, lambda session, work: check(session, os.path.join(work, "run")),
                 lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600",
                               "--fail-once", "entity/destroy"])
    if code == 0:
        print("OK: the edit wheel's Delete at the server, its alert's click kept from the grid")
    return code


if __name__ == "__main__":
    sys.exit(main())
