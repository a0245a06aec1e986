#!/usr/bin/python3
"""What a new user meets, with a real pointer and keyboard (XTest through
xdotool), on a desktop whose tray is at the top or at the bottom:

    scripts/desktop run [--tray-edge bottom] -- /usr/bin/python3 \\
        tests/ui/first_use_desktop_test.py build/quillet

The panel opens straight at its tray and keeps the edge nearest the tray
where it is through every change of height; Enter in the picker records the
display under the pointer; the save dialog proposes the recording's own
local time with only the name selected; after a save the inputs are as at
launch; a cancelled save is a notice whose Finish… names the same recording;
and without a sound server Record says so before any picker, leaving no
folder behind. With QUILLET_TEST_SCREENSHOTS set to a folder, the desktop is
photographed at each step there. Exits non-zero when a check fails.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_interface_test as ui  # noqa: E402  (the shared accessibility helpers)

import pyatspi  # noqa: E402

check, wait, xdotool = ui.check, ui.wait, ui.xdotool
EDGE = os.environ.get("QUILLET_DESKTOP_TRAY_EDGE", "top")
NAME = re.compile(r"^Recording (\d{4}-\d{2}-\d{2}) at (\d{2})\.(\d{2})\.(\d{2})\.mp4$")


def photograph(step):
    folder = os.environ.get("QUILLET_TEST_SCREENSHOTS")
    if folder:
        time.sleep(0.4)  # the compositor's next frame
        subprocess.run(["import", "-window", "root", os.path.join(folder, f"{EDGE}-{step}.png")],
                       capture_output=True)


def movies():
    return os.path.join(os.environ["HOME"], "Videos")


def unfinished():
    return sorted(glob.glob(os.path.join(movies(), "Quillet", "Unfinished", "*")))


def workarea():
    values = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True,
                            text=True).stdout.split("=")[1]
    x, y, w, h = (int(v) for v in values.replace(" ", "").split(",")[:4])
    return x, y, w, h


def visible_geometry(pattern):
    ids = xdotool("search", "--onlyvisible", "--name", pattern).split()
    return ui.geometry(ids[0]) if ids else None


def centre(node):
    x, y, w, h = ui.extents(node)
    return x + w // 2, y + h // 2


def press_key(name):
    xdotool("keydown", name, "sleep", "0.1", "keyup", name)


def switch(app, name):
    """The switch of an options row (beside its label of the same name)."""
    found = app.all(lambda n: n.name == name and n.getRoleName() != "label" and ui.showing(n))
    return found[0] if found else None


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


class Quillet(ui.App):
    """Quillet started with an environment of its own."""

    started = []

    def __init__(self, path, **env):
        self.watch = []
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **env)
        log = open(os.environ.get("QUILLET_TEST_APP_LOG", os.devnull), "a")
        self.process = subprocess.Popen([path], env=environment, stdout=log, stderr=log)
        Quillet.started.append(self)
        # Every place the panel is seen mapped at, from its first moment
        # until well after it settled.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            place = visible_geometry("^Quillet$")
            if place and (not self.watch or self.watch[-1] != place):
                if not self.watch:
                    deadline = time.monotonic() + 1.5
                self.watch.append(place)
            time.sleep(0.005)
        self.node = wait(self._find, 15)

    def quit(self):
        if self in Quillet.started:
            Quillet.started.remove(self)
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class Tray:
    def __init__(self):
        self.window = wait(lambda: ui.window_named("^Quillet capture controls$"), 10)
        self.box = ui.geometry(self.window) if self.window else None

    def click(self):
        x, y, w, h = self.box
        ui.click(x + w // 2, y + h // 2)


def anchored(panel, tray, what):
    """The edge nearest the tray is 8 from it (or from the area it leaves)."""
    x, y, w, h = panel
    ix, iy, iw, ih = tray.box
    ax, ay, aw, ah = workarea()
    if EDGE == "top":
        return check(y == iy + ih + 8, f"{what}: the top edge is 8 below the tray icon ({y})")
    expected = min(iy - 8, ay + ah - 8)
    return check(y + h == expected, f"{what}: the bottom edge is 8 above the tray ({y + h} "
                                    f"against {expected})")


def panel_now():
    return wait(lambda: visible_geometry("^Quillet$"), 5)


def settled_panel(previous_height=None):
    """The panel's geometry once a change of height has been carried out."""
    deadline = time.monotonic() + 5
    place = panel_now()
    while time.monotonic() < deadline:
        time.sleep(0.15)
        again = panel_now()
        if again == place and (previous_height is None or again[3] != previous_height):
            return again
        place = again
    return place


def click_control(app, name, role=None):
    node = wait(lambda: app.control(name, role), 5)
    if not check(node is not None, f"'{name}' is on screen"):
        return None
    ui.click(*centre(node))
    return node


def save_dialog(app):
    return wait(lambda: next((c for c in app.node if c is not None and ui.showing(c)
                              and c.name == "Name your recording"), None), 20)


