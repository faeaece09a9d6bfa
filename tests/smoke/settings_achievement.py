#!/usr/bin/env python3
"""The Achievement block's settings in a run of the editor launcher on the sample game, on a 1280 x 720 virtual
screen (Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd), F12's lines and
the local game server's logs: the behaviour window on the Player, "Achievement" placed from the palette's Game
Flow group and opened: the server is asked for the game's achievements ("achievement/for_game"); the picker's
"New Achievement" opens the achievement window in the middle of the dimmed screen; a name and a description
typed, Create sends "achievement/create" for the game, the window and the dimming go and the picker shows the
new achievement, chosen; the panel's OK closes it.

  settings_achievement.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
from editor_shell import wait_log
from content_setlev import click
from behavior_editor import Behavior, box_of, close_panel, middle_of, open_panel, open_window, press, row_of

GAME_ID = 5318807
FIRST_ID = 6401  # the local server's first new achievement
NAME, INFO = "Gold", "All coins"


def keep(shot, shots, name):
    if shots:
        os.makedirs(shots, exist_ok=True)
        with open(os.path.join(shots, name + ".png"), "wb") as out:
            out.write(shot.png())


def window_parts(editor, want, what):
    """F12's lines of the achievement window: name -> (x, y, w, h), asked again until `want` holds."""
    def parse(text):
        found = {"asked": True}
        for name, box in re.findall(r"achievement (window:|part: name:\w+) box:(\S+)", text):
            found[name.replace("part: name:", "").rstrip(":")] = tuple(float(v) for v in box.split(","))
        return found
    return editor.asked(parse, want, what)


def differs(a, b, box):
    """Pixels of the box that two screenshots show unlike."""
    x, y, w, h = (round(v) for v in box)
    return sum(1 for py in range(y, y + h, 2) for px in range(x, x + w, 2)
               if max(abs(p - q) for p, q in zip(a.at(px, py), b.at(px, py))) > 40)


def place_achievement(b):
    """The behaviour window on the Player (opened when none is), then the palette's Game Flow group and its
    Achievement: the new block."""
    fields, blocks, _ = b.state()
    if fields.get("behavior") != "open":
        fields, blocks, _ = open_window(b)
    count = int(fields["blocks"])
    b.click("Game_Flow", "the palette's Game Flow group")
    b.click("Achievement", "a new Achievement block")
    _, after, _ = b.state(lambda f, bl, li: int(f["blocks"]) == count + 1, "the new Achievement block")
    new_id = next(i for i in after if i not in blocks)
    print("palette: Achievement placed as block %s at %s" % (new_id, after[new_id]["at"]))
    return after[new_id]


def open_new_achievement(session, run_dir, shots=None):
    """The Achievement block placed and opened (the game's list asked for), "New Achievement" chosen in its
    picker: the achievement window over the dimmed screen. Returns the behaviour window's reader, the editor's
    and the window's parts."""
    b = Behavior(session)
    block = place_achievement(b)
    open_panel(b, block, ("achievementPicker", "editBtn", "deleteBtn", "themePicker"))
    wait_log(run_dir, "requests.log",
             r"^GET \S*/achievement/for_game/%d\?\S*achievement(?:%%5B|\[)game_id(?:%%5D|\])=%d\S* 200$" % (GAME_ID, GAME_ID),
             "the game's achievements asked for")
    print("requests.log: achievement/for_game/%d" % GAME_ID)
    picker = row_of(b, "achievementPicker")
    if picker["value"] != "none":
        raise Failure("a new Achievement block's picker shows %s" % picker["value"])
    # The graph fades out to show the level as the panel opens.
    bare = session.settled("the panel and the see-through graph to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    keep(bare, shots, "achievement-panel")
    press(b, middle_of(picker["box"]), "the achievement picker")
    x, y, w, h = box_of(picker["box"])
    # Its list opens below it; the game has none yet, so "New Achievement" is its first row (32 high).
    time.sleep(0.3)
    press(b, (round(x + w / 2), round(y + h + 16)), "New Achievement")
    editor = Editor(session, run_dir)
    found = window_parts(editor, lambda p: "ok" in p and abs(p.get("window", (0, 0, 0))[2] - 256) <= 2,
                         "the achievement window, 256 wide")
    wx, wy, ww, wh = found["window"]
    if abs((wx + ww / 2) - 640) > 2 or abs((wy + wh / 2) - 360) > 12:
        raise Failure("the achievement window is not in the middle of the screen: %s" % (found["window"],))
    shot = session.settled("the achievement window to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    keep(shot, shots, "achievement-new")
    # The dimming: a corner far from the window and the panel is darker than before.
    before, after = bare.at(1200, 40), shot.at(1200, 40)
    if sum(after) > sum(before) * 0.5:
        raise Failure("the screen is not dimmed behind the achievement window (%s, before %s)" % (after, before))
    print("achievement window: in the middle of the screen at %s, the screen dimmed (%s -> %s)" %
          (found["window"], before, after))
    return b, editor, found, bare


def run(session, run_dir=None, shots=None):
    """From the editor: the Achievement block's panel creates an achievement and chooses it. `run_dir`: the
    launcher's run folder, by default "run" in the session's work folder (as the smoke runs start it)."""
    run_dir = run_dir or os.path.join(session.work, "run")
    b, editor, found, bare = open_new_achievement(session, run_dir, shots)
    click(session, found["name"])
    session.xdotool("type", "--delay", "60", NAME)
    click(session, found["info"])
    session.xdotool("type", "--delay", "60", INFO)
    click(session, found["ok"])
    created = wait_log(run_dir, "requests.log", r"^GET \S*/achievement/create/%d\?(\S*) 200$" % GAME_ID,
                       "the achievement's create")
    if NAME not in created[-1] or "All%20coins" not in created[-1].replace("+", "%20"):
        raise Failure("the create does not carry the name and description: %s" % created[-1])
    print("requests.log: achievement/create/%d with the name and description" % GAME_ID)
    window_parts(editor, lambda p: "window" not in p, "the achievement window to close")
    b.state(lambda f, bl, li: b.rows is not None and row_of(b, "achievementPicker")["value"] == NAME,
            "the picker to show the new achievement")
    picker = row_of(b, "achievementPicker")
    shot = session.settled("the panel to settle", lambda s: bytes(s.rgb[::997]), WAIT)
    keep(shot, shots, "achievement-created")
    # Its caption changed from "Select Achievement" to the new name.
    changed = differs(shot, bare, box_of(picker["box"]))
    if changed < 20:
        raise Failure("the picker at %s looks as it did before the create (%d pixels apart)" % (picker["box"], changed))
    if sum(shot.at(1200, 40)) < sum(bare.at(1200, 40)) * 0.8:
        raise Failure("the screen is still dimmed after Create")
    print("panel: the picker shows %s, chosen, and the dimming is gone" % picker["value"])
    close_panel(b, "the Achievement panel")
    return b


def check(session, work, shots=None):
    enter_editor(session)
    run(session, os.path.join(work, "run"), shots)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options = parser.parse_args()
    code = smoke(options.exe, lambda session, work: check(session, work, options.shots),
                 lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the Achievement block's panel asked for the game's achievements, created one and chose it")
    return code


if __name__ == "__main__":
    sys.exit(main())
