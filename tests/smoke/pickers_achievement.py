#!/usr/bin/env python3
"""The achievement window in a run of the editor launcher on the sample game, on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd) and the local game
server's logs: an Achievement block placed from the behaviour window's palette and opened, its picker's "New
Achievement" opens it in the middle of the dimmed screen (settings_achievement.py); its icon opens the sprite
editor, whose OK makes that drawing the icon; a name and a description typed, Create sends
"achievement/create" for the game, then the icon as PNG bytes to "asset_image/update_achievement" with the new
id, and the window goes.

  pickers_achievement.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
from editor_shell import wait_log
from content_setlev import click
import settings_achievement

GAME_ID = 5318807
FIRST_ID = 6401  # the local server's first new achievement


def parts(editor, want, what):
    """F12's lines of the achievement window and the sprite editor: name -> (x, y, w, h); asked again until
    `want` holds for them."""
    def parse(text):
        found = {"asked": True}
        for name, box in re.findall(r"achievement (window:|part: name:\w+) box:(\S+)", text):
            found[name.replace("part: name:", "").rstrip(":")] = tuple(float(v) for v in box.split(","))
        editor = re.search(r"^sprite editor: canvas:(\S+)", text, re.M)
        # The editor's own OK follows its line (the achievement window's is a part of its own).
        editor_ok = editor and re.search(r"^pop-up button: label:OK box:(\S+)", text[editor.start():], re.M)
        if editor and editor_ok:
            found["editor"] = tuple(float(v) for v in editor.group(1).split(","))
            found["editor_ok"] = tuple(float(v) for v in editor_ok.group(1).split(","))
        return found
    return editor.asked(parse, want, what)


def inked(shot, box, background):
    """Pixels of the box unlike the colour around it."""
    x, y, w, h = (round(v) for v in box)
    return sum(1 for py in range(y, y + h, 2) for px in range(x, x + w, 2)
               if max(abs(a - b) for a, b in zip(shot.at(px, py), background)) > 40)


def differs(a, b, box):
    """Pixels of the box that two screenshots show unlike."""
    x, y, w, h = (round(v) for v in box)
    return sum(1 for py in range(y, y + h, 2) for px in range(x, x + w, 2)
               if max(abs(p - q) for p, q in zip(a.at(px, py), b.at(px, py))) > 40)


def run(session, run_dir):
    """From the editor: the achievement window opened from an Achievement block's settings, an icon drawn, the
    achievement created."""
    _, editor, _, bare = settings_achievement.open_new_achievement(session, run_dir)
    # Its first frame lays it out.
    found = parts(editor, lambda p: "icon" in p and abs(p.get("window", (0, 0, 0))[2] - 256) <= 2,
                  "the achievement window, 256 wide")
    x, y, w, h = found["window"]
    if abs((x + w / 2) - 640) > 2 or abs((y + h / 2) - 360) > 12:
        raise Failure("the achievement window is not 256 wide in the middle of the screen: %s" % (found["window"],))
    shot = session.settled("the window's icon to load", lambda s: inked(s, found["icon"], s.at(round(x) + 4, round(y) + 30)), WAIT)
    corner = shot.at(round(x) + 4, round(y) + 30)
    if inked(shot, found["icon"], corner) < 40:
        raise Failure("the achievement window shows no default icon")
    window = (x, y, w, h)
    drawn = differs(shot, bare, window)
    if drawn < 1000:
        raise Failure("the achievement window is not drawn over the level (%d pixels apart)" % drawn)

    click(session, found["icon"])
    found = parts(editor, lambda p: "editor_ok" in p, "the sprite editor over the window")
    editor_shot = session.shot()
    if inked(editor_shot, found["editor"], bare.at(4, 4)) < 100:
        raise Failure("the sprite editor is not drawn")
    click(session, found["editor_ok"])
    found = parts(editor, lambda p: "editor_ok" not in p and "ok" in p, "the sprite editor to close")

    click(session, found["name"])
    session.xdotool("type", "--delay", "60", "Gold")
    click(session, found["info"])
    session.xdotool("type", "--delay", "60", "All coins")
    click(session, found["ok"])
    created = wait_log(run_dir, "requests.log", r"^GET \S*/achievement/create/%d\?(\S*) 200$" % GAME_ID,
                       "the achievement's create")
    if "Gold" not in created[-1] or "All%20coins" not in created[-1].replace("+", "%20"):
        raise Failure("the create does not carry the name and description: %s" % created[-1])
    wait_log(run_dir, "requests.log", r"^POST \S*/asset_image/update_achievement\?\S*aid(?:%%5D|\])=%d\S* 200$" % FIRST_ID,
             "the icon's upload with the new id")
    posted = wait_log(run_dir, "saves.log", r"^POST \S*/asset_image/update_achievement\S*\n\[(\d+) bytes\]",
                      "the icon's PNG bytes")
    if int(posted[-1]) < 100:
        raise Failure("the icon's upload holds only %s bytes" % posted[-1])
    parts(editor, lambda p: "window" not in p, "the achievement window to close")
    after = session.settled("the screen to settle", lambda s: differs(s, bare, window), WAIT)
    if differs(after, bare, window) > drawn / 10:
        raise Failure("the achievement window still shows after Create")


def check(session, work):
    enter_editor(session)
    run(session, os.path.join(work, "run"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    code = smoke(parser.parse_args().exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the achievement window created an achievement with its drawn icon")
    return code


if __name__ == "__main__":
    sys.exit(main())
