#!/usr/bin/env python3
"""The sound picker in the editor launcher on the sample game, on a 1280 x 720 virtual screen (Xvfb), driven with
the real pointer (xdotool) and read back from screenshots (xwd), the launcher's F12 lines and the run folder's
requests.log:

- Escape opens the editor; Library, Player and Behaviors open the Player's graph, a click on the chime's Sound
  block opens its settings, and their "Choose Sound" opens the picker once the user's uploads are in
  ("asset_sound/list_uploads"): "effects", "music", "uploaded" and "upload" on one page, each drawn, the stage
  behind the window dimmed;
- "effects" opens its column of numbered sounds; a click on one previews it (its sound fetched and answered) and
  reports it; "BACK" goes back up; "music" holds a folder of its own, whose sounds are named by their files;
- "uploaded" lists the two uploads by their own names, the long one cut at 32 characters; the bin of "boing.mp3"
  asks, and "Delete" sends "asset_sound/delete" with obj "boing.mp3" and takes the row off the screen;
- "OK" closes the picker and the dimming with it; the panel's OK closes the settings (the behaviour window stays).

  pickers_sound.py --exe build/editor-launcher [--shots DIR]

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared modules sit in the source tree
from screen import Failure, near, smoke
from editor_grid import WAIT, Editor, enter_editor
from behavior_editor import Behavior, check_screen, open_window
from settings_number import close_block
import trigger_sound

UPLOADS = ["48213u/boing.mp3", "48213u/a_rather_long_name_of_an_uploaded_fx.mp3"]
CUT = "a_rather_long_name_of_an_uploade"  # the long upload's first 32 characters


def picker(editor, want=None, what="the sound picker"):
    """The picker's line, its picture buttons (name -> dict of label, box, enabled, in order) and its controls
    (label -> box, enabled) from F12's lines, asked again until `want(line, buttons, controls)` holds."""
    line = re.compile(r"sound picker: (.*)")
    button = re.compile(r"sound picker button: name:(\S+) label:(\S+) box:(\S+) enabled:(\w+)")
    control = re.compile(r"sound picker control: label:(\S+) box:(\S+) enabled:(\w+)")
    box = lambda v: tuple(float(n) for n in v.split(","))

    def parse(text):
        found = line.search(text)
        if not found:
            return None
        state = dict(re.findall(r"(\w+):(\S+)", found.group(1)))
        buttons = {}
        for m in button.finditer(text):
            key = m.group(1) + ("#bin" if m.group(2) == "-" else "")
            buttons[key] = {"label": m.group(2), "box": box(m.group(3)), "enabled": m.group(4) == "true"}
        controls = {m.group(1): {"box": box(m.group(2)), "enabled": m.group(3) == "true"}
                    for m in control.finditer(text)}
        return state, buttons, controls

    # The picker's pages slide in: its boxes are read once they stand still.
    return editor.asked(parse, lambda found: want is None or want(*found), what, still=True)


def click(editor, box):
    x, y, w, h = box
    editor.session.xdotool("mousemove", str(round(x + w / 2)), str(round(y + h / 2)))
    time.sleep(0.1)
    editor.session.xdotool("click", "1")


def changed_share(before, after, box):
    x, y, w, h = (int(round(v)) for v in box)
    points = [(px, py) for py in range(y + 2, y + h - 2, 2) for px in range(x + 2, x + w - 2, 2)]
    return sum(not near(before.at(*p), after.at(*p), 16) for p in points) / max(1, len(points))


def ink(shot, box):
    """The share of the box's pixels that are light (a label's text on the picker's face)."""
    x, y, w, h = (int(round(v)) for v in box)
    pixels = [shot.at(px, py) for py in range(y + 1, y + h - 1) for px in range(x + 1, x + w - 1)]
    return sum(sum(p) > 600 for p in pixels) / max(1, len(pixels))


def brightness(shot, x, y):
    return sum(shot.at(x, y))


def settled(session, what):
    return session.settled(what, lambda s: bytes(s.rgb[::991]), WAIT)


def requests(editor, pattern, what, count=1):
    """The lines of requests.log matching `pattern`, waited for until there are `count` of them."""
    end = time.monotonic() + WAIT
    while True:
        lines = [l for l in editor.log("requests.log").splitlines() if re.search(pattern, l)]
        if len(lines) >= count:
            return lines
        if time.monotonic() > end:
            raise Failure("requests.log holds %d of %s within %g s" % (len(lines), what, WAIT))
        time.sleep(0.1)


