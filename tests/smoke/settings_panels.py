#!/usr/bin/env python3
"""Block settings panels in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven
with the real pointer and keys (xdotool), read back from screenshots (xwd), the launcher's F12 lines and the
local game server's logs:

- Escape opens the editor; Library, Player and the class window's Behaviors open the behaviour window on the
  Player's graph, F8 brings its top-left corner into view;
- then each module of MODULES in order on the open window: the Number and Save Number edited and undone, an
  Achievement placed and an achievement created, the Bar's colour typed (see their own notes);
- last the window's OK: the server's saves.log holds the graph with the modules' edits ("startVal":4.25,
  "barColor":16711680).

While a block's settings are open, the launcher's F12 prints the panel ("settings panel: help:Number block:<id>
..."), a line per row ("settings row: kind:stepper field:stepper caption:- value:3.5 enabled:true visible:true
box:x,y,w,h"), its buttons and the page functions the program called ("page call: showSnippet Number").

  settings_panels.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, urllib.parse

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from behavior_editor import Behavior, check_screen, close_with_ok, enter_build_mode, open_window, saved_block
import settings_achievement, settings_bar, settings_number

# The panels' modules, in the order they run on the one open window, each called with the road.
MODULES = [
    ("settings_number", settings_number.run),
    ("settings_achievement",
     lambda road: settings_achievement.run(road.session, os.path.join(road.work, "run"), road.shots)),
    ("settings_bar",
     lambda road: settings_bar.run(road.session, road.shots and os.path.join(road.shots, "bar-red.png"))),
]
# What the save at the end must hold: each module's edits, as the saved graph writes them (the text, its pattern).
SAVED = [('"startVal":4.25', r'"startVal":4\.25\b'), ('"barColor":16711680', r'"barColor":16711680\b')]


class Road:
    """What the modules share: the program session, the behaviour window's driver, the window's backdrop colour,
    the work folder, where screenshots are kept (or None), and the blocks whose saved records must hold a
    module's edit: (id, field, value)."""

    def __init__(self, session, work, shots):
        self.session, self.work, self.shots = session, work, shots
        self.b = Behavior(session)
        self.backdrop = None
        self.saved_blocks = []


def play(modules, saved, done):
    """The editor launcher of --exe on the sample game: the Player's behaviour window opened and drawn, each
    module run on it in order, then the window's OK, whose save must hold `saved` (texts and their patterns)
    and the road's saved_blocks. Returns the smoke's exit code."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options, _ = parser.parse_known_args()

    def check(session, work):
        enter_build_mode(session)
        road = Road(session, work, options.shots)
        fields, blocks, links = open_window(road.b)
        road.backdrop = check_screen(road.b, fields, blocks, links)[0]
        for name, run in modules:
            print("--- %s ---" % name)
            run(road)
        posted = close_with_ok(road.b, work)
        data = urllib.parse.unquote_plus(posted)
        missing = [text for text, pattern in saved if not re.search(pattern, data)]
        missing += ["%s %s:%s" % edit for edit in road.saved_blocks if saved_block(posted, edit[0]).get(edit[1]) != edit[2]]
        if missing:
            raise Failure("the saved graph lacks %s: %s" % (missing, data[:400]))
        print("saved: saves.log holds the graph with %s" %
              ", ".join([text for text, _ in saved] + ["%s %s:%s" % edit for edit in road.saved_blocks]))

    code = smoke(options.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print(done)
    return code


def main():
    return play(MODULES, SAVED, "OK: the settings panels on the screen, edited with the pointer and keys, undone, saved")


if __name__ == "__main__":
    sys.exit(main())
