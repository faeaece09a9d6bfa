#!/usr/bin/env python3
"""The sprite browser in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven with
the real pointer (xdotool) and read back from screenshots (xwd), the launcher's F12 lines and the local game
server's requests.log:

- Library, then the Player's class window, then its picture: the sprite editor; its Browse toggle (134 x 30 at the
  top of the right column, 8 pixels in: (width - 144, 20)) shows the browser at (width - 340, 20) with the open game's seventeen class
  pictures as thumbnails (the game layer's fourteen first), drawn on the screen; the server was asked "my_sprites" and, nobody being signed in, not
  "my_games";
- "< Menu" slides to the menu: "My Sprites", then the two groups of the library; a group opens and its entry
  "Crate" asks for its twelve frames, crate_0000 … crate_0011, which come back as thumbnails four a row;
- a thumbnail clicked: the sprite editor shows that frame as its picture (its box on the screen changes); its OK
  closes it and the browser with it, the class window's OK saves the class ("entity_class/update") and the
  library that comes back closes with its OK;
- a second run signs in on the home screen and loads the sample game from the author's games: the browser's menu
  has "My Other Games" second, with "Test Bed" and "Old Draft" (not the open game), and "Test Bed" shows its two
  class pictures ("asset_image/my_games", "sprites_for_game/5318810" and its pictures in requests.log).

  pickers_browse.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from editor_grid import WAIT, Editor, enter_editor
import content_entitywin, content_library, editor_shell

# The sample game's classes with a picture: the game layer's fourteen, then the background's and the interface's.
CLASSES = 17
FRAMES = ["/assets/sprites/blocks/crate/crate_%04d.png" % i for i in range(12)]


def browser(editor, want=None, what="the sprite browser"):
    """The sprite editor's and its browser's lines from F12: a dict with "editor" (its line's fields), "buttons"
    (label -> box), "browser" (its line's fields or None), "categories" and "entries" (label -> box) and "thumbs"
    (index -> box); asked again until `want` holds for it."""
    box = lambda v: tuple(float(n) for n in v.split(","))

    def parse(text):
        line = re.search(r"^sprite editor: (.*)$", text, re.M)
        if not line:
            return None
        text = text[line.start():]  # the editor's own buttons follow its line
        panel = re.search(r"^sprite browser: (.*)$", text, re.M)
        return {"editor": dict(re.findall(r"(\w+):(\S+)", line.group(1))),
                "buttons": {m.group(1): box(m.group(2)) for m in re.finditer(r"^pop-up button: label:(\S+) box:(\S+)", text, re.M)},
                "browser": dict(re.findall(r"(\w+):(\S+)", panel.group(1))) if panel else None,
                "categories": {m.group(1): box(m.group(2)) for m in re.finditer(r"^sprite browser category: title:(\S+) box:(\S+)", text, re.M)},
                "entries": {m.group(1): box(m.group(2)) for m in re.finditer(r"^sprite browser entry: label:(\S+) box:(\S+)", text, re.M)},
                "thumbs": {int(m.group(1)): box(m.group(2)) for m in re.finditer(r"^sprite browser thumb: index:(\d+) box:(\S+)", text, re.M)}}
    # The browser's menu and columns slide: its boxes are read once they stand still.
    return editor.asked(parse, want, what, still=True)


def settled(session, what):
    return session.settled(what, lambda s: bytes(s.rgb[::991]), WAIT)


def keep(shots, shot, name):
    if shots:
        open(os.path.join(shots, name + ".png"), "wb").write(shot.png())


def drawn(shot, box, backdrop):
    """The share of the box's pixels that differ from the same pixels of `backdrop`."""
    return content_entitywin.differs(backdrop, shot, box, step=2)


def open_browser(editor):
    """From the editor: Library, the Player, its class window's picture, the sprite editor's Browse. The sprite
    editor's screenshot before the browser and its picture's box."""
    session = editor.session
    library = editor.toolbar(lambda b: "Library" in b, "the Library button")["Library"]
    content_library.click(editor, library["box"])
    buttons, _ = content_library.popup(editor, lambda b, f: "Player" in b, "the library's Player")
    content_library.click(editor, buttons["Player"])
    _, buttons = content_entitywin.window(editor, lambda l, b: l and "edit_sprite" in b, "the Player's class window")
    content_entitywin.press(editor, buttons, "edit_sprite")
    state = browser(editor, lambda s: "Browse" in s["buttons"] and "OK" in s["buttons"], "the sprite editor")
    x, y, w, h = state["buttons"]["Browse"]
    if (round(x), round(y), round(w), round(h)) != (1280 - 144, 20, 134, 30):
        raise Failure("the Browse toggle is at %s, not (1136, 20) 134 x 30" % (state["buttons"]["Browse"],))
    before = settled(session, "the sprite editor to settle")
    canvas = tuple(float(v) for v in state["editor"]["canvas"].split(","))
    content_library.click(editor, state["buttons"]["Browse"])
    return before, canvas


def to_menu(editor, panel, titles):
    """"< Menu" (at (200, 12) of the columns, 12 pixels in from the panel's left with the thumbnails shown), until
    the menu shows these category titles; its state."""
    content_library.click(editor, (panel[0] + 12, panel[1] + 12, 168, 32))
    state = browser(editor, lambda s: s["browser"]["menu"] == "true" and set(titles) <= set(s["categories"]),
                    "the menu with its categories %s" % titles)
    shown = sorted(state["categories"], key=lambda t: state["categories"][t][1])
    if shown != titles:
        raise Failure("the menu reads %s, not %s" % (shown, titles))
    return state


def run(session, shots=None):
    """From the editor: the sprite browser's part of the road, ending with the class window closed."""
    editor = Editor(session, os.path.join(session.work, "run"))
    log_start = len(editor.log("requests.log"))
    before, canvas = open_browser(editor)
    keep(shots, before, "sprite-editor")
    state = browser(editor, lambda s: s["browser"] and len(s["thumbs"]) == CLASSES, "the browser's class pictures")
    panel = tuple(float(v) for v in state["browser"]["box"].split(","))
    # As high as the editor window, the stage: it runs on past the bottom by its 20 pixels from the top.
    if (round(panel[0]), round(panel[1]), round(panel[2]), round(panel[3])) != (1280 - 340, 20, 188, 720):
        raise Failure("the browser's box is %s, not (940, 20) 188 x 720" % (panel,))
    shot = settled(session, "the thumbnails to settle")
    keep(shots, shot, "browser-my-sprites")
    blank = [i for i, b in state["thumbs"].items() if drawn(shot, b, before) < 0.1]
    if blank:
        raise Failure("thumbnails %s of the class pictures show nothing on the screen" % blank)
    log = editor.log("requests.log")[log_start:]
    if "asset_image/my_sprites" not in log or "asset_image/my_games" in log:
        raise Failure("requests.log after Browse: my_sprites asked %s, my_games asked %s" %
                      ("asset_image/my_sprites" in log, "asset_image/my_games" in log))
    print("browser: at (940, 20), 188 x 720, the open game's %d class pictures drawn; \"my_sprites\" asked, "
          "\"my_games\" not (nobody signed in)" % CLASSES)

    state = to_menu(editor, panel, ["My_Sprites", "Blocks", "Characters"])
    content_library.click(editor, state["categories"]["Blocks"])
    state = browser(editor, lambda s: "Crate" in s["entries"], "the Blocks group open")
    keep(shots, settled(session, "the group to open"), "browser-menu")
    print("menu: My Sprites, Blocks, Characters; Blocks opens on Crate and Brick")
    content_library.click(editor, state["entries"]["Crate"])
    content_entitywin.requests(editor, r"crate_0011\.png", 1, log_start)
    state = browser(editor, lambda s: s["browser"]["menu"] == "false" and len(s["thumbs"]) == 12, "the crate's twelve frames")
    log = editor.log("requests.log")[log_start:]
    missing = [f for f in FRAMES if f not in log]
    if missing or "crate_0012" in log:
        raise Failure("requests.log lacks %s (or asks past 0011)" % missing)
    rows = sorted({round(b[1]) for b in state["thumbs"].values()})
    if len(rows) != 3 or [round(state["thumbs"][i][1]) for i in (0, 3, 4, 8)] != [rows[0], rows[0], rows[1], rows[2]]:
        raise Failure("the frames are not four a row in frame order: %s" % state["thumbs"])
    frames = settled(session, "the frames to settle")
    keep(shots, frames, "browser-frames")
    print("Crate: frames 0000 to 0011 asked, shown four a row in frame order")

    content_library.click(editor, state["thumbs"][8])
    after = browser(editor, what="the sprite editor after the pick")
    picked = settled(session, "the picked picture to settle")
    keep(shots, picked, "sprite-editor-picked")
    if drawn(picked, canvas, before) < 0.2:
        raise Failure("the sprite editor's picture at %s did not change after the pick" % (canvas,))
    print("pick: the ninth frame is the sprite editor's picture")
    start = len(editor.log("requests.log"))
    content_library.click(editor, after["buttons"]["OK"])
    _, buttons = content_entitywin.window(editor, lambda l, b: l and l["visible"] == "true" and "OK" in b,
                                          "the class window back")
    if browser_open(editor):
        raise Failure("the browser stays after the sprite editor's OK")
    content_entitywin.press(editor, buttons, "OK")
    content_entitywin.requests(editor, r"entity_class/update/3105", 1, start)
    buttons, _ = content_library.popup(editor, lambda b, f: "Player" in b and "OK" in b, "the library back")
    closed = settled(session, "the library to come back")
    keep(shots, closed, "library-back")
    content_library.click(editor, buttons["OK"])
    editor.state(lambda s: s["window"] == "none", "the library to close")
    print("the sprite editor's OK closes it and the browser; the class window's OK saves the class and brings the library "
          "back, whose OK closes it")


def run_signed_in(session, shots=None):
    """The home road's sign-in, the sample game loaded from the author's games, then the sprite browser: "My Other
    Games" second, listing "Test Bed" and "Old Draft" but not the open game; "Test Bed" shows its two pictures."""
    run = os.path.join(session.work, "run")
    editor_shell.sign_in(session, run)
    session.xdotool("mousemove", "615", "360", "click", "1")
    editor_shell.wait_log(run, "requests.log", r"^GET \S*/game/play_games\?game\[mine\]=true&game\[page\]=0\S* 200$",
                          "the author's games")
    editor_shell.settle(session, "the author's games")
    start = len(session.output())
    session.xdotool("mousemove", str(editor_shell.FIRST + editor_shell.THUMB // 2), "360", "click", "1")
    session.wait_for("load game (builder)", WAIT, start)
    session.wait_for("PLAY MODE", 60, start)
    session.wait_for("[endTransition]", 60, start)
    # Escape switches to the editor once the level takes keys: asked again until it has.
    end = time.monotonic() + WAIT
    while "=== BUILD MODE ===" not in session.output()[start:]:
        if time.monotonic() > end:
            raise Failure("Escape did not switch the loaded game to the editor")
        session.xdotool("key", "Escape")
        time.sleep(1)
    editor = Editor(session, run)
    log_start = len(editor.log("requests.log"))
    open_browser(editor)
    state = browser(editor, lambda s: s["browser"] and len(s["thumbs"]) == CLASSES, "the browser's class pictures")
    panel = tuple(float(v) for v in state["browser"]["box"].split(","))
    state = to_menu(editor, panel, ["My_Sprites", "My_Other_Games", "Blocks", "Characters"])
    content_library.click(editor, state["categories"]["My_Other_Games"])
    state = browser(editor, lambda s: "Test_Bed" in s["entries"], "the author's other games")
    games = sorted(state["entries"], key=lambda t: state["entries"][t][1])
    if games != ["Test_Bed", "Old_Draft"]:
        raise Failure("\"My Other Games\" lists %s" % games)
    keep(shots, settled(session, "the games to open"), "browser-other-games")
    content_library.click(editor, state["entries"]["Test_Bed"])
    state = browser(editor, lambda s: s["browser"]["menu"] == "false" and len(s["thumbs"]) == 2, "Test Bed's two pictures")
    log = editor.log("requests.log")[log_start:]
    for part in ("asset_image/my_games", "asset_image/sprites_for_game/%d" % editor_shell.TEST_BED,
                 "game_%d/img_asset_1.png" % editor_shell.TEST_BED, "game_%d/img_asset_2.png" % editor_shell.TEST_BED):
        if part not in log:
            raise Failure("requests.log lacks %s" % part)
    shot = settled(session, "Test Bed's pictures")
    keep(shots, shot, "browser-test-bed")
    print("signed in: \"My Other Games\" second with Test Bed and Old Draft (not the open game); Test Bed's two "
          "pictures asked and shown")


def browser_open(editor):
    """Whether F12 still prints the sprite browser's line."""
    return editor.asked(lambda text: ["sprite browser:" in text])[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    args = parser.parse_args()

    def check(session, work):
        enter_editor(session)
        run(session, args.shots)

    code = smoke(args.exe, check, lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        code = smoke(args.exe, lambda session, work: run_signed_in(session, args.shots),
                     lambda work: ["--home", "--run", os.path.join(work, "run"), "--seconds", "600"])
    if code == 0:
        print("OK: the sprite browser from the sprite editor, a library frame picked")
    return code


if __name__ == "__main__":
    sys.exit(main())
