#!/usr/bin/env python3
"""The chime's Sound block on the screen, a module of trigger_panels.py (run(road) on the open behaviour window of
the Player's graph), or alone with its own main:

- the SoundEffect block brought into view and a click on its title opens its settings: "Choose Sound" (its label
  the chime's name, achievement2), "Choose sound OR .mp3 URL:", the URL field, Loop and Volume;
- "Choose Sound" opens the "Sounds" window over the dimmed screen (screenshot read back: its buttons drawn);
- the folder "effects", then its first sound: the server logs the preview's GET at the audio base, the panel hears
  the pick and the button shows the sound's name;
- the window's OK closes it; the panel's OK stores the sound's name in the block (the pop-up's state2).

  trigger_sound.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from behavior_editor import (WAIT, Behavior, by_name, check_screen, empty_spots, enter_build_mode, middle_of,
                             open_window, point, press)
from editor_grid import Editor
from settings_number import close_block, open_block, panel, row
import pickers_sound

CHIME = "achievement2"  # the sample game's chime, a built-in sound picked by name


def into_view(b, backdrop, block):
    """Drags on bare canvas pan the window until the block's title is in the upper half; its line then."""
    for _ in range(8):
        if point(block["at"])[1] < 360:
            return block
        _, blocks, _ = b.state()
        spots = [p for p in empty_spots(b.session.shot(), backdrop, blocks, 12) if p[1] > 520]
        if not spots:
            raise Failure("no bare canvas low in the window to pan by")
        grab = spots[0]
        lift = min(grab[1] - 60, round(point(block["at"])[1] - 200))
        before = point(block["at"])[1]
        b.drag(grab, (grab[0], grab[1] - lift))
        _, blocks, _ = b.state(lambda f, bl, li: point(bl[block["id"]]["at"])[1] < before - 10, "the canvas to pan")
        block = blocks[block["id"]]
    raise Failure("the %s block stays at %s after panning" % (block["name"], block["at"]))


def open_sound_panel(b, backdrop):
    """The SoundEffect block's settings open: (the block, its rows, the pop-up's buttons)."""
    _, blocks, _ = b.state()
    found = by_name(blocks, "SoundEffect")
    if not found:
        raise Failure("the Player's graph shows no SoundEffect block")
    block = into_view(b, backdrop, found[0])
    fields, rows, buttons = open_block(b, block, ("openPicker", "url", "loop", "volume"))
    got = [(r["kind"], r["field"] if r["kind"] != "caption" else r["value"]) for r in rows]
    want = [("button", "openPicker"), ("caption", "Choose_sound_OR_.mp3_URL:"), ("text", "url"), ("check", "loop"),
            ("slider", "volume")]
    if got != want or fields["help"] != "Sound":
        raise Failure("the Sound panel's rows are %s (help %s), not %s" % (got, fields["help"], want))
    return block, rows, buttons


def choose_sound(b, rows):
    """A press on "Choose Sound"."""
    press(b, middle_of(row(rows, "openPicker")["box"]), "Choose Sound")


def run(road):
    b, session = road.b, road.session
    editor = Editor(session, os.path.join(road.work, "run"))
    block, rows, buttons = open_sound_panel(b, road.backdrop)
    if row(rows, "openPicker")["caption"] != CHIME:
        raise Failure("the chime's button reads %s, not %s" % (row(rows, "openPicker")["caption"], CHIME))
    print("sound: the chime's panel, its button reading %s" % CHIME)
    before = pickers_sound.settled(session, "the panel to settle")
    choose_sound(b, rows)
    top = lambda s, bt, c: s.get("shown") == "true" and "effects" in bt
    state, pbuttons, controls = pickers_sound.picker(editor, top, "the Sounds window")
    shot = pickers_sound.settled(session, "the Sounds window to settle")
    if road.shots:
        open(os.path.join(road.shots, "sound-browser.png"), "wb").write(shot.png())
    for name, bt in pbuttons.items():
        if pickers_sound.changed_share(before, shot, bt["box"]) < 0.3:
            raise Failure("the Sounds window's %s button at %s is not drawn" % (name, bt["box"]))
    print("sound: Choose Sound opened the Sounds window, %s drawn" % ", ".join(pbuttons))

    pickers_sound.click(editor, pbuttons["effects"]["box"])
    state, pbuttons, controls = pickers_sound.picker(editor, lambda s, bt, c: s.get("folder") == "effects" and bt,
                                                     "the effects folder")
    name, first = next(iter(pbuttons.items()))
    label = first["label"].replace("_", " ")
    start = len(session.output())
    pickers_sound.click(editor, first["box"])
    session.wait_for("Got sound selected event - name:%s" % label, WAIT, start)
    pickers_sound.requests(editor, r"GET /audio/%s 200" % re.escape(name), "the preview at the audio base")
    _, rows, buttons = panel(b, lambda f, r, bt: row(r, "openPicker")["caption"] == first["label"],
                             "the button to show the sound's name")
    print("sound: %s picked in effects; its preview fetched from /audio/, the button shows it" % label)

    pickers_sound.click(editor, controls["OK"]["box"])
    editor.asked(lambda text: "sound picker:" not in text, what="the Sounds window to close")
    said = close_block(b, buttons, "a sound picked")
    if not re.search(r'state2:.*"soundName":"%s"' % re.escape(label), said):
        raise Failure("the panel's OK did not keep the sound %s in the block" % label)
    print("sound: the panel's OK kept soundName %s" % label)
    return label


def main():
    from settings_panels import play
    return play([(os.path.splitext(os.path.basename(__file__))[0], run)], [], "OK: the Sound block's panel and its Sounds window on the screen")


if __name__ == "__main__":
    sys.exit(main())
