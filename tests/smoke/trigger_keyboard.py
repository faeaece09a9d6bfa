"""The Right-arrow Keyboard of the Player's graph on the screen, a module of trigger_panels.py:

- a click on the top Keyboard block (the Right arrow's) opens its settings: F12 lists "Current key:Right", the
  "Change Key" button, "Repeating", the delay and "Activate on any key";
- "Change Key" clicked with the pointer: the capture is armed (the program says so; F12 would be the key it
  takes); D pressed: "Current key:D", the
  block's status "D", and the press went to the capture only (the key router says nothing of it);
- the panel's OK records the block with "keyCode":68.
"""
import re

from screen import Failure
from behavior_editor import WAIT, by_name, close_panel, middle_of, open_panel, point, press, row_of

FIELDS = ("label", "button", "repeats", "delay", "anyKey")


def run(road):
    b = road.b
    _, blocks, _ = b.state()
    keyboards = by_name(blocks, "Keyboard")
    if not keyboards:
        raise Failure("the Player's graph has no Keyboard block")
    right = min(keyboards, key=lambda k: point(k["at"])[1])
    rows = open_panel(b, right, FIELDS)
    if [r["field"] for r in rows] != list(FIELDS) or row_of(b, "label")["value"] != "Current key:Right":
        raise Failure("the top Keyboard's panel rows are %s" % [(r["field"], r["value"]) for r in rows])
    # While the capture waits, F12 would be the key it takes: the program's own line says it is armed.
    start = len(b.session.output())
    press(b, middle_of(row_of(b, "button")["box"]), "Change Key")
    b.session.wait_for("Keyboard: waiting for a key", WAIT, start)
    if road.shots:
        open(road.shots + "/keyboard-waiting.png", "wb").write(b.session.shot().png())
    b.session.xdotool("key", "d")
    _, blocks, _ = b.state(lambda f, bl, li: b.rows and row_of(b, "label")["value"] == "Current key:D" and
                           bl[right["id"]].get("status") == "D", "the key D captured")
    print("keyboard: Change Key, D pressed: \"Current key:D\", the block's status D")
    if road.shots:
        open(road.shots + "/keyboard-panel.png", "wb").write(b.session.shot().png())
    said = close_panel(b, "D captured")
    if not re.search(r'state2:.*"keyCode":68\b', said):
        raise Failure("the panel's OK recorded no keyCode 68")
    if "delete key pressed" in b.session.output()[start:] or "escape key pressed" in b.session.output()[start:]:
        raise Failure("the key router acted on a press during the capture")
    road.saved_blocks.append((right["id"], "keyCode", 68))
    print("keyboard: the panel's OK recorded \"keyCode\":68")
