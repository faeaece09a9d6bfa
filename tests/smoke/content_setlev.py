#!/usr/bin/env python3
"""The game settings window and the levels window in the editor launcher on the sample game, on a 1280 x 720
virtual screen (Xvfb), driven with the real pointer and keys (xdotool) and read back from screenshots (xwd) and the
run folder's logs of the local game server:

- Settings opens the window above its button, its body on screen; it shows "Copy of MOBRA" and gravity 12, and
  "Advanced >" slides to the other column and back;
  gravity 48 typed in and OK: one "game/update/5318807" with gravityX 0, gravityY 48, width 16, height 9,
  gridSize 32 and max_players 1, the window gone with the reply;
- Game Levels: Meadow then Cavern; Cavern's "-" sends one "level/swap_ords" with id1 90212 and id2 90211, and the
  rows then read Cavern, Meadow; New Level sends "level/new" with ordinal 3 and its row comes; the new level
  renamed and OK: one "level/update" of it with the new name, nothing of the rename before.

The launcher's F12 prints the toolbar's buttons and the open window's parts (their boxes on the stage, a text
field's text), which the pointer aims at.

  content_setlev.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
from screen import Failure, near, smoke
from editor_grid import Editor, enter_editor
from editor_shell import wait_log

WAIT = 30                     # seconds: generous, for a busy machine
SHOTS = None                  # a folder for the windows' screenshots (--shots), or none
GAME = 5318807
MEADOW, CAVERN = 90211, 90212
SKY = (0x87, 0xCE, 0xEB)      # Meadow's background


def parts(session, want=None, what="the window's parts"):
    """The open window's parts from F12's lines: name -> (box, text); asked again until `want` holds for them."""
    pattern = re.compile(r"content part: name:(\S+) box:(\S+)(?: text:(\S*))?")
    end = time.monotonic() + WAIT
    while True:
        start = len(session.output())
        session.xdotool("key", "F12")
        session.wait_for("grid state:", WAIT, start)
        time.sleep(0.2)
        text = session.output()[start:].split("grid state:")[1]
        found = {m.group(1): (tuple(float(v) for v in m.group(2).split(",")), m.group(3)) for m in pattern.finditer(text)}
        if found and (want is None or want(found)):
            return found
        if time.monotonic() > end:
            raise Failure("waited %d s for %s; the last: %s" % (WAIT, what, found))
        time.sleep(0.2)


def click(session, box):
    x, y, w, h = box
    session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
    time.sleep(0.1)
    session.xdotool("click", "1")
    time.sleep(0.2)


def retype(session, box, text):
    """Clicks into a text field, selects what it holds and types the text over it."""
    click(session, box)
    session.xdotool("key", "ctrl+a")
    session.xdotool("type", "--delay", "60", text)
    time.sleep(0.3)


def requests(run):
    path = os.path.join(run, "requests.log")
    return open(path, errors="replace").read().splitlines() if os.path.exists(path) else []


def wait_requests(run, fragment, count=1):
    """The requests.log lines holding the fragment, once there are `count` of them."""
    return wait_log(run, "requests.log", r"^.*%s.*$" % re.escape(fragment), "request(s) " + fragment, count)


def query(line, controller):
    """controller[name] -> value of a requests.log line."""
    url = line.split(" ")[1]
    pairs = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)
    prefix = controller + "["
    return {k[len(prefix):-1]: v[0] for k, v in pairs.items() if k.startswith(prefix)}


def keep(shot, name):
    if SHOTS:
        open(os.path.join(SHOTS, name + ".png"), "wb").write(shot.png())
    return shot


def body_on_screen(shot, box):
    """How much of a box on screen is not Meadow's sky (a window's body covers it)."""
    x, y, w, h = (int(v) for v in box)
    return sum(not near(shot.at(px, py), SKY, 12) for py in range(y, y + h, 4) for px in range(x, x + w, 4))


def check_settings(session, run, editor):
    editor.press("Settings", lambda s: True, "the settings window")
    found = parts(session, lambda p: "gravity" in p and "ok" in p, "the settings window's form")
    if found["name"][1] != "Copy_of_MOBRA" or found["gravity"][1] != "12":
        raise Failure("the settings show %s and gravity %s" % (found["name"][1], found["gravity"][1]))
    shot = keep(session.shot(), "settings")
    gx, gy, gw, gh = found["gravity"][0]
    ox, oy, ow, oh = found["ok"][0]
    if body_on_screen(shot, (gx - 100, gy - 50, 320, oy + oh - gy + 50)) < 500:
        raise Failure("no settings window on screen around its gravity field")
    print("settings: the window shows the game's name and gravity 12 above the Settings button")
    # "Advanced >" slides the columns 364 pixels left; "< Basic" brings them back.
    click(session, found["toggle"][0])
    parts(session, lambda p: abs(p["gravity"][0][0] - (gx - 364)) < 1, "the advanced column slid in")
    keep(session.shot(), "settings-advanced")
    click(session, found["toggle"][0])
    parts(session, lambda p: abs(p["gravity"][0][0] - gx) < 1, "the basic column back")
    print("settings: the column toggle slides to the advanced column and back")
    retype(session, found["gravity"][0], "48")
    parts(session, lambda p: p["gravity"][1] == "48", "gravity 48 in its field")
    if any("/game/update/" in line for line in requests(run)):
        raise Failure("a settings change went out before OK")
    click(session, found["ok"][0])
    update = wait_requests(run, "/game/update/%d" % GAME)
    fields = query(update[0], "game")
    want = {"gravityX": "0", "gravityY": "48", "width": "16", "height": "9", "gridSize": "32", "max_players": "1"}
    if any(fields.get(k) != v for k, v in want.items()):
        raise Failure("the settings update holds %s" % fields)
    editor.toolbar(lambda b: not b["Settings"]["selected"], "the settings window closed by the reply")
    time.sleep(1)
    if len(wait_requests(run, "/game/update/")) != 1:
        raise Failure("more than one settings update")
    print("settings: gravity 48 and OK send one game/update with gravityX 0, gravityY 48, width 16, height 9, "
          "gridSize 32, max_players 1; the reply closes the window")


def row_names(found):
    return [found[k][1] for k in sorted(k for k in found if re.fullmatch(r"row\d+_name", k))]


def check_levels(session, run, editor):
    editor.press("Game_Levels", lambda s: True, "the levels window")
    found = parts(session, lambda p: "row1_minus" in p, "the levels window's rows")
    if row_names(found) != ["Meadow", "Cavern"]:
        raise Failure("the levels read %s" % row_names(found))
    if body_on_screen(keep(session.shot(), "levels"), found["row0_name"][0]) < 10:
        raise Failure("no levels window on screen")
    click(session, found["row1_minus"][0])
    swap = wait_requests(run, "/level/swap_ords")
    ids = query(swap[0], "level")
    if ids != {"id1": str(CAVERN), "id2": str(MEADOW)}:
        raise Failure("the swap holds %s" % ids)
    found = parts(session, lambda p: row_names(p) == ["Cavern", "Meadow"], "Cavern first after the swap")
    print("levels: Meadow, Cavern; Cavern's - sends one swap_ords (id1 %d, id2 %d) and the rows read Cavern, Meadow"
          % (CAVERN, MEADOW))

    click(session, found["new"][0])
    made = wait_requests(run, "/level/new")
    if query(made[0], "level").get("ordinal") != "3":
        raise Failure("the new level holds %s" % query(made[0], "level"))
    found = parts(session, lambda p: row_names(p) == ["Cavern", "Meadow", "New_Level"], "the new level's row")
    keep(session.shot(), "levels-new")
    print("levels: New Level sends level/new with ordinal 3 and its row comes last")

    retype(session, found["row2_name"][0], "Lake")
    parts(session, lambda p: row_names(p)[-1:] == ["Lake"], "the rename in its field")
    if any("/level/update/" in line for line in requests(run)):
        raise Failure("a rename went out before OK")
    click(session, found["ok"][0])
    renamed = wait_requests(run, "/level/update/")
    time.sleep(1)
    renamed = wait_requests(run, "/level/update/")
    if len(renamed) != 1 or query(renamed[0], "level").get("name") != "Lake":
        raise Failure("the rename went out as %s" % renamed)
    editor.toolbar(lambda b: not b["Game_Levels"]["selected"], "the levels window closed")
    print("levels: the rename goes out once, on OK")


def run(session, run_dir):
    """Plays this part of the content windows' road on a launcher started on the sample game with its run folder
    at `run_dir`, from play mode on."""
    enter_editor(session)
    editor = Editor(session, run_dir)
    check_settings(session, run_dir, editor)
    check_levels(session, run_dir, editor)
    order = [line.split(" ")[1].split("?")[0] for line in requests(run_dir)
             if re.search(r"/(game/update|level/swap_ords|level/new|level/update)", line)]
    kinds = [re.search(r"/(game/update|level/swap_ords|level/new|level/update)", u).group(1) for u in order]
    if kinds != ["game/update", "level/swap_ords", "level/new", "level/update"]:
        raise Failure("the requests came in the order %s" % kinds)
    print("requests.log: the settings update, the swap, the new level and the rename, in that order")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder for the windows' screenshots")
    options = parser.parse_args()
    exe = options.exe
    global SHOTS
    SHOTS = options.shots
    args = lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"]
    code = smoke(exe, lambda session, work: run(session, os.path.join(work, "run")), args)
    if code == 0:
        print("OK: the settings and levels windows on screen, their requests at the server")
    return code


if __name__ == "__main__":
    sys.exit(main())
