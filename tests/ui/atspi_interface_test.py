#!/usr/bin/python3
"""Drives Quillet's interface as a screen-reader user would, through the
accessibility tree, inside the private desktop:

    scripts/desktop run -- /usr/bin/python3 tests/ui/atspi_interface_test.py build/quillet

Every press goes through the control's accessibility action; the pointer is
used only where a person has no other way (the tray icon, the picker, a click
outside the panel). Exits non-zero when a check fails.
"""

import configparser
import os
import re
import subprocess
import sys
import time
import traceback

import pyatspi

SCREEN_W, SCREEN_H = 1920, 1080
results = {"passed": 0, "failed": 0}


def check(ok, what):
    results["passed" if ok else "failed"] += 1
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    return ok


def wait(predicate, seconds=5.0):
    """Polls what the desktop answers (windows, the tree), never our own timers.
    An accessible object counts as found even when it has no children (pyatspi
    makes those false)."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if (value is not None and value is not False and value != [] and value != "") \
                or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def both(*values):
    """All present (accessible objects without children included)."""
    return all(v is not None and v is not False for v in values)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def click(x, y, button=1):
    # Held briefly, so that tools that poll the pointer see it; apart from
    # the last click, so that two are never one double click.
    time.sleep(0.5)
    xdotool("mousemove", str(x), str(y))
    xdotool("mousedown", str(button))
    time.sleep(0.1)
    xdotool("mouseup", str(button))


def window_named(pattern):
    """A window whose name matches: a shown one first (Qt's hidden leader
    window carries the application's name too)."""
    ids = xdotool("search", "--onlyvisible", "--name", pattern).split() or \
        xdotool("search", "--name", pattern).split()
    return ids[0] if ids else None


def geometry(window):
    shell = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])


class App:
    def __init__(self, path):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        log = open(os.environ.get("QUILLET_TEST_APP_LOG", os.devnull), "w")
        self.process = subprocess.Popen([path], env=env, stdout=log, stderr=log)
        self.node = wait(self._find, 15)

    def _find(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Quillet":
                return app
        return None

    def all(self, predicate):
        found = []

        def walk(node):
            if node is None:
                return
            try:
                if predicate(node):
                    found.append(node)
                for i in range(node.childCount):
                    walk(node.getChildAtIndex(i))
            except Exception:
                pass  # an object that went away while we looked

        walk(self.node)
        return found

    def control(self, name, role=None):
        """The showing control with this name (and role), or None."""
        found = self.all(lambda n: n.name == name and showing(n)
                         and (role is None or n.getRoleName() == role))
        return found[0] if found else None

    def window(self, name):
        for i in range(self.node.childCount):
            child = self.node.getChildAtIndex(i)
            if child is not None and child.name == name and showing(child):
                return child
        return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def press(node):
    """The screen reader's activate: the first action, 'Press' or 'Toggle'."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = names.index("Press") if "Press" in names else names.index("Toggle")
    return action.doAction(index)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def description(app, name):
    node = app.control(name)
    return node.description if node else None


def set_option(key, value):
    """Writes one key of Quillet's settings, keeping the others."""
    path = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.expanduser("~/.config")),
                        "Quillet", "Quillet.conf")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    config = configparser.RawConfigParser()
    config.optionxform = str
    config.read(path)
    if not config.has_section("General"):
        config.add_section("General")
    config.set("General", key, value)
    with open(path, "w") as out:
        config.write(out, space_around_delimiters=False)


def run_as_script(main, args, desktop="scripts/desktop run -- ..."):
    """Runs a desktop test's main(*args) and exits with its verdict: 77 (skipped)
    without a display, 1 when any check failed. A step that raises counts as a
    failed check rather than hanging the run."""
    if not os.environ.get("DISPLAY"):
        print(f"needs the desktop: {desktop}")
        sys.exit(77)
    try:
        main(*args)
    except Exception as error:
        traceback.print_exc()
        check(False, f"unexpected {type(error).__name__}: {error}")
    print(f"{results['passed']} passed, {results['failed']} failed")
    sys.exit(1 if results["failed"] else 0)


