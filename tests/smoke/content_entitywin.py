#!/usr/bin/env python3
"""The entity-class window in the editor launcher (the real start-up as a page hosts the editor, with its local game
server) on a 1280 x 720 virtual screen (Xvfb), driven with the real pointer (xdotool) and read back from
screenshots (xwd); every request is read from the run folder's requests.log:

- the Player's Edit from the grid's edit wheel: "Edit Game Object" comes up over the level; Behaviors hides it
  behind the behaviour window on the Player's graph, whose play and stop run live play and whose OK brings it back; "Physics >" slides the physics
  column in, "movable" unticked makes the collider "rectangle" and hides "affected by gravity"; OK sends one
  "entity_class/update/3105" with moves false and collider rectangle;
- an empty cell's Create: "New Game Object"; OK sends "entity_class/new" with no id, then the new object's
  "entity/new" with the id the reply gave and the class's picture, with no connection alert;
- that object's Edit, Delete All and the confirmation's Delete: it leaves the level and one
  "entity_class/destroy/<id>" goes out.

F12 prints the grid's state line and, while the class window is open, its line and its buttons' boxes.

  content_entitywin.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, smoke
from editor_grid import open_editor

WAIT = 30                  # seconds: generous, for a busy machine
PLAYER_CELL = (1, 7)       # the sample game's Player in Meadow


def keep(session, name):
    """With CONTENT_SHOTS set to a folder, the screen is kept there as NAME.png (to look at by eye)."""
    folder = os.environ.get("CONTENT_SHOTS")
    if folder:
        open(os.path.join(folder, name + ".png"), "wb").write(session.shot().png())


def window(editor, want=None, what="the class window"):
    """The class window's line and buttons from F12: (dict of the line, label -> dict of box, enabled, selected);
    asked again until `want` holds for them."""
    end = time.monotonic() + WAIT
    line_re = re.compile(r"^entity window: (.*)$", re.M)
    button_re = re.compile(r"^entity window button: label:(\S+) box:(\S+) enabled:(\w+) selected:(\w+)$", re.M)
    while True:
        start = len(editor.session.output())
        editor.session.xdotool("key", "F12")
        editor.session.wait_for("grid state:", WAIT, start)
        time.sleep(0.15)
        text = editor.session.output()[start:].split("grid state:")[1]
        found = line_re.search(text)
        line = dict(re.findall(r"(\w+):(\S+)", found.group(1))) if found else None
        buttons = {m.group(1): {"box": tuple(float(v) for v in m.group(2).split(",")), "enabled": m.group(3) == "true",
                                "selected": m.group(4) == "true"} for m in button_re.finditer(text)}
        if want is None or want(line, buttons):
            return line, buttons
        if time.monotonic() > end:
            raise Failure("waited %d s for %s; the last: %s %s" % (WAIT, what, line, sorted(buttons)))
        time.sleep(0.1)


def alert_shown(editor):
    start = len(editor.session.output())
    editor.session.xdotool("key", "F12")
    editor.session.wait_for("grid state:", WAIT, start)
    time.sleep(0.15)
    return "alert: ok:" in editor.session.output()[start:]


def press(editor, buttons, label, box_only=False):
    """A click in the middle of the button, or on the box of a check box (its caption takes no clicks)."""
    x, y, w, h = buttons[label]["box"]
    at = (x + 12, y + h / 2) if box_only else (x + w / 2, y + h / 2)
    editor.session.xdotool("mousemove", str(round(at[0])), str(round(at[1])))
    time.sleep(0.2)
    editor.session.xdotool("click", "1")


def requests(editor, pattern, count=1, start=0):
    """Waits until requests.log holds `count` lines matching the pattern after offset `start`; the matches."""
    end = time.monotonic() + WAIT
    while True:
        found = list(re.finditer(pattern, editor.log("requests.log")[start:], re.M))
        if len(found) >= count:
            return found
        if time.monotonic() > end:
            raise Failure("waited %d s for %s in requests.log" % (WAIT, pattern))
        time.sleep(0.1)


def query(line):
    target = line.split(" ")[1]
    return {k: v[0] for k, v in urllib.parse.parse_qs(urllib.parse.urlsplit(target).query).items()}


def differs(a, b, box, step=4):
    """The share of sampled pixels of the box that differ between two screenshots."""
    x, y, w, h = (round(v) for v in box)
    points = [(px, py) for py in range(max(0, y), min(720, y + h), step) for px in range(max(0, x), min(1280, x + w), step)]
    return sum(a.at(px, py) != b.at(px, py) for px, py in points) / max(1, len(points))


def open_from_wheel(editor, cell, title):
    """The entity in the cell hovered and clicked, then the edit wheel's Edit (up-right): the class window."""
    editor.click(cell)
    editor.state(lambda s: s["menu"] == "editMenu", "the edit wheel to open")
    x, y = editor.centre(cell)
    editor.session.xdotool("mousemove", str(x + 31), str(y - 31))
    time.sleep(0.2)
    editor.session.xdotool("click", "1")
    return window(editor, lambda l, b: l and l["title"] == title and "OK" in b, "the window " + title)


