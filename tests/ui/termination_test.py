#!/usr/bin/python3
"""A logout during a recording: SIGTERM stops it the way Stop does, up to a
complete movie in its working folder (no save dialog), and Quillet exits.
A killed recording is offered at the next launch, and Finish saves it
through the save dialog.

    scripts/desktop run -- /usr/bin/python3 tests/ui/termination_test.py build/quillet
"""

import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402
from atspi_interface_test import run_as_script, App, check, click, press, results, set_option, wait  # noqa: E402


def kept_movies():
    return set(glob.glob(os.path.expanduser("~/Videos/Quillet/Unfinished/*/Screen.mp4")))


def record_then(app, signal_number):
    press(app.control("Record"))
    time.sleep(1.5)
    click(960, 540)
    check(wait(lambda: app.window("Quillet recording"), 10) is not None, "the recording runs")
    time.sleep(2)
    app.process.send_signal(signal_number)
    try:
        return app.process.wait(timeout=30)
    except Exception:
        return None


def killed_recording_is_finished_later(path):
    before = kept_movies()
    # The save dialog as it was; the finish window has a test of its own.
    set_option("finishWindow", "false")
    try:
        terminate(path, before)
    finally:
        set_option("finishWindow", "true")


def terminate(path, before):
    app = App(path)
    if not check(wait(lambda: app.window("Quillet"), 10) is not None, "the panel opens"):
        return
    record_then(app, signal.SIGKILL)
    killed = sorted(kept_movies() - before)
    if not check(len(killed) == 1, "the killed recording left its folder"):
        return
    app = App(path)
    # Every recording left behind is offered, the killed one (the newest)
    # first.
    waiting = len(kept_movies())
    title = f"{waiting} unfinished recording" + ("s" if waiting > 1 else "")
    offered = wait(lambda: app.control(title), 10)
    if not check(offered is not None, f"the next launch offers '{title}'"):
        return
    finish = app.all(lambda n: n.name == "Finish…" and n.getState().contains(pyatspi.STATE_SHOWING))
    press(finish[0])
    dialog = wait(lambda: [c for c in app.node if c is not None and c.name == "Name your recording"
                           and c.getState().contains(pyatspi.STATE_SHOWING)], 20)
    if not check(bool(dialog), "Finish… asks for a name"):
        return
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
    subprocess.run(["xdotool", "type", "--delay", "20", "recovered"])
    subprocess.run(["xdotool", "key", "Return"])
    saved = os.path.expanduser("~/Videos/recovered.mp4")
    check(wait(lambda: os.path.exists(saved), 20), "the finished recording is saved")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                            "csv=p=0", saved], capture_output=True, text=True)
    duration = float(probe.stdout.strip() or 0)
    check(duration > 1.0, f"and plays ({duration:.2f} s)")
    check(wait(lambda: app.control(title) is None, 10) and not os.path.exists(killed[0]),
          "the killed recording was the one finished, and is no longer offered")
    app.process.terminate()
    app.process.wait(timeout=10)


def main(path):
    # Other tests of the same desktop may have left recordings behind.
    before = kept_movies()
    app = App(path)
    if not check(wait(lambda: app.window("Quillet"), 10) is not None, "the panel opens"):
        return
    # The same display spelled otherwise, and no XDG_RUNTIME_DIR: still the
    # one instance, which is asked to show itself.
    env = dict(os.environ, DISPLAY=os.environ["DISPLAY"] + ".0")
    env.pop("XDG_RUNTIME_DIR", None)
    second = subprocess.run([path], env=env, timeout=20, capture_output=True)
    check(second.returncode == 0 and app.process.poll() is None,
          f"a second launch on '{env['DISPLAY']}' hands over to the running one "
          f"(exit {second.returncode})")
    code = record_then(app, signal.SIGTERM)
    check(code == 0, f"SIGTERM ends Quillet cleanly (exit {code})")
    movies = sorted(kept_movies() - before)
    if not check(len(movies) == 1, f"the recording is kept in its working folder: {movies}"):
        return
    with open(movies[0], "rb") as movie:
        data = movie.read()
    # A complete movie has its index in front and no fragments left.
    moov, mdat = data.find(b"moov"), data.find(b"mdat")
    check(0 <= moov < mdat, "the kept movie is complete, its index in front")
    check(data.find(b"moof") < 0, "and no longer fragmented")
    killed_recording_is_finished_later(path)


if __name__ == "__main__":
    run_as_script(main, sys.argv[1:2])
