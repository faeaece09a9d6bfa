"""The door's Collision block of the Player's graph on the screen, a module of trigger_panels.py:

- the canvas dragged up to the upper Collision block (the door's), a click opens its settings: F12 lists the class
  picker on "Door", the object picker, the sides and the repeat delay;
- the class picker opened with the pointer, "Exit" typed into its list and Enter: the picker reads "Exit";
- the panel's OK records the block with "targetClassId":3113.
"""
import re, time

from screen import Failure
from behavior_editor import by_name, close_panel, middle_of, open_panel, point, press, row_of
import settings_bar

FIELDS = ("entityClassPicker", "entityPicker", "sides", "delay")
EXIT = 3113


def run(road):
    b = road.b
    _, blocks, _ = b.state()
    collisions = by_name(blocks, "Collision")
    if len(collisions) < 2:
        raise Failure("the Player's graph has not its two Collision blocks: %s" % collisions)
    door = min(collisions, key=lambda k: point(k["at"])[1])
    door = settings_bar.bring_up(b, door["id"])
    open_panel(b, door, FIELDS)
    if row_of(b, "entityClassPicker")["value"] != "Door":
        raise Failure("the door's Collision opens on %s, not Door" % row_of(b, "entityClassPicker")["value"])
    press(b, middle_of(row_of(b, "entityClassPicker")["box"]), "the class picker")
    time.sleep(0.4)
    b.session.xdotool("type", "--delay", "80", "Exit")
    b.session.xdotool("key", "Return")
    b.state(lambda f, bl, li: b.rows and row_of(b, "entityClassPicker")["value"] == "Exit", "the class Exit chosen")
    print("collision: the class picker opened, \"Exit\" chosen")
    if road.shots:
        open(road.shots + "/collision-panel.png", "wb").write(b.session.shot().png())
    said = close_panel(b, "Exit chosen")
    if not re.search(r'state2:.*"targetClassId":%d\b' % EXIT, said):
        raise Failure("the panel's OK recorded no targetClassId %d" % EXIT)
    road.saved_blocks.append((door["id"], "targetClassId", EXIT))
    print("collision: the panel's OK recorded \"targetClassId\":%d" % EXIT)
