#!/usr/bin/env python3
"""The game-content windows in one run of the editor launcher on the sample game, on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd) and the local game
server's logs, in the order an author meets them:

- Library: the game layer's classes drawn, "cr*" typed into its search, a class's window from it and the library
  back on that window's OK (content_library.py);
- the Player's class window: its behaviour window and back, "Physics >", "movable" off and OK as one update; an
  empty cell's Create and OK: "entity_class/new", then the object's save (content_entitywin.py);
- Settings: gravity 48 and OK as one "game/update"; Game Levels: Cavern moved first, a new level added and
  renamed (content_setlev.py);
- the new object's Edit, Delete All, Delete: its "entity_class/destroy".

  content_windows.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import smoke
from editor_grid import Editor, enter_editor
import content_entitywin, content_library, content_setlev


def check(session, work):
    run = os.path.join(work, "run")
    enter_editor(session)
    content_library.run(session)
    editor = Editor(session, run)
    editor.calibrate()
    editor.away()
    content_entitywin.check_player(editor, session.shot())
    class_id, cell = content_entitywin.check_create(editor)
    content_setlev.check_settings(session, run, editor)
    content_setlev.check_levels(session, run, editor)
    content_entitywin.check_delete(editor, class_id, cell)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    code = smoke(parser.parse_args().exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the library, the class window, the settings and the levels windows on one road")
    return code


if __name__ == "__main__":
    sys.exit(main())
