"""The Number and Save panels of the Player's graph on the screen, a module of settings_panels.py:

- a click on the Number block of 3.5 (the top one) opens its settings: the launcher's F12 lists the panel's rows
  ("Label:", the label field, "Current value:", the stepper reading 3.5, the rounding choice), each enabled and
  shown, and the screenshot shows them on the panel's face; Help asks the page for "Number";
- 4.25 typed into the stepper, the panel's OK: the block's record now holds "startVal":4.25;
- the Save Number block's type choice, opened and "Text" picked with the pointer: the links of its value's ports
  go at once (F12's link lines); the panel's OK, then Ctrl+Z brings them back.
"""
import re, time

from screen import Failure
from behavior_editor import (WAIT, box_of, bring_up, by_name, links_of, middle_of, point, press, rows_on_screen,
                             save_block)

# One row of the open panel on F12: "settings row: kind:stepper field:stepper caption:- value:3.5 enabled:true
# visible:true box:x,y,w,h".
ROW = re.compile(r"^settings row: kind:(?P<kind>\S+) field:(?P<field>\S+) caption:(?P<caption>\S+) "
                 r"value:(?P<value>\S+) enabled:(?P<enabled>\w+) visible:(?P<visible>\w+) box:(?P<box>\S+)$")
BUTTON = re.compile(r"^settings button: label:(?P<label>\S+) box:(?P<box>\S+)$")


def panel(b, want=None, what="the open panel's rows"):
    """F12's lines of the open settings: (the panel's fields, its rows in order, its buttons by label), asked
    again until `want(fields, rows, buttons)` holds and two answers in a row agree (the panel opens with a
    tween: boxes read on the way are not where it stops)."""
    end, previous = time.monotonic() + WAIT, None
    while True:
        start = len(b.session.output())
        b.session.xdotool("key", "F12")
        b.session.wait_for("grid state:", WAIT, start)
        time.sleep(0.05)
        text = b.session.output()[start:]
        fields, rows, buttons = None, [], {}
        if "settings panel: " in text and "settings notes: " in text:
            for line in text.split("\n"):
                if line.startswith("settings panel: "):
                    fields = dict(re.findall(r"(\w+):(\S+)", line[len("settings panel: "):]))
                elif ROW.match(line):
                    rows.append(ROW.match(line).groupdict())
                elif BUTTON.match(line):
                    buttons[BUTTON.match(line).group("label")] = BUTTON.match(line).group("box")
        found = (fields, rows, buttons)
        if (want is None or (fields is not None and want(fields, rows, buttons))) and found == previous:
            return found
        previous = found
        if time.monotonic() > end:
            raise Failure("waited %g s for %s; the panel's lines: %s" %
                          (WAIT, what, [l for l in text.split("\n") if l.startswith("settings ")]))
        time.sleep(0.1)


def row(rows, field):
    found = [r for r in rows if r["field"] == field]
    if not found:
        raise Failure("the open panel has no %s row (rows: %s)" % (field, [r["field"] for r in rows]))
    return found[0]


def open_block(b, block, fields):
    """A click on the block's title opens its settings; waits for F12 to list the rows named."""
    x, y = point(block["at"])
    press(b, (round(x + 40), round(y + 12)), "the %s block" % block["name"])
    found = panel(b, lambda f, rows, buttons: f.get("block") == block["id"] and "OK" in buttons and
                  all(any(r["field"] == want and r["box"] != "-" for r in rows) for want in fields),
                  "the %s block's settings" % block["name"])
    print("panel of %s (help %s): %s" % (block["name"], found[0]["help"],
                                         "; ".join("%s %s=%s" % (r["kind"], r["field"], r["value"]) for r in found[1])))
    return found


def close_block(b, buttons, what):
    """The panel's own OK; returns what the program printed meanwhile."""
    start = len(b.session.output())
    press(b, middle_of(buttons["OK"]), "the panel's OK (%s)" % what)
    b.session.wait_for("compare states...", WAIT, start)
    end = time.monotonic() + WAIT
    while True:
        at = len(b.session.output())
        b.state()
        time.sleep(0.1)
        if "settings panel: " not in b.session.output()[at:]:
            return b.session.output()[start:at]
        if time.monotonic() > end:
            raise Failure("the panel did not close after its OK (%s)" % what)


