#!/usr/bin/env python3
"""Trigger and property block panels in the editor launcher on the sample game, on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd), the launcher's F12 lines
and the local game server's logs:

- Escape opens the editor; Library, Player and the class window's Behaviors open the behaviour window on the
  Player's graph;
- then each module of MODULES in order on the open window: the Right-arrow Keyboard given the key D by a capture,
  the door's Collision given the class Exit (see their own notes);
- last the window's OK: the server's saves.log holds the graph with the modules' edits ("keyCode":68 on the
  Keyboard, "targetClassId":3113 on the door's Collision).

  trigger_panels.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, urllib.parse

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from behavior_editor import check_screen, close_with_ok, enter_build_mode, open_window, saved_block
from settings_panels import Road as SettingsRoad
import trigger_collision, trigger_keyboard

# The panels' modules, in the order they run on the one open window, each called with the road.
MODULES = [
    ("trigger_keyboard", trigger_keyboard.run),
    ("trigger_collision", trigger_collision.run),
]
# What the save at the end must hold: each module's edits, as the saved graph writes them (the text, its pattern).
SAVED = [('"keyCode":68', r'"keyCode":68\b'), ('"targetClassId":3113', r'"targetClassId":3113\b')]


class Road(SettingsRoad):
    """The settings road's, and the blocks whose saved records must hold a module's edit: (id, field, value)."""

    def __init__(self, session, work, shots):
        super().__init__(session, work, shots)
        self.saved_blocks = []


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
        for name, run in MODULES:
            print("--- %s ---" % name)
            run(road)
        saved = close_with_ok(road.b, work)
        data = urllib.parse.unquote_plus(saved)
        missing = [text for text, pattern in SAVED if not re.search(pattern, data)]
        missing += ["%s %s:%s" % edit for edit in road.saved_blocks if saved_block(saved, edit[0]).get(edit[1]) != edit[2]]
        if missing:
            raise Failure("the saved graph lacks %s: %s" % (missing, data[:400]))
        print("saved: saves.log holds the graph with %s" % ", ".join(text for text, _ in SAVED))

    code = smoke(options.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the trigger panels on the screen, edited with the pointer and keys, saved")
    return code


if __name__ == "__main__":
    sys.exit(main())