def main(path):
    app = App(path)
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    panel = wait(lambda: app.window("Quillet"), 10)
    check(panel is not None, "a normal launch opens the panel")

    # The panel hangs under a tray icon at the top, and stands just above
    # one at the bottom.
    tray = wait(lambda: window_named("^Quillet capture controls$"), 10)
    if check(tray is not None, "the tray icon is named 'Quillet capture controls'"):
        ix, iy, iw, ih = geometry(tray)
        expected_x = min(max(ix + iw // 2 - 270, 12), SCREEN_W - 12 - 540)

        def at_the_icon(box):
            x, y, w, h = box
            if os.environ.get("QUILLET_DESKTOP_TRAY_EDGE") == "bottom":
                return x == expected_x and iy - 16 <= y + h <= iy
            return (x, y) == (expected_x, iy + ih + 8)
        placed = wait(lambda: at_the_icon(extents(panel)), 5)
        check(placed, f"the panel is beside the icon and inside the screen: {extents(panel)}")
        click(ix + iw // 2, iy + ih // 2)
        check(wait(lambda: app.window("Quillet") is None), "a click on the tray icon hides the panel")
        click(ix + iw // 2, iy + ih // 2)
        panel = wait(lambda: app.window("Quillet"))
        check(panel is not None and at_the_icon(extents(panel)),
              "another click opens it at the icon again")

    # Every control answers its accessibility action as a click would.
    height = extents(panel)[3]
    press(app.control("Capture options"))
    check(wait(lambda: both(description(app, "Capture options") == "Expanded",
                            app.control("Recording options"))), "'Capture options' expands the options")
    check(wait(lambda: extents(app.window("Quillet"))[3] > height + 100),
          "the panel grows downwards with the options")
    version = subprocess.run([path, "--version"], capture_output=True, text=True).stdout.strip()
    check(re.fullmatch(r"Quillet \d+\.\d+\.\d+", version) and app.control(version) is not None,
          f"the options' About row reads '{version}', as --version does")
    press(app.control("60 fps"))
    check(wait(lambda: both(description(app, "60 fps") == "Selected",
                            app.control("Whole display · sound · 60 fps"))),
          "'60 fps' sets the frame rate")
    press(app.control("30 fps"))
    sound = app.control("System sound")
    press(sound)
    check(wait(lambda: not sound.getState().contains(pyatspi.STATE_CHECKED)),
          "'System sound' switches the input off")
    press(sound)
    check(wait(lambda: sound.getState().contains(pyatspi.STATE_CHECKED)), "and on")
    cursor = app.control("Show cursor", "check box") or app.all(
        lambda n: n.name == "Show cursor" and n.getRoleName() != "label" and showing(n))[0]
    press(cursor)
    check(wait(lambda: not cursor.getState().contains(pyatspi.STATE_CHECKED)), "'Show cursor' turns off")
    press(cursor)
    check(wait(lambda: cursor.getState().contains(pyatspi.STATE_CHECKED)), "and on again")

    # Menus are popups, which Qt keeps out of the tree: a screen-reader user
    # walks them with the keyboard, from the current choice.
    press(app.control("Record source: Display"))
    time.sleep(0.5)
    xdotool("key", "Down", "Return")
    check(wait(lambda: app.control("Record source: Window")) is not None,
          "the source menu offers 'Window' after 'Display'")
    press(app.control("Record source: Window"))
    time.sleep(0.5)
    xdotool("key", "Up", "Return")
    check(wait(lambda: app.control("Record source: Display")) is not None, "and 'Display' before it")

    press(app.control("Screenshot"))
    check(wait(lambda: both(app.control("Capture"), app.control("Screenshot options"))),
          "'Screenshot' switches to the screenshot tab")
    check(wait(lambda: both(app.control("Alt × 3  Area"), app.control("Enabled"))),
          "on X11 the triple-Alt shortcut is ready: 'Alt × 3  Area' and 'Enabled'")
    press(app.control("Window"))
    check(wait(lambda: description(app, "Window") == "Selected"), "'Window' chooses the screenshot mode")
    press(app.control("Area"))
    press(app.control("Record video"))
    check(wait(lambda: app.control("Record")) is not None, "'Record video' switches back")
    press(app.control("Capture options"))
    check(wait(lambda: description(app, "Capture options") == "Collapsed"), "the options collapse again")

    # Escape and a click elsewhere hide the panel. A person opens it from the
    # tray and it takes the keyboard.
    if tray:
        click(ix + iw // 2, iy + ih // 2)
        wait(lambda: app.window("Quillet") is None)
        click(ix + iw // 2, iy + ih // 2)
        wait(lambda: app.window("Quillet"))
    xdotool("key", "Escape")
    check(wait(lambda: app.window("Quillet") is None), "Escape hides the panel")
    if tray:
        click(ix + iw // 2, iy + ih // 2)
        check(wait(lambda: app.window("Quillet")) is not None, "the tray icon brings it back")
    click(400, 700)
    check(wait(lambda: app.window("Quillet") is None), "a click on the desktop hides the panel")

    # A recording: Record opens the picker, a click on the screen starts it.
    click(ix + iw // 2, iy + ih // 2)
    wait(lambda: app.window("Quillet"))
    press(app.control("Record"))
    check(wait(lambda: app.window("Quillet") is None), "'Record' takes the panel away for the picker")
    time.sleep(0.5)  # the picker grabs the pointer once it is up
    click(SCREEN_W // 2, SCREEN_H // 2)
    notch = wait(lambda: app.window("Quillet recording"), 10)
    check(notch is not None, "a click on the screen starts the recording and its indicator")
    duration = wait(lambda: app.all(lambda n: re.fullmatch(r"Recording duration 00:0[2-9]", n.name or "")), 8)
    check(bool(duration), "the indicator reads the elapsed time")
    if notch:
        x, y, w, h = extents(notch)
        top = int(subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True,
                                 text=True).stdout.split("=")[1].split(",")[1])
        check((w, h, y) == (204, 34, top) and x == (SCREEN_W - 204) // 2,
              f"the indicator is 204 x 34 at the top centre, under any bar there: {(x, y, w, h)}")
    check(wait(lambda: window_named(r"^Quillet, recording 00:0[0-9]\. Open controls$")),
          "the tray icon says 'Quillet, recording <time>. Open controls'")
    click(ix + iw // 2, iy + ih // 2)
    check(wait(lambda: app.control("Stop") is not None and app.all(
        lambda n: re.fullmatch(r"Recording, 00:\d\d", n.name or "") and showing(n))),
        "the panel shows the running time and 'Stop'")
    xdotool("key", "Escape")

    stop = app.control("Stop recording and save")
    if check(stop is not None, "the indicator has 'Stop recording and save'"):
        press(stop)
        check(wait(lambda: app.window("Quillet recording") is None, 5), "stopping closes the indicator")
        dialog = wait(lambda: [c for c in app.node if c is not None and showing(c)
                               and c.name not in ("Quillet", "Quillet recording")], 15)
        check(bool(dialog), "the save dialog opens: " + (dialog[0].name if dialog else "none"))
        xdotool("key", "Escape")
    check(wait(lambda: window_named("^Quillet capture controls$"), 15),
          "after the recording the tray icon reads 'Quillet capture controls' again")
    if not check(app.process.poll() is None, f"Quillet still runs (exit {app.process.poll()})"):
        return

    # The cancelled save is told in the panel, which comes back for it.
    check(wait(lambda: both(app.window("Quillet"), app.control("Show in Folder")), 10),
          "a cancelled save brings the panel back with the kept recording's 'Show in Folder'")

    # Three Alt taps start an area selection whatever is in front; Escape
    # ends it.
    def selecting():
        return window_named("^Quillet area selection$") is not None \
            and "IsViewable" in subprocess.run(
                ["xwininfo", "-id", window_named("^Quillet area selection$")],
                capture_output=True, text=True).stdout
    for _ in range(3):
        xdotool("keydown", "alt", "sleep", "0.1", "keyup", "alt", "sleep", "0.15")
    check(wait(selecting), "three Alt taps start the area selection")
    time.sleep(0.5)  # the selection grabs the keyboard once it is up
    xdotool("keydown", "Escape", "sleep", "0.1", "keyup", "Escape")
    check(wait(lambda: not selecting()), "Escape ends it")

    # Quit.
    if app.window("Quillet") is None:
        click(ix + iw // 2, iy + ih // 2)
    wait(lambda: app.window("Quillet"))
    press(app.control("Capture options"))
    quit_button = wait(lambda: app.control("Quit Quillet"))
    if check(quit_button is not None and quit_button.getState().contains(pyatspi.STATE_ENABLED),
             "'Quit Quillet' is usable when idle"):
        press(quit_button)
        try:
            code = app.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "'Quit Quillet' ends Quillet")
    if app.process.poll() is None:
        app.process.terminate()
        app.process.wait(timeout=10)


if __name__ == "__main__":
    run_as_script(main, sys.argv[1:2])
