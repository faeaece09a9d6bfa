#!/usr/bin/env python3
"""The editor launcher's exit roads: the program on a 1280 x 720 virtual screen (Xvfb), brought by real keys and
pointer (xdotool) into a state of the editor, then its window closed as a desktop's close button does (the window
manager's "delete window" message). Each road is a run of its own, and each must end with exit code 0, after the
launcher's request summary, with no word from the heap checks (glibc's, or AddressSanitizer's in the sanitizer
build):

- play: the game running, the editor never opened;
- grid: the editor, an entity hovered; its edit wheel open; its edit window open; a rubber band's selection; an
  entity held in a drag;
- behaviour: the behaviour window open; a rubber band over some blocks (the select button first); a block's
  settings pop-up open; live play under the window; a block held in a drag;
- sprite browser: the Player's sprite editor with its sprite browser open, a library sprite's frames just asked for.

  editor_exit.py --exe build/editor-launcher [--road NAME]... [--shots DIR]

--shots keeps the screen of each road just before its close, as exit-<road>.png.

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, ctypes, os, shutil, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, SKIPPED, Session
from editor_grid import LEDGE_3, check_play, open_editor
from behavior_editor import Behavior, open_window, point

WAIT = 30  # seconds: generous, for a busy machine
# What a heap check prints when it finds something.
HEAP_WORDS = ("corrupted", "double free", "free(): invalid", "malloc(): ", "AddressSanitizer", "runtime error:",
              "LeakSanitizer")


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(session):
    """Sends the program's window WM_DELETE_WINDOW, what a window manager sends when its close button is pressed
    (xdotool's windowclose would destroy the window under the program instead)."""
    ids = subprocess.run(["xdotool", "search", "--pid", str(session.program.pid)], env=session.env,
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise Failure("no window of the program to close")
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(session.env["DISPLAY"].encode())
    if not display:
        raise Failure("cannot open the virtual screen " + session.env["DISPLAY"])
    try:
        event = XEvent()
        message = event.xclient
        message.type = 33  # ClientMessage
        message.window = int(ids[-1])
        message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(ids[-1]), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


# --- the roads: each brings the program into its state ----------------------------------------------------------

def road_play(session):
    session.wait_for("[endTransition]", 60)
    check_play(session)


def road_hovered(session):
    editor = open_editor(session, None)
    editor.point((13, 4))
    editor.state(lambda s: s.get("selected") == "1", "the ledge block to be hovered")


def road_edit_wheel(session):
    editor = open_editor(session, None)
    editor.click((13, 4))
    editor.state(lambda s: s.get("menu") != "none", "the edit wheel to open")


def road_entity_window(session):
    editor = open_editor(session, None)
    editor.click((13, 4))
    editor.state(lambda s: s.get("menu") != "none", "the edit wheel to open")
    x, y = editor.centre((13, 4))
    start = len(session.output())
    session.xdotool("mousemove", str(x + 31), str(y - 31))  # the wheel's first wedge, up-right: edit
    time.sleep(0.2)
    session.xdotool("click", "1")
    editor.state(lambda s: s.get("window") == "open", "the entity window to open")


def road_grid_band(session):
    editor = open_editor(session, None)
    session.xdotool("key", "s")
    editor.state(lambda s: s.get("tool") == "Select", "the select tool")
    editor.stroke([(10, 3), (12, 4), (14, 5)], wait=False)
    editor.state(lambda s: int(s.get("selected", "0")) > 1, "the band to select the ledge's blocks")


def road_grid_drag(session):
    editor = open_editor(session, None)
    editor.point((13, 4))
    editor.state(lambda s: s.get("under") == str(LEDGE_3), "the ledge block under the pointer")
    session.xdotool("mousedown", "1")
    time.sleep(0.1)
    start = len(session.output())
    editor.glide([(13, 4), (13, 3), (13, 2)])
    session.wait_for("drag", WAIT, start)


def into_behavior(session):
    open_editor(session, None)
    b = Behavior(session)
    fields, blocks, links = open_window(b)
    return b, blocks


def road_behavior(session):
    into_behavior(session)


def band_corner(blocks):
    """A free point of the canvas up-left of the blocks shown, and the blocks' top-left corner."""
    shown = [point(b["at"]) for b in blocks.values() if 170 < point(b["at"])[0] < 1200 and 0 < point(b["at"])[1]]
    if not shown:
        raise Failure("no block on screen")
    x, y = min(p[0] for p in shown), min(p[1] for p in shown)
    return (max(180, x - 25), max(10, y - 25)), (x, y)


def road_behavior_band(session):
    b, blocks = into_behavior(session)
    b.click("select", "the select tool")
    (sx, sy), (x, y) = band_corner(blocks)
    time.sleep(0.2)
    b.session.xdotool("mousemove", str(round(sx)), str(round(sy)))
    time.sleep(0.2)
    start = len(session.output())
    b.session.xdotool("mousedown", "1")
    session.wait_for("select mode", WAIT, start)
    b.glide([(sx, sy), (x + 300, y + 200)])
    time.sleep(0.1)
    b.session.xdotool("mouseup", "1")
    # Blocks the band did not reach fade: the band's release has been taken.
    session.wait_for("SCALE: adjust from", WAIT, start)


def road_block_settings(session):
    b, blocks = into_behavior(session)
    velocity = next(v for v in blocks.values() if v.get("name") == "Velocity")
    x, y = point(velocity["at"])
    start = len(session.output())
    b.session.xdotool("mousemove", str(round(x + 60)), str(round(y + 20)))
    time.sleep(0.3)
    b.session.xdotool("click", "1")
    session.wait_for("OPEN PROPS", WAIT, start)


def road_live_play(session):
    b, _ = into_behavior(session)
    b.click("play", "live play")
    b.state(lambda f, bl, li: f.get("live") == "true", "live play to start")


def road_block_drag(session):
    b, blocks = into_behavior(session)
    velocity = next(v for v in blocks.values() if v.get("name") == "Velocity")
    x, y = point(velocity["at"])
    grab = (round(x + 60), round(y + 20))
    b.session.xdotool("mousemove", *map(str, grab))
    time.sleep(0.2)
    b.session.xdotool("mousedown", "1")
    time.sleep(0.1)
    b.glide([grab, (grab[0] + 100, grab[1] + 40)])
    b.state(lambda f, bl, li: bl.get(velocity["id"], velocity)["at"] != velocity["at"], "the block to follow")


def road_sprite_browser(session):
    import pickers_browse
    from editor_grid import Editor, enter_editor
    enter_editor(session)
    editor = Editor(session, None)
    pickers_browse.open_browser(editor)
    state = pickers_browse.browser(editor, lambda s: s["browser"] and s["thumbs"], "the browser's thumbnails")
    panel = tuple(float(v) for v in state["browser"]["box"].split(","))
    state = pickers_browse.to_menu(editor, panel, ["My_Sprites", "Blocks", "Characters"])
    pickers_browse.content_library.click(editor, state["categories"]["Characters"])
    state = pickers_browse.browser(editor, lambda s: "Walker" in s["entries"], "the Characters group open")
    pickers_browse.content_library.click(editor, state["entries"]["Walker"])


ROADS = [("play", road_play), ("hovered", road_hovered), ("edit-wheel", road_edit_wheel),
         ("entity-window", road_entity_window), ("grid-band", road_grid_band), ("grid-drag", road_grid_drag),
         ("behavior", road_behavior), ("behavior-band", road_behavior_band), ("block-settings", road_block_settings),
         ("live-play", road_live_play), ("block-drag", road_block_drag), ("sprite-browser", road_sprite_browser)]


def sanitized(exe):
    return b"__asan_init" in open(exe, "rb").read()


def run_road(exe, name, road, shots=None):
    with tempfile.TemporaryDirectory() as work:
        session = Session(exe, work, ["--run", os.path.join(work, "run"), "--seconds", "600"])
        try:
            with session:
                road(session)
                shot = session.settled("the screen to settle", lambda s: bytes(s.rgb[::997]), WAIT)
                if shots:
                    open(os.path.join(shots, "exit-%s.png" % name), "wb").write(shot.png())
                close_window(session)
                try:
                    code = session.program.wait(120)
                except subprocess.TimeoutExpired:
                    raise Failure("the program did not end within 120 s of its window's close")
                out = session.output()
                found = [w for w in HEAP_WORDS if w in out]
                if found or code != 0 or "requests:" not in out:
                    raise Failure("after the close: exit code %s%s%s" %
                                  (code, ", no request summary" if "requests:" not in out else "",
                                   ", the heap checks said " + ", ".join(repr(w) for w in found) if found else ""))
                print("%s: closed, exit code 0, the heap checks quiet" % name)
                return True
        except Failure as failure:
            print("road %s:" % name)
            session.report(failure)
            return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--road", action="append", choices=[n for n, _ in ROADS])
    parser.add_argument("--shots", help="a folder for the screen of each road just before its close")
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skipped: %s missing" % ", ".join(missing))
        return SKIPPED
    exe = os.path.abspath(args.exe)
    if not sanitized(exe):
        # glibc's own checks, so that a write through a freed block fails the run, not only sometimes (a system
        # without the debugging library ignores it with a warning).
        os.environ["LD_PRELOAD"] = "libc_malloc_debug.so.0"
        os.environ["GLIBC_TUNABLES"] = "glibc.malloc.check=3"
    chosen = [(name, road) for name, road in ROADS if not args.road or name in args.road]
    failed = [name for name, road in chosen if not run_road(exe, name, road, args.shots)]
    if failed:
        print("FAIL: the roads " + ", ".join(failed))
        return 1
    print("OK: every exit road closed the launcher cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
