#!/usr/bin/python3
"""Quillet's commands as a person uses them from key bindings, against the
real program inside the private desktop:

    scripts/desktop run -- /usr/bin/python3 tests/recorder/commands_desktop_test.py \\
        build/quillet build/tests/quillet_test_notification_server

A first `quillet --COMMAND` starts Quillet and carries the command out; every
later one is handed to the running Quillet, which does what the panel's
button does, or refuses with the button's guard. A small notification server
on the session bus prints what Quillet tells the desktop. Exits non-zero when
a check fails.
"""

import json
import os
import re
import subprocess
import sys
import threading
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from atspi_interface_test import check, click, press, run_as_script, set_option, xdotool  # noqa: E402

SCREEN_W, SCREEN_H = 1920, 1080
HOME = os.environ.get("HOME", "")


def wait(predicate, seconds=10.0):
    """Polls what the desktop answers, never our own timers. Unlike the
    accessibility helpers' wait, an answer of 0 or nothing is not found."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def visible(pattern):
    return bool(xdotool("search", "--onlyvisible", "--name", pattern).split())


def key(name):
    # Held, so that tools that poll the keyboard (slop) see it.
    xdotool("keydown", name)
    time.sleep(0.1)
    xdotool("keyup", name)


class Notifications:
    """The fixture server: what it was sent, and its actions."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        self.ready = wait(lambda: any(line.get("ready") for line in self.lines), 10)

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(json.loads(line))

    def notes(self):
        return [line for line in self.lines if "summary" in line]

    def reveals(self):
        return [line["reveal"] for line in self.lines if "reveal" in line]

    def next(self, count, seconds=15):
        """The count-th notification, once it has come."""
        return wait(lambda: len(self.notes()) >= count and self.notes()[count - 1], seconds)

    def invoke(self, note, action):
        self.process.stdin.write(f"invoke {note['id']} {action}\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def quillet(path, *args):
    """A later launch: its exit status and what it said."""
    done = subprocess.run([path, *args], capture_output=True, text=True, timeout=30)
    return done.returncode, done.stderr.strip(), done.stdout


def command(path, args, code, said=""):
    got_code, got_said, _ = quillet(path, *args)
    ok = got_code == code and (re.fullmatch(said, got_said) if said else got_said == "")
    return check(bool(ok), f"quillet {' '.join(args)} -> {code} {said!r}"
                           + ("" if ok else f" (got {got_code} {got_said!r})"))


def accessible_quillet():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Quillet":
            return app
    return None


def control(app, name, control_only=False):
    """The showing object of that name; with control_only, not its label."""
    found = []

    def walk(node):
        if node is None or found:
            return
        try:
            if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING) \
                    and not (control_only and node.getRoleName() == "label"):
                found.append(node)
                return
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i))
        except Exception:
            pass  # an object that went away while we looked

    walk(app)
    return found[0] if found else None


def screenshots():
    folder = os.path.join(HOME, "Pictures", "Quillet")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def main(path, server_path):
    code, _, out = quillet(path, "--help")
    check(code == 0 and all(f"--{c}" in out for c in (
        "record-display", "record-window", "stop", "screenshot-area", "screenshot-window",
        "screenshot-screen", "show", "help")), "--help lists every command")
    command(path, ["--bogus"], 2, r'quillet: unknown argument "--bogus"\nTry "quillet --help" for the commands\.')

    notes = Notifications(server_path)
    if not check(notes.ready, "the notification server is on the session bus"):
        return
    # The save dialog as it was; the finish window has a test of its own.
    set_option("finishWindow", "false")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(os.environ.get("QUILLET_TEST_APP_LOG", os.devnull), "w")
    first = subprocess.Popen([path, "--screenshot-screen"], env=env, stdout=log, stderr=log)
    try:
        run(path, first, notes)
    finally:
        set_option("finishWindow", "true")
        if first.poll() is None:
            first.terminate()
            first.wait(timeout=10)
        notes.stop()


