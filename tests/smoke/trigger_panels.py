#!/usr/bin/env python3
"""Trigger and property block panels in the editor launcher on the sample game, on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool), read back from screenshots (xwd), the launcher's F12 lines
and the local game server's logs:

- Escape opens the editor; Library, Player and the class window's Behaviors open the behaviour window on the
  Player's graph;
- then each module of MODULES in order on the open window: the Right-arrow Keyboard given the key D by a capture,
  the Shader made "blur" and undone, the chime's Sound chosen in the "Sounds" window, the Camera's scroll area
  drawn over the level and made a cell taller, the door's Collision given the class Exit (see their own notes);
- last the window's OK: the server's saves.log holds the graph with the modules' edits ("keyCode":68 on the
  Keyboard, the Camera's bottom bound, "targetClassId":3113 on the door's Collision, the sound's name, the Shader's
  "invert").

  trigger_panels.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import os, re, sys

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from settings_panels import play
import trigger_camera, trigger_collision, trigger_keyboard, trigger_shader, trigger_sound


def camera(road):
    """The Camera's bottom bound one cell down, which the save must hold."""
    camera_id, rows = trigger_camera.run(road)
    road.saved_blocks.append((camera_id, "bottom", rows - 1))


def sound(road):
    """The chime's sound chosen, whose name the save must hold."""
    label = trigger_sound.run(road)
    SAVED.append(('"soundName":"%s"' % label, re.escape('"soundName":"%s"' % label)))


# The panels' modules, in the order they run on the one open window, each called with the road.
MODULES = [
    ("trigger_keyboard", trigger_keyboard.run),
    ("trigger_shader", trigger_shader.run),
    ("trigger_sound", sound),
    ("trigger_camera", camera),
    ("trigger_collision", trigger_collision.run),
]
# What the save at the end must hold: each module's edits, as the saved graph writes them (the text, its pattern).
# The Shader's blur was undone: it is "invert" again.
SAVED = [('"keyCode":68', r'"keyCode":68\b'), ('"targetClassId":3113', r'"targetClassId":3113\b'),
         ('"type":"invert"', r'"type":"invert"')]


def main():
    return play(MODULES, SAVED, "OK: the trigger panels on the screen, edited with the pointer and keys, saved")


if __name__ == "__main__":
    sys.exit(main())
