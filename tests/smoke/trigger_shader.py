#!/usr/bin/env python3
"""The Shader block of the Player's graph ("invert") on the screen, a module of trigger_panels.py:

- a click on the block opens its settings: F12 lists the effect list on "invert", the six coverage buttons and
  no number row;
- the list opened with the pointer and "blur" taken from it (its type-ahead, then Return): F12's settings row
  shows the one row "Focus:" 128-512 by 32, and the screenshot shows it on the panel's face;
- the panel's OK, then Ctrl+Z in the behaviour window: the block, opened again, is on "invert".

  trigger_shader.py --exe build/editor-launcher [--shots DIR]   (alone: opens the window, runs this module)

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, sys, time

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import Failure, smoke
from behavior_editor import (Behavior, WAIT, box_of, bring_up, by_name, check_screen, enter_build_mode, open_window,
                             press, rows_on_screen)
from settings_number import close_block, open_block, panel, row


def shader_block(b, backdrop):
    _, blocks, _ = b.state()
    found = by_name(blocks, "Shader")
    if not found:
        raise Failure("the Player's graph has no Shader block")
    return bring_up(b, backdrop, found[0])


def type_of(rows):
    return row(rows, "shaders")["value"]


def run(road):
    """`road`: the trigger panels' road (its Behavior driver `b`, the window's backdrop colour, `shots`)."""
    b = road.b
    shader = shader_block(b, road.backdrop)
    _, rows, buttons = open_block(b, shader, ("shaders", "affectWorld", "settings"))
    if type_of(rows) != "invert":
        raise Failure("the Shader block opens on %s, not invert" % type_of(rows))
    if row(rows, "settings")["value"] not in ("-", ""):
        raise Failure("invert shows number rows: %s" % row(rows, "settings")["value"])

    x, y, w, h = box_of(row(rows, "shaders")["box"])
    press(b, (round(x + w / 2), round(y + h / 2)), "the effect list")
    time.sleep(0.4)
    b.session.xdotool("type", "bl")
    b.session.xdotool("key", "Return")
    _, rows, buttons = panel(b, lambda f, rs, bt: type_of(rs) == "blur" and "Focus:" in row(rs, "settings")["value"],
                             "blur with its Focus: row")
    # The host lays its window out again around the taller panel: the rows' boxes once they hold still.
    while True:
        time.sleep(0.3)
        again = panel(b)
        if again[2].get("OK") == buttons.get("OK"):
            break
        _, rows, buttons = again
    settings = row(rows, "settings")
    if "Focus:256" not in settings["value"] or "128..512" not in settings["value"] or "by_32" not in settings["value"]:
        raise Failure("blur's row reads %s, not Focus: 256 over 128..512 by 32" % settings["value"])
    shot = rows_on_screen(b, row(rows, "shaders"), [settings])
    if road.shots:
        open(os.path.join(road.shots, "shader-blur.png"), "wb").write(shot.png())
    print("shader: blur chosen, the panel shows %s" % settings["value"])

    close_block(b, buttons, "blur")
    b.session.xdotool("key", "ctrl+z")
    end = time.monotonic() + WAIT
    while True:
        _, rows, buttons = open_block(b, shader, ("shaders",))
        if type_of(rows) == "invert":
            break
        close_block(b, buttons, "a look")
        if time.monotonic() > end:
            raise Failure("after Ctrl+Z the Shader block is still %s" % type_of(rows))
    close_block(b, buttons, "invert again")
    print("shader: Ctrl+Z in the behaviour window made the block invert again")



def main():
    from settings_panels import play
    return play([(os.path.splitext(os.path.basename(__file__))[0], run)], [], "OK: the Shader panel on the screen, blur chosen and undone")


if __name__ == "__main__":
    sys.exit(main())
