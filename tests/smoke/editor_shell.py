#!/usr/bin/env python3
"""The editor's home road in the editor launcher started without a game (--home), on a 1280 x 720 virtual screen
(Xvfb), driven with the real pointer and keys (xdotool) and read back from screenshots (xwd); every request is
read from the run folder's logs of the local game server:

- the token check "users/get_id" (answered 0) brings up the sign-in form at twice its size, centred on the row;
- an e-mail and a password typed in and Log In: one POST of "users/sign_in.json" with user[email] and
  user[password], neither the password nor the session token in any log; the row New Game, My Games, Play Games
  fades in;
- Play Games: "game/play_games" with page 0, 9 and 18; a throw to the left glides on, slowing, and a run of throws
  stops at the strip's right end, one to the right at its left end; the sample game's thumbnail loads it;
- a second run, My Games: "play_games" with mine "true"; the second game's delete button and the bar's Delete send
  "game/delete" of that game, which the server fails (--fail-once): the connection alert comes up, and the third
  game slides into its place;
- a third run, New Game: "game/new", and the empty game it makes loads; in the editor the tutorial's welcome
  dialog comes up in the middle, its OK rings the toolbar's Settings, and Settings opens the settings window, into
  which the tutorial points next.

  editor_shell.py --exe build/editor-launcher

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, os, re, sys, time, urllib.parse

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, near, smoke

WAIT = 30                       # seconds: generous, for a busy machine
EMAIL, PASSWORD = "sample@example.com", "hunter2-not-logged"
TOKEN = "sample-session-7f3a"   # the session the local server gives (tests/support/EditorRun.hpp)
SAMPLE, TEST_BED, OLD_DRAFT = 5318807, 5318810, 5318811
FIELD = (67, 76, 94)            # the face of an input field and of a push button
PLUG_EDGE = (90, 96, 108)       # the rim of the picture of a game without a screenshot
FACE = (60, 66, 78)             # that picture's face inside its rim
ORANGE = (220, 140, 40)         # the New Game icon
SKY = (0x87, 0xCE, 0xEB)        # the sample game's first level
ALERT = (0x20, 0x20, 0x20)      # the connection alert's face
POINTER = (0xE8, 0xA5, 0x00)    # the tutorial's rings, lines and hints
# At 1280 x 720 a games page has padding 144 and thumbnails 432 wide; the strip rests at x -60.
PADDING, THUMB, MARGIN = 144, 432, 60
FIRST = PADDING - MARGIN        # the first thumbnail's left edge at rest: 84
STEP = PADDING + THUMB


def log(run, name):
    path = os.path.join(run, name)
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def wait_log(run, name, pattern, what, count=1):
    """Waits until the run folder's log holds `count` matches of the pattern; the matches."""
    end = time.monotonic() + WAIT
    while True:
        found = re.findall(pattern, log(run, name), re.M)
        if len(found) >= count:
            return found
        if time.monotonic() > end:
            raise Failure("waited %d s for %s in %s" % (WAIT, what, name))
        time.sleep(0.1)


def field_width(shot, y):
    """How many pixels of the field's face the row at y crosses."""
    return sum(near(shot.at(x, y), FIELD, 10) for x in range(0, 1280, 2)) * 2


def form_rows(shot):
    """The sign-in form's parts from the top: (first row, last row, width) of each run of rows that cross a
    field's or a button's face, runs apart by less than 8 rows (a caption's strokes) taken as one."""
    runs = []
    for y in range(0, 720, 2):
        w = field_width(shot, y)
        if w < 150:
            continue
        if runs and y - runs[-1][1] < 8:
            runs[-1] = (runs[-1][0], y, max(runs[-1][2], w))
        else:
            runs.append((y, y, w))
    return runs


def form_shown(shot):
    runs = form_rows(shot)
    return len(runs) >= 3 and all(r[1] - r[0] >= 30 for r in runs[:3])


def edges(shot, y=150):
    """The left edges of the thumbnails shown on the row at y."""
    xs = [x for x in range(1280) if near(shot.at(x, y), PLUG_EDGE, 12)]
    return xs[:1] + [b for a, b in zip(xs, xs[1:]) if b - a > 3]


def left_rims(shot, y=150):
    """The left edges of the thumbnails on the row at y: a rim with the picture's face on its right."""
    return [x for x in edges(shot, y) if x + 8 < 1280 and near(shot.at(x + 8, y), FACE, 12)]


