#!/usr/bin/env python3
"""The editor's pickers in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven
with the real pointer and keys (xdotool), read back from screenshots (xwd) and the local game server's logs:

- Library, the Player, its picture: the sprite editor; Browse, a group, an entry, a thumbnail made the picture,
  the editor's OK, the class window's OK (pickers_browse.py);
- the sound picker by the Sound block's "Choose Sound": its folders, a preview, an upload deleted (pickers_sound.py);
- the achievement window from a placed Achievement block's settings: an icon drawn, Create, the icon's upload
  (pickers_achievement.py);
- then a second run, signed in from the home screen: the browser's "My Other Games" (pickers_browse.py).

  pickers.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import smoke
from editor_grid import enter_editor
import pickers_achievement, pickers_browse, pickers_sound


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options = parser.parse_args()

    def check(session, work):
        run = os.path.join(work, "run")
        enter_editor(session)
        pickers_browse.run(session, options.shots)
        pickers_sound.run(session, run, options.shots)
        pickers_achievement.run(session, run)

    code = smoke(options.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        code = smoke(options.exe, lambda session, work: pickers_browse.run_signed_in(session, options.shots),
                     lambda work: ["--home", "--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the sprite browser, the sound picker and the achievement window on one road")
    return code


if __name__ == "__main__":
    sys.exit(main())