def file_name_field(app):
    """The dialog's name field: its text and what of it is selected."""
    def find():
        for node in app.all(lambda n: n.getRoleName() in ("text", "entry") and ui.showing(n)):
            try:
                text = node.queryText()
                value = text.getText(0, -1)
            except Exception:
                continue
            if value.startswith("Recording "):
                selection = text.getSelection(0) if text.getNSelections() > 0 else (0, 0)
                return value, tuple(selection)
        return None
    return wait(find, 5)


def proposed_time(name):
    match = NAME.match(name)
    if not match:
        return None
    return time.mktime(time.strptime(f"{match[1]} {match[2]}:{match[3]}:{match[4]}",
                                     "%Y-%m-%d %H:%M:%S"))


def record_with_enter(app):
    """Record pressed with the pointer, the picker answered with Enter over
    the display; returns the moment the recording began."""
    if not click_control(app, "Record"):
        return None
    picker = wait(lambda: visible_geometry("^Quillet picker$"), 5)
    if not check(picker is not None, "Record opens the display picker"):
        return None
    photograph("picker")
    time.sleep(0.5)  # the picker holds the keyboard once it is up
    xdotool("mousemove", "1000", "600")  # over the display, on nothing of ours
    time.sleep(0.2)
    press_key("Return")
    began = time.time()
    notch = wait(lambda: visible_geometry("^Quillet recording$"), 10)
    check(notch is not None, "Enter records the display under the pointer")
    return began