def throw(session, x0, x1):
    """A quick drag from x0 to x1 across the strip and a release."""
    # One xdotool for the whole gesture: the moves come a frame apart and the release right after the last.
    steps = []
    for i in range(1, 11):
        steps += ["mousemove", str(round(x0 + (x1 - x0) * i / 10)), "650", "sleep", "0.02"]
    session.xdotool("mousemove", str(x0), "650", "mousedown", "1", "sleep", "0.05", *steps[:-2], "mouseup", "1")


def settle(session, what):
    """The thumbnails' edges once two screenshots 0.3 s apart agree."""
    end, last = time.monotonic() + WAIT, None
    while True:
        now = edges(session.shot())
        if now == last and now:
            return now
        if time.monotonic() > end:
            raise Failure("waited %d s for %s; the edges: %s" % (WAIT, what, now))
        last = now
        time.sleep(0.3)


def throw_to_end(session, x0, x1, at_end, what):
    """Throws from x0 to x1 until the strip rests where `at_end` of its edges holds (at most 20 throws); then the
    edges once settled."""
    for _ in range(20):
        throw(session, x0, x1)
        time.sleep(0.4)
        now = edges(session.shot())
        if now and at_end(now):
            time.sleep(0.3)
            if edges(session.shot()) == now:
                break
    return settle(session, what)


def retype(session, x, y, old, text):
    """A click at the end of the field's text, the old text taken away and the new typed."""
    session.xdotool("mousemove", str(x), str(y), "click", "1")
    time.sleep(0.2)
    session.xdotool("key", "--delay", "30", "End", *["BackSpace"] * (len(old) + 2))
    session.xdotool("type", "--delay", "30", text)