def check_number(b, road):
    _, blocks, _ = b.state()
    number = min(by_name(blocks, "Number"), key=lambda k: point(k["at"])[1])
    fields, rows, buttons = open_block(b, number, ("tagText", "stepper", "roundMode"))
    want = [("caption", "Label:"), ("text", "tagText"), ("caption", "Current_value:"), ("stepper", "stepper"),
            ("choice", "roundMode")]
    got = [(r["kind"], r["value"] if r["kind"] == "caption" else r["field"]) for r in rows]
    if got != want or fields["help"] != "Number":
        raise Failure("the Number panel's rows are %s (help %s), not %s" % (got, fields["help"], want))
    if any(r["enabled"] != "true" or r["visible"] != "true" for r in rows):
        raise Failure("a row of the Number panel is disabled or hidden: %s" % rows)
    if row(rows, "stepper")["value"] != "3.5":
        raise Failure("the top Number block's stepper reads %s, not 3.5" % row(rows, "stepper")["value"])
    # On the screen: each row's box holds ink off the panel's face.
    shot = rows_on_screen(b, rows[0], [r for r in rows if r["kind"] != "text"])
    if road.shots:
        open(road.shots + "/number-panel.png", "wb").write(shot.png())

    # Help asks the page for the panel's key.
    press(b, middle_of(buttons["Help"]), "Help")
    end = time.monotonic() + WAIT
    while "page call: showSnippet Number" not in b.session.output():
        if time.monotonic() > end:
            raise Failure("Help did not call the page's showSnippet with Number")
        b.session.xdotool("key", "F12")
        time.sleep(0.2)
    print("number: Help called the page's showSnippet with \"Number\"")

    x, y, w, h = box_of(row(rows, "stepper")["box"])
    press(b, (round(x + 24), round(y + h / 2)), "the stepper's text")
    b.session.xdotool("key", "End")
    b.session.xdotool("key", "--repeat", "8", "BackSpace")
    b.session.xdotool("type", "4.25")
    panel(b, lambda f, rows, bt: row(rows, "stepper")["value"] == "4.25", "the stepper to read 4.25")
    said = close_block(b, buttons, "4.25 typed")
    if not re.search(r'state2:.*"startVal":4\.25\b', said):
        raise Failure("the panel's OK did not store 4.25 in the block")
    print("number: 4.25 typed into the stepper; the panel's OK stored it")
    return number["id"]


def check_save(b, road):
    fields, save, linked = save_block(b)
    kept = [l for l in linked if l[1] == save["id"] + "/1"]  # the read input carries no value
    count = int(fields["links"])
    save = bring_up(b, road.backdrop, save)
    _, rows, buttons = open_block(b, save, ("nameText", "type"))
    was = row(rows, "type")["value"]
    x, y, w, h = box_of(row(rows, "type")["box"])
    press(b, (round(x + w / 2), round(y + 16)), "the type choice")
    time.sleep(0.4)
    # The list opens below the box, a row of 32 pixels each: Number, Text, Number List, Text List.
    press(b, (round(x + w / 2), round(y + 32 + 32 + 16)), "Text in the list")
    panel(b, lambda f, rows, bt: row(rows, "type")["value"] == "Text", "the type Text")
    fields, _, links = b.state()
    if links_of(links, save["id"]) != kept or int(fields["links"]) != count - len(linked) + len(kept):
        raise Failure("made Text, the Save block has the links %s (the read input's: %s)" %
                      (links_of(links, save["id"]), kept))
    print("save: the type changed from %s to Text with the panel open: %d links of its value gone at once (F12)" %
          (was, len(linked) - len(kept)))
    close_block(b, buttons, "Text")
    b.session.xdotool("key", "ctrl+z")
    b.state(lambda f, bl, li: links_of(li, save["id"]) == linked and int(f["links"]) == count, "the links back")
    print("save: Ctrl+Z brought back its %d links" % len(linked))


def run(session):
    """`session`: the road of settings_panels.py (its Behavior driver `b`, the window's backdrop colour)."""
    check_number(session.b, session)
    check_save(session.b, session)