def stop_with_the_indicator(app):
    stop = wait(lambda: app.control("Stop recording and save"), 5)
    if not check(stop is not None, "the indicator's stop button is there"):
        return False
    x, y, w, h = ui.extents(stop)
    check(w >= 28 and h >= 28, f"the stop button is at least 28 x 28: {w} x {h}")
    ui.click(x + w // 2, y + h // 2)
    return check(save_dialog(app) is not None, "a click on it stops and opens the save dialog")


def first_use(path):
    app = Quillet(path)
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    tray = Tray()
    if not check(tray.box is not None, "the tray icon is there"):
        return
    panel = panel_now()
    if not check(panel is not None, "a normal launch opens the panel"):
        return
    # Mapped once, at its place: never elsewhere first.
    check(len(app.watch) == 1, f"the panel is first shown where it stays: {app.watch}")
    anchored(panel, tray, "at launch")
    photograph("launch")

    # The other tab is as tall: nothing jumps.
    click_control(app, "Screenshot")
    check(wait(lambda: app.control("Capture")) is not None, "the screenshot tab opens")
    time.sleep(0.3)
    check(panel_now() == panel, f"at the same place and height: {panel_now()}")
    photograph("screenshot-tab")
    click_control(app, "Record video")
    wait(lambda: app.control("Record"))

    # A menu from the panel, in the panel's colours.
    click_control(app, "Record source: Display")
    time.sleep(0.5)
    photograph("menu")
    press_key("Escape")
    check(wait(lambda: visible_geometry("^Quillet$") is not None), "Escape closes the menu only")

    # Every change of height keeps the edge nearest the tray: real clicks.
    click_control(app, "Capture options")
    expanded = settled_panel(panel[3])
    check(expanded[3] > panel[3] + 100, f"the options open the panel: {expanded[3]}")
    anchored(expanded, tray, "with the options open")
    photograph("options")

    # The launch values, then both switched off by the user.
    sound = wait(lambda: app.control("System sound"))
    cursor = wait(lambda: switch(app, "Show cursor"))
    if not check(sound is not None and cursor is not None, "the inputs are there"):
        return
    # Qt 6.4's bridge has no toggle-button role and no checkable state: the
    # checked state is what says on.
    check(checked(sound) and sound.description == "",
          f"System sound is checked at launch, with no 'On' in its description "
          f"({sound.getRoleName()}, {sound.description!r})")
    check(checked(cursor), "Show cursor is on at launch")
    ui.click(*centre(sound))
    check(wait(lambda: not checked(sound)), "a click turns System sound off")
    ui.click(*centre(cursor))
    check(wait(lambda: not checked(cursor)), "a click turns Show cursor off")
    check(wait(lambda: app.control("Whole display · no sound · 30 fps")) is not None,
          "the summary says no sound is recorded")
    click_control(app, "Capture options")
    collapsed = settled_panel(expanded[3])
    anchored(collapsed, tray, "with the options closed")
    check(collapsed[3] == panel[3], f"and back at its height: {collapsed[3]}")

    # Hovering the options button: its tip is the action, above the row.
    x, y = centre(app.control("Capture options"))
    xdotool("mousemove", str(x - 120), str(y))
    time.sleep(0.3)
    xdotool("mousemove", str(x), str(y))
    time.sleep(1.2)
    photograph("tooltip")

    # A recording with the picker's Enter, stopped at the indicator, saved
    # under the proposed name.
    began = record_with_enter(app)
    if began is None:
        return
    _, iy, _, _ = visible_geometry("^Quillet recording$")
    check(iy == workarea()[1], f"the indicator hangs at the top of the free area: y {iy}")
    photograph("recording")
    time.sleep(2)
    if not stop_with_the_indicator(app):
        return
    field = file_name_field(app)
    if check(field is not None, "the dialog proposes a name"):
        name, selection = field
        check(NAME.match(name) is not None, f"the name reads 'Recording <date> at <time>.mp4': {name!r}")
        stamp = proposed_time(name)
        check(stamp is not None and abs(stamp - began) < 4,
              f"in local time, when the recording began: {name}")
        check(selection == (0, len(name) - 4), f"only the name is selected, not '.mp4': {selection}")
    photograph("dialog")
    press_key("Return")
    saved = os.path.join(movies(), field[0]) if field else None
    check(saved is not None and wait(lambda: os.path.exists(saved), 20), f"saved as {saved}")
    check(wait(lambda: unfinished() == [], 10), "and its working folder is gone")

    # The next recording starts as Quillet did.
    tray.click()
    panel = panel_now()
    anchored(panel, tray, "after a save")
    sound = wait(lambda: app.control("System sound"))
    check(sound is not None and wait(lambda: checked(sound)), "System sound is on again after the save")
    click_control(app, "Capture options")
    settled_panel(panel[3])
    cursor = wait(lambda: switch(app, "Show cursor"))
    check(cursor is not None and checked(cursor), "Show cursor is on again after the save")
    check(wait(lambda: app.control("Whole display · sound · 30 fps")) is not None,
          "the summary says sound is recorded")
    click_control(app, "Capture options")
    settled_panel()

    # A cancelled save: said plainly, once, and Finish… takes the same
    # recording up with its own time.
    began = record_with_enter(app)
    if began is None:
        return
    time.sleep(1)
    if not stop_with_the_indicator(app):
        return
    press_key("Escape")
    notice = wait(lambda: app.control(
        "Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save it."), 10)
    check(notice is not None, "the panel comes back with a notice that the recording is kept")
    check(not app.all(lambda n: (n.name or "").endswith("unfinished recording") and ui.showing(n)),
          "and does not list the same recording again as unfinished")
    kept = wait(lambda: app.control("Finish…"), 5)
    panel = settled_panel()
    anchored(panel, tray, "with the notice")
    photograph("kept")
    check(len(unfinished()) == 1, f"the recording waits in its folder: {unfinished()}")
    time.sleep(2.5)  # Finish… is pressed well after the recording began
    if kept:
        ui.click(*centre(kept))
    if check(save_dialog(app) is not None, "Finish… opens the save dialog again"):
        field = file_name_field(app)
        stamp = proposed_time(field[0]) if field else None
        check(stamp is not None and abs(stamp - began) < 3,
              f"it proposes the recording's own time, not the click's: {field}")
        press_key("Return")
        check(wait(lambda: unfinished() == [], 20), "saving it removes its folder")

    # Quit with the pointer, as a person does.
    if visible_geometry("^Quillet$") is None:
        tray.click()
        panel_now()
    click_control(app, "Capture options")
    quit_button = click_control(app, "Quit Quillet")
    if quit_button:
        try:
            check(app.process.wait(timeout=10) == 0, "'Quit Quillet' ends Quillet")
        except subprocess.TimeoutExpired:
            check(False, "'Quit Quillet' ends Quillet")
    app.quit()


def without_sound_server(path):
    """Record says what is missing before any picker, and leaves no folder."""
    app = Quillet(path, PULSE_SERVER="unix:/nonexistent/quillet-test-socket")
    if not check(app.node is not None, "Quillet starts without a sound server"):
        return
    if not check(panel_now() is not None, "its panel opens"):
        return
    summary = wait(lambda: app.control("Whole display · sound unavailable · 30 fps"), 10)
    check(summary is not None, "the summary says the sound cannot be had")
    sound = app.control("System sound")
    check(sound is not None and sound.description == "Unavailable: No sound server is running.",
          f"System sound says why: {sound.description if sound else None!r}")
    photograph("no-sound-server")
    before = unfinished()
    click_control(app, "Record")
    message = ("No sound server is running, so there is no system sound to record. Turn System "
               "sound off to record without it.")
    check(wait(lambda: app.control(message), 5) is not None, "Record says what is missing")
    time.sleep(1)
    check(visible_geometry("^Quillet picker$") is None, "and no picker opens")
    check(unfinished() == before, "and no folder is left behind")
    check(visible_geometry("^Quillet$") is not None, "the panel stays open with the message")
    photograph("no-sound-server-record")
    app.quit()


def main(path):
    # A home of its own: what other tests left unfinished is not offered here.
    home = tempfile.mkdtemp(prefix="quillet-first-use-")
    for folder in ("Videos", "Pictures"):
        os.makedirs(os.path.join(home, folder))
    os.environ["HOME"] = home
    # The save dialog as it was; the finish window has a test of its own.
    ui.set_option("finishWindow", "false")
    try:
        first_use(path)
    finally:
        ui.set_option("finishWindow", "true")
        for app in list(Quillet.started):
            app.quit()
    try:
        without_sound_server(path)
    finally:
        for app in list(Quillet.started):
            app.quit()


if __name__ == "__main__":
    ui.run_as_script(main, sys.argv[1:2])