def run(path, first, notes):
    # No Quillet runs: the command starts one, which carries it out.
    shot = notes.next(1)
    check(bool(shot) and shot["summary"] == "Screenshot saved",
          "a first 'quillet --screenshot-screen' starts Quillet and takes the screenshot")
    files = screenshots()
    check(len(files) == 1 and shot and shot["body"].split("\n")[0] == files[0],
          f"the notification names the file in Pictures/Quillet: {shot and shot['body']!r}")
    check(shot and shot.get("image") == [256, 144], f"with the picture, scaled: {shot and shot.get('image')}")
    check(first.poll() is None and not visible("^Quillet$"), "Quillet keeps running, the panel closed")
    if shot:
        notes.invoke(shot, "show-in-folder")
        check(wait(lambda: notes.reveals()) == [["file://" + os.path.join(HOME, "Pictures", "Quillet", files[0])]],
              "its 'Show in Folder' reveals the file in the file manager")

    # Idle.
    command(path, ["--show"], 0)
    check(wait(lambda: visible("^Quillet$")), "--show opens the panel")
    command(path, ["--stop"], 1, r"quillet: Quillet is not recording\.")
    for args in (["--pause"], ["--resume"], ["--toggle-pause"]):
        command(path, args, 1, r"quillet: Quillet is not recording\.")
    command(path, ["--screenshot-screen"], 0)
    check(bool(notes.next(2)) and notes.notes()[1]["summary"] == "Screenshot saved"
          and len(screenshots()) == 2, "--screenshot-screen takes another")
    check(not visible("^Quillet$"), "the screenshot took the panel away")

    # A screenshot under way: the selection waits for the user.
    command(path, ["--screenshot-area"], 0)
    check(wait(lambda: visible("^Quillet area selection$")), "--screenshot-area starts the selection")
    for args in (["--screenshot-screen"], ["--record-display"], ["--stop"], ["--screenshot-window"]):
        command(path, args, 1, r"quillet: A screenshot is being taken\.")
    time.sleep(0.5)  # the selection grabs the keyboard once it is up
    key("Escape")
    check(wait(lambda: quillet(path, "--stop")[1] == "quillet: Quillet is not recording."),
          "Escape ends the selection")

    # Three quick taps of Alt, with no window of Quillet's in front, come
    # through the server's raw keys and start the same selection.
    for _ in range(3):
        key("Alt_L")
    check(wait(lambda: visible("^Quillet area selection$")),
          "three taps of Alt start the area selection")
    time.sleep(0.5)
    key("Escape")
    check(wait(lambda: quillet(path, "--stop")[1] == "quillet: Quillet is not recording."),
          "Escape ends that selection too")

    # Ctrl+Alt+R, held on the X server for Quillet, opens the picker from
    # any application, as --toggle-record does.
    key("ctrl+alt+r")
    check(wait(lambda: visible("^Quillet picker$")), "Ctrl+Alt+R opens the picker")
    time.sleep(0.5)
    key("Escape")
    check(wait(lambda: not visible("^Quillet picker$")), "and Escape cancels it")

    # The picker is up.
    command(path, ["--record-window"], 0)
    check(wait(lambda: visible("^Quillet picker$")), "--record-window opens the picker")
    busy = r"quillet: Quillet is busy: Choose a screen or window in the picker…"
    for args in (["--stop"], ["--record-display"], ["--screenshot-area"]):
        command(path, args, 1, busy)
    time.sleep(0.5)
    key("Escape")
    check(wait(lambda: not visible("^Quillet picker$")), "Escape cancels the picker")
    command(path, ["--show"], 0)
    app = wait(accessible_quillet)
    check(bool(app) and wait(lambda: control(app, "Record source: Window")) is not None,
          "the panel shows the source the command chose, 'Window'")

    # A recording.
    command(path, ["--record-display"], 0)
    check(wait(lambda: visible("^Quillet picker$")), "--record-display opens the picker")
    click(SCREEN_W // 2, SCREEN_H // 2)
    check(wait(lambda: visible("^Quillet recording$")), "a click on the display starts the recording")
    time.sleep(2)  # a recording of some length
    already = r"quillet: Quillet is already recording \(00:0\d\)\."
    for args in (["--record-window"], ["--record-display"], ["--screenshot-screen"],
                 ["--record-area"]):
        command(path, args, 1, already)
    # Paused and resumed by command and by Ctrl+Alt+P.
    command(path, ["--resume"], 1, r"quillet: The recording is not paused\.")
    command(path, ["--pause"], 0)
    command(path, ["--pause"], 1, r"quillet: The recording is already paused\.")
    command(path, ["--toggle-pause"], 0)
    key("ctrl+alt+p")
    check(wait(lambda: quillet(path, "--pause")[1] == "quillet: The recording is already paused."),
          "Ctrl+Alt+P pauses the recording")
    command(path, ["--resume"], 0)
    time.sleep(1)
    command(path, ["--stop"], 0)
    check(wait(lambda: not visible("^Quillet recording$")), "--stop stops the recording")
    if check(wait(lambda: visible("^Name your recording$"), 20), "and asks for the movie's name"):
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", "commands-demo")
        xdotool("key", "Return")
    saved = notes.next(3, 30)
    movie = os.path.join(HOME, "Videos", "commands-demo.mp4")
    check(bool(saved) and saved["summary"] == "Recording saved", "the saved recording is notified")
    body = re.fullmatch(r"commands-demo\.mp4\n00:(\d\d) · ([\d.]+) (kB|MB)", saved["body"]) if saved else None
    check(bool(body), f"with its name, duration and size: {saved and saved['body']!r}")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                            "-of", "csv=p=0", movie], capture_output=True, text=True)
    duration = float(probe.stdout.strip() or 0)
    check(duration > 1.5 and body is not None and abs(int(body.group(1)) - duration) <= 1,
          f"the movie decodes, {duration:.2f} s as the notification says")
    check(saved and saved["actions"] == ["default", "Open", "open", "Open", "show-in-folder", "Show in Folder",
                                         "copy", "Copy"],
          "with 'Open', 'Show in Folder' and 'Copy'")

    # Start at login, in the options.
    command(path, ["--show"], 0)
    entry = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.join(HOME, ".config")),
                         "autostart", "quillet.desktop")
    options = wait(lambda: control(app, "Capture options"))
    if check(options is not None, "the panel offers 'Capture options'"):
        press(options)
        switch = wait(lambda: control(app, "Start Quillet when you log in", True))
        if check(switch is not None, "the options offer 'Start Quillet when you log in'"):
            press(switch)
            check(wait(lambda: os.path.exists(entry)), "switching it on writes the autostart entry")
            valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            check(valid.returncode == 0, "which desktop-file-validate accepts " + valid.stdout)
            with open(entry) as f:
                text = f.read()
            check(f"\nExec={os.path.realpath(path)}\n" in text, "and which starts this Quillet")
            press(switch)
            check(wait(lambda: not os.path.exists(entry)), "switching it off removes it")
    check(first.poll() is None, "Quillet still runs")

    # Killed while paused: the recording's kill-safe movie in its working
    # folder decodes up to where the pause began.
    unfinished = os.path.join(HOME, "Videos", "Quillet", "Unfinished")
    before = set(os.listdir(unfinished)) if os.path.isdir(unfinished) else set()
    command(path, ["--record-display"], 0)
    check(wait(lambda: visible("^Quillet picker$")), "--record-display opens the picker again")
    click(SCREEN_W // 2, SCREEN_H // 2)
    check(wait(lambda: visible("^Quillet recording$")), "and a click starts the recording")
    # The pointer moves until the pause, so that there are frames to write
    # right up to it.
    moving = threading.Event()
    moving.set()

    def move():
        step = 0
        while moving.is_set():
            xdotool("mousemove", str(400 + step % 40 * 20), str(300 + step % 7 * 30))
            step += 1
            time.sleep(0.03)

    mover = threading.Thread(target=move)
    mover.start()
    time.sleep(2)
    command(path, ["--pause"], 0)
    moving.clear()
    mover.join()
    check(wait(lambda: quillet(path, "--pause")[1] == "quillet: The recording is already paused."),
          "--pause pauses it")
    time.sleep(2)  # several fragments' time
    first.kill()
    first.wait(timeout=10)
    folders = sorted(set(os.listdir(unfinished)) - before) if os.path.isdir(unfinished) else []
    if check(len(folders) == 1, f"the killed recording leaves its working folder: {folders}"):
        folder = os.path.join(unfinished, folders[0])
        with open(os.path.join(folder, "Recording.json")) as f:
            pauses = json.load(f).get("pauses", [])
        at = pauses[0]["at"] if pauses else None
        check(at is not None and at > 1.0 and "length" not in pauses[0],
              f"Recording.json has the pause, still open: {pauses}")
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "frame=pts_time,pkt_duration_time", "-of", "csv=p=0",
                                os.path.join(folder, "Screen.mp4")],
                               capture_output=True, text=True)
        frames = [[float(x) for x in line.split(",") if x and x != "N/A"]
                  for line in probe.stdout.split()]
        frames = [f for f in frames if f]
        end = frames[-1][0] + (frames[-1][1] if len(frames[-1]) > 1 else 0) if frames else 0
        check(probe.returncode == 0 and len(frames) > 10 and at is not None and end >= at - 0.05,
              f"its Screen.mp4 decodes to the pause: {len(frames)} frames up to {end:.3f} s, "
              f"the pause at {at}; the last ones {frames[-4:]}")


if __name__ == "__main__":
    run_as_script(main, sys.argv[1:3])