def run(session, run_dir, shots=None):
    """From the editor: the sound picker's part of the road, reached through the Sound block's settings on the
    behaviour window (opened when none is), ending with the picker and the settings closed (its screenshots kept
    in the folder `shots` when given)."""
    editor = Editor(session, run_dir)
    keep = lambda shot, name: shots and open(os.path.join(shots, name), "wb").write(shot.png())
    behavior = Behavior(session)
    fields, blocks, links = behavior.state()
    if fields.get("behavior") != "open":
        fields, blocks, links = open_window(behavior)
    backdrop = check_screen(behavior, fields, blocks, links)[0]
    _, rows, panel_buttons = trigger_sound.open_sound_panel(behavior, backdrop)
    before = settled(session, "the editor to settle")
    trigger_sound.choose_sound(behavior, rows)
    top = lambda s, b, c: s.get("shown") == "true" and list(b) == ["effects", "music", "uploaded", "upload"]
    state, buttons, controls = picker(editor, top, "the picker's top level")
    requests(editor, r"GET \S*/asset_sound/list_uploads\S* 200", "the uploads' list")
    if state.get("page") != "0/1" or not all(b["enabled"] for b in buttons.values()):
        raise Failure("the top level is %s with %s" % (state, buttons))
    shot = settled(session, "the picker to settle")
    keep(shot, "sound-picker.png")
    for name, b in buttons.items():
        if changed_share(before, shot, b["box"]) < 0.3:
            raise Failure("the %s button at %s is not drawn" % (name, b["box"]))
    corner = (4, 4)
    if not brightness(shot, *corner) < 0.5 * brightness(before, *corner) + 8:
        raise Failure("the stage behind the picker is not dimmed: %s before, %s after" %
                      (before.at(*corner), shot.at(*corner)))
    print("top level: effects, music, uploaded and upload on one page, drawn over the dimmed stage")

    click(editor, buttons["effects"]["box"])
    state, buttons, controls = picker(editor, lambda s, b, c: s.get("folder") == "effects" and len(b) == 4,
                                      "the effects column")
    labels = [b["label"] for b in buttons.values()]
    if labels != ["effects_sound_effect_%d" % n for n in (1, 2, 3, 4)] or not controls["BACK"]["enabled"]:
        raise Failure("the effects column shows %s, BACK %s" % (labels, controls["BACK"]))
    column = settled(session, "the effects column to settle")
    keep(column, "sound-picker-effects.png")
    first_name, first = next(iter(buttons.items()))
    if changed_share(shot, column, first["box"]) < 0.2:
        raise Failure("the first sound's row at %s did not change on screen" % (first["box"],))
    start = len(session.output())
    click(editor, first["box"])
    session.wait_for("Got sound selected event - name:effects sound effect 1 display: 'effects sound effect 1' url:%s"
                     % first_name, WAIT, start)
    requests(editor, r"GET /audio/%s 200" % re.escape(first_name), "the preview's sound")
    picker(editor, lambda s, b, c: s.get("selected") == "effects_sound_effect_1", "the chosen sound's label")
    print("effects: four numbered sounds; %s previewed (its sound answered) and reported" % first_name)

    click(editor, controls["BACK"]["box"])
    state, buttons, controls = picker(editor, top, "the top level again")
    click(editor, buttons["music"]["box"])
    state, buttons, controls = picker(editor, lambda s, b, c: s.get("folder") == "music", "the music folder")
    if list(buttons) != ["ambient", "music/meadow_theme.mp3"]:
        raise Failure("music holds %s" % list(buttons))
    click(editor, buttons["ambient"]["box"])
    state, buttons, controls = picker(editor, lambda s, b, c: s.get("folder") == "ambient", "the ambient folder")
    if [b["label"] for b in buttons.values()] != ["cavern_drips", "wind"]:
        raise Failure("ambient shows %s" % [b["label"] for b in buttons.values()])
    for _ in range(2):
        click(editor, controls["BACK"]["box"])
        state, buttons, controls = picker(editor, lambda s, b, c: s.get("folder") != "ambient", "a level up")
    state, buttons, controls = picker(editor, top, "the top level after two BACKs")
    print("music: a folder and a sound; its folder ambient names its sounds by their files")

    click(editor, buttons["uploaded"]["box"])
    rows = lambda s, b, c: s.get("folder") == "uploaded" and len(b) == 4
    state, buttons, controls = picker(editor, rows, "the uploads")
    labels = {name: b["label"] for name, b in buttons.items() if not name.endswith("#bin")}
    if labels != {UPLOADS[1]: CUT, UPLOADS[0]: "boing.mp3"}:
        raise Failure("the uploads show as %s" % labels)
    listed = settled(session, "the uploads to settle")
    keep(listed, "sound-picker-uploads.png")
    boing = buttons[UPLOADS[0]]["box"]
    click(editor, buttons[UPLOADS[0] + "#bin"]["box"])
    confirm = re.compile(r"pop-up button: label:Delete box:(\S+)")
    # The question pops up with a tween: its button is read once it stands still.
    found = editor.asked(lambda text: (m := confirm.search(text)) and m.group(1), what="the delete question",
                         still=True)
    click(editor, tuple(float(v) for v in found.split(",")))
    line = requests(editor, r"GET \S*/asset_sound/delete\S* 200", "the delete")[0]
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(line.split()[1]).query)
    if query.get("asset_sound[obj]") != ["boing.mp3"]:
        raise Failure("the delete sent %s" % query)
    state, buttons, controls = picker(editor, lambda s, b, c: len(b) == 2, "the row taken away")
    gone = settled(session, "the row to go")
    keep(gone, "sound-picker-deleted.png")
    if not ink(listed, boing) > 0.01 or not ink(gone, boing) < 0.002:
        raise Failure("the deleted row at %s still shows: %.3f of it light, %.3f before" %
                      (boing, ink(gone, boing), ink(listed, boing)))
    print("uploaded: boing.mp3 and %s; boing.mp3 deleted (obj boing.mp3) and off the screen" % CUT)

    click(editor, controls["OK"]["box"])
    editor.asked(lambda text: "sound picker:" not in text, what="the picker to close after OK")
    closed = settled(session, "the picker to close")
    if not near(closed.at(*corner), before.at(*corner), 16):
        raise Failure("the stage stays dimmed after OK: %s, %s before" % (closed.at(*corner), before.at(*corner)))
    print("closed: OK takes the picker and the dimming away")
    close_block(behavior, panel_buttons, "the sound picked")
    print("closed: the panel's OK closes the Sound block's settings")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shots", help="a folder to keep the screenshots in")
    options = parser.parse_args()
    args = lambda work: ["--run", os.path.join(work, "run"), "--seconds", "600"]

    def check(session, work):
        enter_editor(session)
        run(session, os.path.join(work, "run"), options.shots)

    code = smoke(options.exe, check, args)
    if code == 0:
        print("OK: the sound picker on screen")
    return code


if __name__ == "__main__":
    sys.exit(main())