def sign_in(session, run):
    """From the start to the row of buttons, through the sign-in form."""
    wait_log(run, "requests.log", r"^GET \S*/users/get_id\S* 200$", "the token check")
    session.xdotool("mousemove", "5", "5")  # off the form: a hovered button takes another face
    # The form is drawn at scale 2: its fields, 160 by 20, cover 320 by 40 pixels of the screen; the Log In
    # button, 100 wide, 200.
    form = session.until("the sign-in form", form_shown, WAIT)
    (e0, e1, ew), (p0, p1, pw), (b0, b1, bw) = form_rows(form)[:3]
    if not (300 <= ew <= 340 and 300 <= pw <= 340 and 190 <= bw <= 210 and 36 <= e1 - e0 <= 42):
        raise Failure("the sign-in form's parts (rows and widths) are %s, not twice their size" % form_rows(form)[:3])
    left = min(x for x in range(1280) if near(form.at(x, (e0 + e1) // 2), FIELD, 10))
    # Centred on the row, whose screen stands 24 left of the middle; measured by the sizes the form shows.
    if abs(left + ew / 2 - (640 - 24)) > 3:
        raise Failure("the sign-in form is off-centre: its fields from x %d, %d wide" % (left, ew))
    print("home: the token check answered 0 and the sign-in form shows at scale 2 (fields %d by %d pixels)" %
          (ew, e1 - e0 + 2))
    retype(session, left + ew - 10, (e0 + e1) // 2, "email", EMAIL)
    retype(session, left + pw - 10, (p0 + p1) // 2, "password", PASSWORD)
    session.xdotool("mousemove", str(left + bw // 2), str((b0 + b1) // 2), "click", "1")
    # The fade: the New Game icon brightens over two seconds; followed until two samples agree on its colour.
    shades = []
    end = time.monotonic() + 4
    while time.monotonic() < end:
        shades.append(session.shot().at(493, 352)[0])
        if len(shades) > 3 and shades[-1] == shades[-2] and near(session.last.at(493, 352), ORANGE, 30):
            break
        time.sleep(0.15)
    if not near(session.shot().at(493, 352), ORANGE, 30):
        raise Failure("the New Game icon is not shown after the fade: %s" % (session.shot().at(493, 352),))
    if min(shades[:3]) > ORANGE[0] - 60 or shades != sorted(shades):
        raise Failure("the row did not fade in: the icon's red over time %s" % shades)
    posts = wait_log(run, "saves.log", r"^POST \S*/users/sign_in\.json\S*\n(.*)$", "the sign-in's POST")
    if len(posts) != 1:
        raise Failure("%d sign-in POSTs reached the server" % len(posts))
    form = {k: v[0] for k, v in urllib.parse.parse_qs(posts[0]).items()}
    if form.get("user[email]") != EMAIL or form.get("user[password]") != "***":
        raise Failure("the sign-in posted %s" % form)
    for where, text in (("the program's output", session.output()), ("requests.log", log(run, "requests.log")),
                        ("saves.log", log(run, "saves.log"))):
        for secret in (PASSWORD, TOKEN):
            if secret in text:
                raise Failure("%s holds the secret %r" % (where, secret))
    print("home: one POST users/sign_in.json with user[email]=%s and user[password] (masked in the logs); no "
          "password or token in any log; the row faded in (the icon's red %s)" % (EMAIL, shades[:6]))


def check_play_games(session, run):
    sign_in(session, run)
    session.xdotool("mousemove", "720", "360", "click", "1")
    pages = wait_log(run, "requests.log", r"^GET \S*/game/play_games\?game\[page\]=(\d+)\S* 200$",
                     "three pages of games", 3)
    if sorted(int(p) for p in pages) != [0, 9, 18]:
        raise Failure("the pages asked for: %s" % pages)
    rest = settle(session, "the carousel")
    if rest[0] != FIRST:
        raise Failure("the first thumbnail rests at %d, not %d" % (rest[0], FIRST))
    print("play games: game/play_games with page 0, 9 and 18; the first thumbnail at x %d" % FIRST)

    # A throw to the left: the strip goes on after the release, slower and slower.
    throw(session, 900, 700)
    trail = []
    for _ in range(8):
        trail.append((min(left_rims(session.shot())) - FIRST) % STEP)
        time.sleep(0.1)
    # Thumbnails leave on the left as it goes: the strip's offset counts modulo one thumbnail's step.
    moves = [(a - b) % STEP for a, b in zip(trail, trail[1:])]
    if not (0 < moves[0] < STEP // 2 and moves[-1] < moves[0]):
        raise Failure("no glide after the release: the strip's offset over time %s" % trail)
    print("play games: after a throw left the strip glides on and slows (its offset, modulo a thumbnail's step, "
          "every 0.1 s: %s)" % trail)

    # Throws to the left until it stops: the last thumbnail then ends one padding before the screen's edge.
    end = throw_to_end(session, 1100, 300, lambda e: 1280 - PADDING - THUMB in e, "the strip at its right end")
    if 1280 - PADDING - THUMB not in end:
        raise Failure("the strip stopped with the thumbnails at %s, not at its right end" % end)
    throw(session, 1100, 300)
    if settle(session, "the strip at its right end again") != end:
        raise Failure("a throw past the right end moved the strip")
    print("play games: throws to the left stop at the right end (the last thumbnail at x %d)" % (1280 - PADDING - THUMB))
    if throw_to_end(session, 200, 1000, lambda e: e[0] == FIRST, "the strip at its left end")[0] != FIRST:
        raise Failure("the strip did not come back to its left end")
    print("play games: throws to the right stop at the left end (the first thumbnail at x %d)" % FIRST)

    start = len(session.output())
    session.xdotool("mousemove", str(FIRST + THUMB // 2), "360", "click", "1")
    session.wait_for("load game (builder)", WAIT, start)
    wait_log(run, "requests.log", r"^GET \S*/game/fetch/%d\S* 200$" % SAMPLE, "the sample game's fetch")
    session.until("the sample game on screen", lambda s: s.at(640, 200) == SKY, WAIT)
    print("play games: the sample game's thumbnail loaded it (game/fetch/%d, its sky on screen)" % SAMPLE)


def check_my_games(session, run):
    sign_in(session, run)
    session.xdotool("mousemove", "615", "360", "click", "1")
    wait_log(run, "requests.log", r"^GET \S*/game/play_games\?game\[mine\]=true&game\[page\]=0\S* 200$",
             "the user's own games (mine true)")
    shown = settle(session, "the user's games")
    # Each thumbnail shows its left and its right rim.
    if not all(x in shown for x in (FIRST, FIRST + STEP, FIRST + 2 * STEP)):
        raise Failure("the user's three games are at %s" % shown)
    # Test Bed's delete button sits under its thumbnail's right end; the bar's Delete covers its bottom left.
    x = FIRST + STEP
    session.xdotool("mousemove", str(x + THUMB - 32 + 12), str(PADDING + THUMB + 4 + 12), "click", "1")
    time.sleep(1.2)
    session.xdotool("mousemove", str(x + 4 + 90), str(PADDING + THUMB - 40 + 4 + 16), "click", "1")
    # The server fails this delete (--fail-once game/delete): the connection alert tells it.
    wait_log(run, "requests.log", r"^GET \S*/game/delete\?game\[id\]=%d\S* 500$" % TEST_BED,
             "the failed delete of Test Bed")
    session.until("the connection alert", lambda s: near(s.at(640, 300), ALERT, 12) and near(s.at(800, 440), ALERT, 12),
                  WAIT)
    time.sleep(1.5)
    after = settle(session, "the later game to slide left")
    if FIRST + STEP not in after or FIRST + 2 * STEP in after:
        raise Failure("after the delete the games are at %s" % after)
    print("my games: play_games with mine true; Test Bed's Delete sent game/delete of %d, which the server failed: "
          "the connection alert came up, and Old Draft slid into its place (thumbnail rims at %s)" % (TEST_BED, after))


def check_new_game(session, run):
    sign_in(session, run)
    start = len(session.output())
    session.xdotool("mousemove", "511", "360", "click", "1")
    wait_log(run, "requests.log", r"^GET \S*/game/new\?\S* 200$", "game/new")
    wait_log(run, "requests.log", r"^GET \S*/game/fetch/5318901\S* 200$", "the new game's fetch")
    session.wait_for("world was empty", WAIT, start)
    session.wait_for("** Perms Loaded **", WAIT, start)
    print("new game: game/new, then the empty game 5318901 loaded")
    check_tutorial(session, start)


def pointer_ink(shot, x0, y0, x1, y1):
    """The tutorial's orange in a box (every second pixel)."""
    return sum(near(shot.at(x, y), POINTER, 60) for y in range(y0, y1, 2) for x in range(x0, x1, 2))


def check_tutorial(session, start):
    """The empty game in the editor: the welcome dialog's OK, the ring on Settings, the pointer into its window."""
    # The editor takes Escape once the play-mode window has come and gone: pressed again until it does.
    session.wait_for("[endTransition]", WAIT, start)
    end = time.monotonic() + WAIT
    while "BUILD MODE" not in session.output()[start:]:
        if time.monotonic() > end:
            raise Failure("Escape did not open the editor on the empty game")
        session.xdotool("key", "Escape")
        time.sleep(1)
    # The dialog's dark face in the middle of the empty (white) level.
    session.until("the welcome dialog", lambda s: sum(s.at(640, 300)) < 300, WAIT)
    time.sleep(0.5)  # the editor's fade-in is over
    shot = session.shot()
    top = next(y for y in range(100, 400) if sum(shot.at(640, y)) < 300)
    left = next(x for x in range(300, 640) if sum(shot.at(x, top + 20)) < 300)
    if abs((left + 178) - 640) > 2:
        raise Failure("the welcome dialog is not centred: its left edge at x %d" % left)
    session.xdotool("mousemove", str(left + 178), str(top + 218), "click", "1")
    settings = (800, 640, 900, 720)
    session.until("the ring on Settings", lambda s: pointer_ink(s, *settings) > 40, WAIT)
    print("tutorial: the welcome dialog's OK rings the toolbar's Settings")
    session.xdotool("mousemove", "850", "696", "click", "1")
    shot = session.until("the pointer into the settings window",
                         lambda s: pointer_ink(s, *settings) < 10 and pointer_ink(s, 680, 240, 1280, 640) > 100, WAIT)
    print("tutorial: Settings opens its window and the tutorial points into it")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    exe = parser.parse_args().exe
    code = 0
    for road, more in ((check_play_games, []), (check_my_games, ["--fail-once", "game/delete"]), (check_new_game, [])):
        args = lambda work: ["--home", "--run", os.path.join(work, "run"), "--seconds", "600", *more]
        code = smoke(exe, lambda session, work: road(session, os.path.join(work, "run")), args)
        if code != 0:
            return code
    print("OK: the editor's home road on screen, its requests at the server")
    return code


if __name__ == "__main__":
    sys.exit(main())