def window_box(buttons):
    """The stage box the window's buttons span, grown by its margins."""
    xs = [b["box"][0] for b in buttons.values()] + [b["box"][0] + b["box"][2] for b in buttons.values()]
    ys = [b["box"][1] for b in buttons.values()] + [b["box"][1] + b["box"][3] for b in buttons.values()]
    return min(xs) - 10, min(ys) - 10, max(xs) - min(xs) + 20, max(ys) - min(ys) + 20


def check_player(editor, bare):
    line, buttons = open_from_wheel(editor, PLAYER_CELL, "Edit_Game_Object")
    for label in ("Behaviors", "Delete_All", "Add_to_Level", "OK", "Physics_>"):
        if label not in buttons:
            raise Failure("the Player's window shows no %s: %s" % (label, sorted(buttons)))
    if line["moves"] != "true" or line["collider"] != "player":
        raise Failure("the Player's window opened on %s" % line)
    # On screen: the window covers the level where its buttons are.
    ok_box = buttons["OK"]["box"]
    editor.session.until("the class window on screen", lambda s: differs(s, bare, ok_box) > 0.3, WAIT)
    keep(editor.session, "player-window")
    print("player: \"Edit Game Object\" from the edit wheel, with Behaviors, Delete All, Add to Level, OK and "
          "Physics >, on screen at %d,%d" % ok_box[:2])

    # Behaviors: the window hides behind the behaviour window, whose OK brings it back.
    press(editor, buttons, "Behaviors")
    state = editor.state(lambda s: s.get("behavior") == "open", "the behaviour window to open")
    window(editor, lambda l, b: l and l["visible"] == "false", "the class window to hide")
    # Its play and stop buttons run live play under it.
    editor.live_play_then_ok()
    line, buttons = window(editor, lambda l, b: l and l["visible"] == "true" and "OK" in b, "the class window back")
    print("player: Behaviors opened the Player's graph (%s blocks) with the class window hidden; its play and stop "
          "ran live play; its OK brought the class window back" % state.get("blocks"))

    # Physics >, then "movable" off.
    before = editor.session.shot()
    press(editor, buttons, "Physics_>")
    line, buttons = window(editor, lambda l, b: l["physics"] == "true" and float(l["columns"]) == -349,
                           "the physics column to slide in")
    movable = buttons["movable"]["box"]
    editor.session.until("the physics column on screen", lambda s: differs(s, before, movable) > 0.05, WAIT)
    press(editor, buttons, "movable", box_only=True)
    line, buttons = window(editor, lambda l, b: l["moves"] == "false", "movable to go off")
    keep(editor.session, "player-physics")
    if line["collider"] != "rectangle" or line["gravity"] != "hidden":
        raise Failure("movable off left %s" % line)
    start = len(editor.log("requests.log"))
    press(editor, buttons, "OK")
    editor.state(lambda s: s["window"] == "none", "the class window to close")
    update = requests(editor, r"^GET \S*/entity_class/update/3105\?\S* 200$", 1, start)[0].group(0)
    fields = query(update)
    if fields.get("entity_class[moves]") != "false" or fields.get("entity_class[collider]") != "rectangle":
        raise Failure("the update sent %s" % fields)
    time.sleep(0.5)
    if len(requests(editor, r"^GET \S*/entity_class/", 1, start)) != 1:
        raise Failure("OK sent more than one class request")
    print("player: Physics > slid the physics column in, movable off made the collider rectangle and hid gravity; "
          "OK sent one entity_class/update/3105 with moves false and collider rectangle")


