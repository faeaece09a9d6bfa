#!/usr/bin/env python3
"""The library window in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven
with the real pointer and keys (xdotool) and read back from screenshots (xwd) and the launcher's F12 lines:

- Escape opens the editor; the toolbar's Library opens the library above it with Library active: the game
  layer's fourteen classes sorted by name (Ball first, Spark last), each button drawn on the screen, and the
  "Search" field;
- a click in the field empties it; "cr*" typed leaves BigCrate, Crate and Critter (the fourth cell is drawn
  empty now); three Backspaces bring every class back;
- Player opens its class window with the library hidden (its cells gone from the screen); the class window's Behaviors button, when it has one,
  opens the Player's graph, whose OK closes it again; the class window's OK brings the library back with Library
  still active; the library's OK closes it with no button active.

  content_library.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
from screen import Failure, near, smoke
from editor_grid import SKY, WAIT, Editor, enter_editor

CLASSES = ["Ball", "BigCrate", "Cave_Player", "Coin", "Crate", "Critter", "Door", "Exit", "Fountain", "Ground",
           "Hero", "Player", "Rock", "Spark"]


def popup(editor, want=None, what="the open pop-up"):
    """The open pop-up's buttons (label -> box, in order) and fields (text -> box) from F12's lines, asked again
    until `want(buttons, fields)` holds."""
    button = re.compile(r"pop-up button: label:(\S*) box:(\S+) enabled:(\w+)")
    field = re.compile(r"pop-up field: text:(\S*) box:(\S+)")
    box = lambda v: tuple(float(n) for n in v.split(","))
    # The toolbar's own line is always there, so what is parsed is never empty.
    parse = lambda text: ({m.group(1): box(m.group(2)) for m in button.finditer(text)},
                          {m.group(1): box(m.group(2)) for m in field.finditer(text)}, "toolbar:" in text)
    # Pop-ups open with a tween: their boxes are read once they stand still.
    buttons, fields, _ = editor.asked(parse, lambda found: want is None or want(found[0], found[1]), what,
                                      still=True)
    return buttons, fields


def classes_shown(buttons):
    return [label for label in buttons if label not in ("<_Prev", "Next_>", "OK")]


def click(editor, box):
    x, y, w, h = box
    editor.session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
    time.sleep(0.1)
    editor.session.xdotool("click", "1")


def sky_share(shot, box):
    """The share of the box's pixels that show the sky."""
    x, y, w, h = (int(round(v)) for v in box)
    pixels = [shot.at(px, py) for py in range(y + 2, y + h - 2, 2) for px in range(x + 2, x + w - 2, 2)]
    return sum(near(p, SKY, 12) for p in pixels) / max(1, len(pixels))


def changed_share(before, after, box):
    x, y, w, h = (int(round(v)) for v in box)
    points = [(px, py) for py in range(y + 2, y + h - 2, 2) for px in range(x + 2, x + w - 2, 2)]
    return sum(not near(before.at(*p), after.at(*p), 16) for p in points) / max(1, len(points))


def library_active(editor):
    return editor.toolbar(lambda b: "Library" in b)["Library"]["selected"]


def run(session, shots=None):
    """From the editor: the library's part of the road, ending with the library closed (its screenshots kept in
    the folder `shots` when given)."""
    editor = Editor(session, None)
    library = editor.toolbar(lambda b: "Library" in b, "the Library button")["Library"]
    click(editor, library["box"])
    buttons, fields = popup(editor, lambda b, f: "Search" in f and len(classes_shown(b)) == 14,
                            "the library's fourteen classes and its search field")
    if classes_shown(buttons) != CLASSES:
        raise Failure("the library lists %s" % classes_shown(buttons))
    if not library_active(editor):
        raise Failure("Library is not the active button with its window open")
    shot = session.settled("the library to settle", lambda s: bytes(s.rgb[::991]), WAIT)
    for label in classes_shown(buttons):
        if sky_share(shot, buttons[label]) > 0.2:
            raise Failure("the %s button at %s shows the sky" % (label, buttons[label]))
    if shots:
        open(os.path.join(shots, "library.png"), "wb").write(shot.png())
    print("library: %d classes, %s first, %s last, each drawn; the field reads \"Search\"" %
          (len(CLASSES), CLASSES[0], CLASSES[-1]))
    fourth = buttons[CLASSES[3]]

    click(editor, fields["Search"])
    popup(editor, lambda b, f: "" in f, "the field emptied by the click")
    session.xdotool("type", "--delay", "60", "cr*")
    buttons, _ = popup(editor, lambda b, f: len(classes_shown(b)) == 3, "the search for cr*")
    if classes_shown(buttons) != ["BigCrate", "Crate", "Critter"]:
        raise Failure("\"cr*\" leaves %s" % classes_shown(buttons))
    searched = session.settled("the search to settle", lambda s: bytes(s.rgb[::991]), WAIT)
    if changed_share(shot, searched, fourth) < 0.3:
        raise Failure("the fourth cell at %s still shows a button after the search" % (fourth,))
    if shots:
        open(os.path.join(shots, "library-search.png"), "wb").write(searched.png())
    print("search: \"cr*\" leaves BigCrate, Crate, Critter; the fourth cell is empty on screen")
    for _ in range(3):
        session.xdotool("key", "BackSpace")
    buttons, _ = popup(editor, lambda b, f: len(classes_shown(b)) == 14, "every class back")

    click(editor, buttons["Player"])
    buttons, _ = popup(editor, lambda b, f: "Player" not in b and "OK" in b, "Player's class window")
    if not library_active(editor):
        raise Failure("Library is not active with the class window open from it")
    hidden = session.settled("the class window to settle", lambda s: bytes(s.rgb[::991]), WAIT)
    if changed_share(shot, hidden, fourth) < 0.3:
        raise Failure("the library's fourth cell at %s still shows with the class window open" % (fourth,))
    if shots:
        open(os.path.join(shots, "library-class.png"), "wb").write(hidden.png())
    if "Behaviors" in buttons:
        start = len(session.output())
        click(editor, buttons["Behaviors"])
        session.wait_for("New behavior window created c:Player", WAIT, start)
        print("class window: Behaviors opens the Player's graph")
        ok = editor.button("OK")
        click(editor, ok)
        buttons, _ = popup(editor, lambda b, f: "OK" in b and "Player" not in b, "the class window again")
    else:
        print("class window: no Behaviors button yet, so straight to its OK")
    click(editor, buttons["OK"])
    buttons, _ = popup(editor, lambda b, f: len(classes_shown(b)) == 14, "the library back")
    if not library_active(editor):
        raise Failure("the library came back without Library active")
    print("return: the class window's OK brings the library back, Library still active")

    click(editor, buttons["OK"])
    editor.toolbar(lambda b: not b["Library"]["selected"], "Library released")
    popup(editor, lambda b, f: not b and not f, "no pop-up open")
    print("closed: the library's OK leaves no pop-up and no active button")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options = parser.parse_args()
    exe = options.exe
    args = lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"]

    def check(session, work):
        enter_editor(session)
        run(session, options.shots)

    code = smoke(exe, check, args)
    if code == 0:
        print("OK: the library on screen")
    return code


if __name__ == "__main__":
    sys.exit(main())
