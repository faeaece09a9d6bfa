"""Shared by the smoke checks written in python: the screenshot reader and the program session of
scripts/screenshots (a program on its own Xvfb screen, its output in a file, xdotool and xwd on that screen), with
waits on the program's output and a session for a program started with arguments."""
import importlib.machinery, importlib.util, os, shlex, shutil, stat, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_loader = importlib.machinery.SourceFileLoader("screenshots", os.path.join(ROOT, "scripts", "screenshots"))
_shots = importlib.util.module_from_spec(importlib.util.spec_from_loader("screenshots", _loader))
_loader.exec_module(_shots)

Failure, Picture, SKIPPED, near, read_xwd = (_shots.Failure, _shots.Picture, _shots.SKIPPED, _shots.near,
                                             _shots.read_xwd)


class Session(_shots.Session):
    """The program at `exe` with `args`, started from a small script in `work` (the session starts what it is
    given with no arguments); the program itself finds its files beside its own path."""

    def __init__(self, exe, work, args=()):
        self.name = os.path.basename(exe)
        self.kept = os.path.join(os.path.dirname(os.path.abspath(exe)), self.name + "-smoke-failure.png")
        if args:
            wrapper = os.path.join(work, "start")
            with open(wrapper, "w") as out:
                out.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(a) for a in (os.path.abspath(exe), *args)))
            os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IXUSR)
            exe = wrapper
        super().__init__(exe, work, ())

    def wait_for(self, text, seconds, start=0):
        """Waits until the program's output from `start` on holds `text`; returns the offset just past it."""
        end = time.monotonic() + seconds
        while True:
            at = self.output().find(text, start)
            if at >= 0:
                return at + len(text)
            if self.program.poll() is not None:
                raise Failure("the program ended (code %s) before it printed %r" % (self.program.returncode, text))
            if time.monotonic() > end:
                raise Failure("waited %g s for the program to print %r" % (seconds, text))
            time.sleep(0.05)

    def settled(self, what, key, seconds):
        """Screenshots until two in a row agree on `key` of them (something still fading or moving has stopped);
        returns the second."""
        end, previous = time.monotonic() + seconds, key(self.shot())
        while True:
            time.sleep(0.1)
            shot = self.shot()
            now = key(shot)
            if now == previous and now is not None:
                return shot
            if time.monotonic() > end:
                raise Failure("waited %g s for %s" % (seconds, what))
            previous = now

    def report(self, failure):
        print("FAIL: " + str(failure))
        if self.last:
            open(self.kept, "wb").write(self.last.png())
            print("the last screenshot is " + self.kept)
        print("--- program output (last lines) ---")
        print("\n".join(self.output().splitlines()[-60:]))


def smoke(exe, check, args=lambda work: ()):
    """Runs `check(session, work)` on the program in a fresh work folder (`args(work)` its arguments); 77 (skipped)
    when Xvfb, xdotool or xwd is missing, 1 on a failure (reported), else 0."""
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skipped: %s missing" % ", ".join(missing))
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        session = Session(exe, work, args(work))
        try:
            with session:
                check(session, work)
        except Failure as failure:
            session.report(failure)
            return 1
    return 0