def empty_cell(editor):
    """A cell of the sky in view with nothing in it: live play may have scrolled the level."""
    editor.calibrate()
    ox, _, w = editor.origin
    first = int(-ox // w) + 1
    for col in range(first + 4, first + 30):
        if editor.point((col, 2))["under"] == "0":
            return col, 2
    raise Failure("no empty cell of the sky in view")


def check_create(editor):
    cell = empty_cell(editor)
    count = int(editor.state()["level"])
    editor.click(cell)
    editor.state(lambda s: s["menu"].startswith("createMenu"), "the create wheel to open")
    x, y = editor.centre(cell)
    editor.session.xdotool("mousemove", str(x - 45), str(y))  # the left half: Create
    time.sleep(0.2)
    editor.session.xdotool("click", "1")
    line, buttons = window(editor, lambda l, b: l and l["title"] == "New_Game_Object" and "OK" in b,
                           "the create window")
    if "Delete_All" in buttons or "Add_to_Level" in buttons:
        raise Failure("the create window offers %s" % sorted(buttons))
    keep(editor.session, "create-window")
    start = len(editor.log("requests.log"))
    press(editor, buttons, "OK")
    made = requests(editor, r"^GET \S*/entity_class/new\?\S* 200$", 1, start)
    entity = requests(editor, r"^GET \S*/entity/new\?\S* 200$", 1, start)[0].group(0)
    class_id = query(entity).get("entity[entity_class_id]")
    if not class_id or int(class_id) < 1:
        raise Failure("the new object was saved without its class's id: %s" % entity)
    editor.state(lambda s: int(s["level"]) == count + 1, "the new object in the level")
    requests(editor, r"^POST \S*/asset_image/update_png/%s\?\S* 200$" % class_id, 1, start)
    if alert_shown(editor):
        raise Failure("saving the new class brought up the connection alert")
    print("create: \"New Game Object\" without Delete All; OK sent %d entity_class/new, then entity/new with class "
          "%s" % (len(made), class_id))
    return class_id, cell


def check_delete(editor, class_id, cell):
    count = int(editor.state()["level"])
    line, buttons = open_from_wheel(editor, cell, "Edit_Game_Object")
    press(editor, buttons, "Delete_All")
    line, buttons = window(editor, lambda l, b: "Delete" in b, "the confirmation")
    keep(editor.session, "delete-confirm")
    start = len(editor.log("requests.log"))
    press(editor, buttons, "Delete")
    requests(editor, r"^GET \S*/entity_class/destroy/%s\?\S* 200$" % class_id, 1, start)
    editor.state(lambda s: s["window"] == "none" and int(s["level"]) == count - 1, "the object to leave the level")
    print("delete: Edit, Delete All, Delete: the object left the level and entity_class/destroy/%s went out" % class_id)


def run(session):
    """The class window's part of the road, from the start in play mode; the launcher's run folder is "run" in the
    session's work folder (main's --run)."""
    editor = open_editor(session, os.path.join(session.work, "run"))
    editor.away()
    bare = session.shot()
    check_player(editor, bare)
    class_id, cell = check_create(editor)
    check_delete(editor, class_id, cell)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    code = smoke(parser.parse_args().exe, lambda session, work: run(session),
                 lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the class window from the grid: the Player's physics saved, a new class made, then deleted")
    return code


if __name__ == "__main__":
    sys.exit(main())
