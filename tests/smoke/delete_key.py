#!/usr/bin/env python3
"""The shipped program on a 1280 x 720 virtual screen (Xvfb): Backspace (xdotool) during the running game reaches
the editor's delete, which refuses outside the editor with "skip delete mode:false cw:null", and nothing on the
level changes: the player stands where it stood, the ground row is the same, and no delete goes to the web API.

  delete_key.py --exe build/CopyofMOBRA

Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
"""
import argparse, sys

sys.dont_write_bytecode = True  # the shared module sits in the source tree
from screen import Failure, smoke

SKY = (0x87, 0xCE, 0xEB)     # Meadow's background
SHIRT = (0xC8, 0x28, 0x3C)   # the player's shirt crosses screen row 600


def player_x(shot):
    """The leftmost shirt pixel on screen row 600, or None."""
    return next((x for x in range(shot.width) if shot.at(x, 600) == SHIRT), None)


def ground_row(shot):
    return bytes(shot.rgb[(shot.height - 1) * shot.width * 3:shot.height * shot.width * 3])


def check(session):
    session.wait_for("[endTransition]", 30)
    session.until("Meadow to show", lambda s: s.at(0, 0) == SKY and player_x(s) is not None, 30)
    # The cover over the level fades first: two screenshots in a row agree on the player and the ground.
    before = session.settled("the level to settle", lambda s: (player_x(s), ground_row(s)), 20)
    seen = len(session.output())
    session.xdotool("key", "BackSpace")
    session.wait_for("skip delete mode:false cw:null", 10, seen)
    # A delete would have happened in the key's handler, which has traced by now; the screen settles after it.
    after = session.settled("the level to settle again", lambda s: (player_x(s), ground_row(s)), 20)
    output = session.output()[seen:]
    if output.count("delete key pressed") != 1:
        raise Failure("one Backspace reached the key router %d times" % output.count("delete key pressed"))
    for sent in ("destroy_list", "Invoke:destroy", "no entity is selected"):
        if sent in output:
            raise Failure("Backspace in the running game went on to %r" % sent)
    if player_x(after) != player_x(before):
        raise Failure("the player moved from x %s to %s" % (player_x(before), player_x(after)))
    if ground_row(after) != ground_row(before):
        raise Failure("the ground row changed after Backspace")
    print('Backspace: "skip delete mode:false cw:null", the player still at x %d, the ground unchanged'
          % player_x(after))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    # The check reads trace lines: the whole trace on standard output.
    code = smoke(parser.parse_args().exe, lambda session, work: check(session), lambda work: ("--trace",))
    if code == 0:
        print("OK: Backspace in the running game deletes nothing")
    return code


if __name__ == "__main__":
    sys.exit(main())
