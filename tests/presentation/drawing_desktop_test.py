#!/usr/bin/python3
"""Live drawing during a display recording, driven as a user would, inside
the private desktop:

    scripts/desktop run -- /usr/bin/python3 tests/presentation/drawing_desktop_test.py \\
        build/quillet build/tests/sidecar_probe
    scripts/desktop run --no-compositor -- /usr/bin/python3 \\
        tests/presentation/drawing_desktop_test.py --no-compositor build/quillet build/tests/sidecar_probe

The panel and the drawing toolbar are pressed through the accessibility
tree; the drawing is real pointer input with held buttons (xdotool); the
saved movie is decoded with ffmpeg and the recovery copy read with the
sidecar document's own decoder. A second recording keeps the Pen selected
while the triple-Alt area selection is cancelled, the tray icon and the
indicator's stop button are clicked with the real pointer: none of those
is a mark, and what is drawn after the selection is on screen and in the
movie. Without a compositing manager it checks that switching the drawing
tools on is refused with the gate's words while the recording goes on. Runs
with the tray at the top or the bottom (QUILLET_DESKTOP_TRAY_EDGE). Exits
non-zero when a check fails.
"""

import glob
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import atspi_interface_test as ui  # noqa: E402  (the shared accessibility helpers)

check, wait, press, xdotool, click = ui.check, ui.wait, ui.press, ui.xdotool, ui.click

SCREEN_W, SCREEN_H = 1920, 1080
# The tray's bar takes 28 pixels at its edge; the toolbar sits 24 above the
# bottom of what is left.
TRAY_EDGE = os.environ.get("QUILLET_DESKTOP_TRAY_EDGE", "top")
USABLE_BOTTOM = SCREEN_H - (28 if TRAY_EDGE == "bottom" else 0)
TOOLBAR = (715, USABLE_BOTTOM - 24 - 78, 490, 78)
# The mark colour, RGB (1.0, 0.25, 0.2).
PEN = (255, 64, 51)
FRAMES = "/tmp/quillet-drawing-frames"


def movies():
    return os.path.join(os.environ["HOME"], "Videos")


def working_folder():
    folders = glob.glob(os.path.join(movies(), "Quillet", "Unfinished", "*"))
    return max(folders, key=os.path.getmtime) if folders else None


class Sidecar:
    def __init__(self, probe, folder):
        self.probe = probe
        self.path = os.path.join(folder, "Annotations.json")

    def read(self):
        """The recovery copy through the document's decoder, or None."""
        if not os.path.exists(self.path):
            return None
        out = subprocess.run([self.probe, self.path], capture_output=True, text=True)
        if out.returncode != 0:
            check(False, f"Annotations.json decodes as the sidecar document: {out.stdout.strip()}")
            return None
        return json.loads(out.stdout)


def window_state(name):
    """(viewable, override-redirect, geometry) of our top-level window with this name."""
    ids = xdotool("search", "--name", f"^{name}$").split()
    for window in ids:
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        geometry = tuple(int(fields.get(k, "0")) for k in
                         ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        return (fields.get("Map State") == "IsViewable",
                fields.get("Override Redirect State") == "yes", geometry)
    return (False, False, None)


def drag(points, hold=0.02, escape_after=None):
    """Presses at the first point, moves through the rest and releases; with
    escape_after, Escape is pressed after that many moves, still held."""
    xdotool("mousemove", str(points[0][0]), str(points[0][1]))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    for i, (x, y) in enumerate(points[1:], 1):
        time.sleep(hold)
        xdotool("mousemove", str(x), str(y))
        if escape_after == i:
            time.sleep(0.1)
            xdotool("keydown", "Escape")
            time.sleep(0.1)
            xdotool("keyup", "Escape")
            time.sleep(0.2)
    time.sleep(0.1)
    xdotool("mouseup", "1")


def line(a, b, steps):
    return [(round(a[0] + (b[0] - a[0]) * i / steps), round(a[1] + (b[1] - a[1]) * i / steps))
            for i in range(steps + 1)]


def frame_times(movie):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=pts_time", "-of", "csv=p=0", movie], capture_output=True, text=True)
    return sorted(float(t) for t in out.stdout.split() if t.strip())


def shown_at(times, seconds):
    """The time of the frame on screen at `seconds`: a still screen gives no
    new frames, so it is the last one at or before it."""
    earlier = [t for t in times if t <= seconds + 1e-6]
    return earlier[-1] if earlier else None


def frame_at(movie, times, seconds):
    """The decoded frame shown at `seconds`, as RGB bytes."""
    at = shown_at(times, seconds)
    if at is None:
        return None
    out = subprocess.run(["ffmpeg", "-v", "error", "-ss", f"{at:.6f}", "-i", movie,
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True)
    return out.stdout if len(out.stdout) == SCREEN_W * SCREEN_H * 3 else None


def save_png(movie, times, seconds, name):
    at = shown_at(times, seconds)
    if at is not None:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", f"{at:.6f}", "-i", movie,
                        "-frames:v", "1", os.path.join(FRAMES, name)])


def is_pen(frame, x, y):
    """The pen colour around a point (chroma is shared by 2 x 2 pixels, so
    the best of a small neighbourhood counts)."""
    best = None
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            i = ((y + dy) * SCREEN_W + x + dx) * 3
            r, g, b = frame[i], frame[i + 1], frame[i + 2]
            distance = abs(r - PEN[0]) + abs(g - PEN[1]) + abs(b - PEN[2])
            best = distance if best is None else min(best, distance)
    return best < 90


def drawing_on(app):
    """Whether the Drawing tools toggle reads on: its checked state."""
    switch = app.control("Drawing tools")
    return None if switch is None else switch.getState().contains(ui.pyatspi.STATE_CHECKED)


def status(app):
    found = app.all(lambda n: (n.name or "").startswith("Drawing ·") or
                    (n.name or "").startswith("Annotation limit"))
    return found[0].name if found else None


def start_recording(app, tray):
    """Record pressed in the panel, the picker answered by a click."""
    press(app.control("Record"))
    wait(lambda: app.window("Quillet") is None)
    time.sleep(0.5)  # the picker grabs the pointer once it is up
    click(SCREEN_W // 2, SCREEN_H // 2)
    return wait(lambda: app.window("Quillet recording"), 10) is not None


def open_panel(app, tray):
    ix, iy, iw, ih = ui.geometry(tray)
    click(ix + iw // 2, iy + ih // 2)
    return wait(lambda: app.window("Quillet"), 5)


def stop_and_save(app, name):
    stop = wait(lambda: app.control("Stop recording and save"), 5)
    if not check(stop is not None, "'Stop recording and save' is there"):
        return None
    press(stop)
    return save_as(app, name)


def name_field(app, name):
    """The save dialog's name field, showing the proposed name or `name`,
    and its text; or None."""
    for node in app.all(lambda n: n.getRoleName() in ("text", "entry") and ui.showing(n)):
        try:
            text = node.queryText().getText(0, -1)
        except Exception:
            continue
        if text.startswith("Recording ") or text == name:
            return node, text
    return None


def save_as(app, name):
    """Names the movie in the save dialog once it is up; its path, or None."""
    dialog = wait(lambda: [c for c in app.node if c is not None and ui.showing(c)
                           and not (c.name or "").startswith("Quillet")], 20)
    if not check(bool(dialog), "the save dialog opens"):
        return None
    # Typed into the name field once it shows the proposed name, and again
    # while it does not read what was typed: on a busy machine the dialog is
    # up before it takes the keyboard.
    for _ in range(3):
        field = wait(lambda: name_field(app, name), 5)
        if field is None:
            break
        x, y, w, h = ui.extents(field[0])
        ui.click(x + w // 2, y + h // 2)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", name)
        if wait(lambda: (name_field(app, name) or (None, ""))[1] == name, 3):
            break
    xdotool("key", "Return")
    movie = os.path.join(movies(), name + ".mp4")
    saved = wait(lambda: os.path.exists(movie) and not glob.glob(movies() + "/.*" + name + "*"), 30)
    check(bool(saved), f"the movie is saved as {movie}")
    time.sleep(1)
    return movie if saved else None


def drawing(app, probe):
    tray = wait(lambda: ui.window_named("^Quillet capture controls$"), 10)
    if not check(tray is not None and wait(lambda: app.window("Quillet"), 10) is not None,
                 "the panel and the tray icon are up"):
        return
    # A window that reports the clicks it gets.
    xev = subprocess.Popen(["xev", "-geometry", "360x240+1460+140", "-event", "button"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    presses = []
    threading.Thread(target=lambda: [presses.append(l) for l in xev.stdout
                                     if l.startswith("ButtonPress")], daemon=True).start()
    time.sleep(0.5)
    # Start with the panel in front again (xev took the focus).
    if app.window("Quillet") is None:
        open_panel(app, tray)

    switch = wait(lambda: app.control("Drawing tools"))
    press(switch)
    check(wait(lambda: drawing_on(app) is True), "'Drawing tools' turns on")
    if not check(start_recording(app, tray), "the recording starts"):
        return
    toolbar = wait(lambda: app.window("Quillet drawing tools"), 10)
    if not check(toolbar is not None, "the drawing toolbar appears"):
        return
    check(ui.extents(toolbar) == TOOLBAR,
          f"the toolbar is 490 x 78, centred 24 above the bottom: {ui.extents(toolbar)}")
    viewable, unmanaged, geometry = window_state("Quillet drawing")
    check(viewable and unmanaged and geometry == (0, 0, SCREEN_W, SCREEN_H),
          f"the overlay lies unmanaged over the whole display: {viewable} {unmanaged} {geometry}")
    folder = working_folder()
    sidecar = Sidecar(probe, folder)
    subprocess.run(["import", "-window", "root", os.path.join(FRAMES, "desktop-toolbar.png")])

    # Interact: a click lands on the window below the overlay.
    presses.clear()
    click(1640, 260)
    clicked = wait(lambda: len(presses) > 0, 3)
    check(bool(clicked), "with Interact a click reaches the window below the overlay")

    # The pen: a line across the screen.
    press(app.control("Pen"))
    check(wait(lambda: status(app) == "Drawing · Pen"), f"'Pen' is chosen: {status(app)}")
    check(app.all(lambda n: n.name == "Esc  Interact   Ctrl+Z  Undo") != [],
          "the hint reads 'Esc  Interact   Ctrl+Z  Undo'")
    time.sleep(0.3)
    pen_from, pen_to = (200, 400), (1000, 400)
    drag(line(pen_from, pen_to, 40))
    document = wait(lambda: (lambda d: d if d and d["marks"] else None)(sidecar.read()), 5)
    pen = document["marks"][0] if document else None
    if check(pen is not None and pen["tool"] == "pen" and pen["ended"] is None,
             "Annotations.json holds the open pen mark after the release"):
        first, last = pen["points"][0], pen["points"][-1]
        check(abs(first[0] - 200 / 1920) < 0.002 and abs(first[1] - 400 / 1080) < 0.002 and
              abs(last[0] - 1000 / 1920) < 0.002, f"its points are the drag's: {first} {last}")
        check(all(b >= a for a, b in zip(pen["samples"], pen["samples"][1:])),
              "its sample times never decrease")
    time.sleep(1.0)

    # Ctrl+Z hides it from now on.
    xdotool("key", "ctrl+z")
    document = wait(lambda: (lambda d: d if d and d["marks"][0]["ended"] else None)(sidecar.read()), 5)
    check(document is not None, "Ctrl+Z ends the mark in Annotations.json")
    undone = document["marks"][0]["ended"] if document else None
    time.sleep(0.5)

    # Escape during a drag ends the mark; the release adds nothing.
    drag(line((300, 700), (900, 760), 30), escape_after=12)
    check(wait(lambda: status(app) == "Drawing · Interact"), f"Escape returns to Interact: {status(app)}")
    document = sidecar.read()
    escaped = document["marks"][1] if document and len(document["marks"]) > 1 else None
    check(escaped is not None and escaped["ended"] is not None and len(escaped["points"]) <= 14,
          f"the escaped mark is hidden and has only the points before Escape: "
          f"{len(escaped['points']) if escaped else None}")

    # The other tools, for the eye (the frames go to /tmp/quillet-drawing-frames).
    shapes = [("Arrow", line((1100, 200), (1500, 500), 20)),
              ("Rectangle", line((150, 800), (500, 980), 20)),
              ("Circle", line((1200, 650), (1650, 950), 20))]
    for tool, points in shapes:
        press(app.control(tool))
        wait(lambda: status(app) == "Drawing · " + tool)
        time.sleep(0.2)
        drag(points)
        time.sleep(0.3)
    pointer_times = {}
    for tool in ("Laser", "Hand"):
        press(app.control(tool))
        wait(lambda: status(app) == "Drawing · " + tool)
        xdotool("mousemove", "700", "550")
        for i in range(40):
            xdotool("mousemove", str(700 + 8 * i), str(550 + 3 * i))
            time.sleep(0.02)
        pointer_times[tool] = time.monotonic()
        time.sleep(0.05)
    # The toolbar's undo hides the circle, and writes the recovery copy.
    press(app.control("Undo drawing"))
    done = app.control("Done")
    press(done)
    check(wait(lambda: status(app) == "Drawing · Interact"), "'Done' returns to Interact")
    check(app.all(lambda n: n.name == "Drag this bar to move") != [],
          "the hint reads 'Drag this bar to move'")
    # Dragged by its background (beside the hint), the bar moves.
    bx, by = TOOLBAR[:2]
    drag(line((bx + 300, by + 62), (bx + 200, by - 138), 10))
    bar = app.window("Quillet drawing tools")
    check(bar is not None and ui.extents(bar)[:2] == (bx - 100, by - 200),
          f"dragging the bar moves it: {ui.extents(bar) if bar else None}")
    document = sidecar.read() or {"marks": [], "pointers": []}
    check([m["tool"] for m in document["marks"]] == ["pen", "pen", "arrow", "rectangle", "circle"],
          f"the marks are in Annotations.json: {[m['tool'] for m in document['marks']]}")
    check([m["ended"] is not None for m in document["marks"]] == [True, True, False, False, True],
          "'Undo drawing' hid the circle")
    styles = {p["style"] for p in document["pointers"] if p["point"]}
    check({"laser", "hand"} <= styles, f"and the pointer samples: {styles}")

    # Drawing tools off during the recording: overlay and toolbar go, the
    # recording goes on.
    if check(open_panel(app, tray) is not None, "the panel opens during the recording"):
        press(wait(lambda: app.control("Drawing tools")))
        check(wait(lambda: app.window("Quillet drawing tools") is None, 5), "the toolbar goes")
        check(wait(lambda: not window_state("Quillet drawing")[0], 5), "the overlay goes")
        check(wait(lambda: drawing_on(app) is False), "'Drawing tools' reads Off")
        xdotool("key", "Escape")
    def duration():
        found = app.all(lambda n: (n.name or "").startswith("Recording duration"))
        return found[0].name if found else None
    before = duration()
    check(wait(lambda: duration() not in (None, before), 5) and
          app.window("Quillet recording") is not None,
          f"the recording goes on: {before} -> {duration()}")

    movie = stop_and_save(app, "drawing")
    xev.terminate()
    if not movie:
        return
    check_drawing_movie(movie, pen, undone, document)
    pen_keeps_our_controls_in_reach(app, probe, tray)


def check_drawing_movie(movie, pen, undone, document):
    # The movie shows the pen line from the moment it was drawn until the undo.
    times = frame_times(movie)
    began, drawn = pen["samples"][0], pen["samples"][-1]
    xs = [260, 400, 600, 800, 940]
    cases = [
        ("before the press", began - 0.4, [False] * 5),
        ("half way through the drag", began + (drawn - began) * 0.5, [True, True, None, False, False]),
        ("after the release", drawn + 0.3, [True] * 5),
        ("just before the undo", undone - 0.15, [True] * 5),
        ("after the undo", undone + 0.3, [False] * 5),
    ]
    for what, at, expected in cases:
        frame = frame_at(movie, times, at)
        if not check(frame is not None, f"a frame decodes at {at:.2f} s ({what})"):
            continue
        seen = [is_pen(frame, x, 400) for x in xs]
        check(all(e is None or e == s for e, s in zip(expected, seen)),
              f"{what} ({at:.2f} s): pen colour along the line {seen}")
    save_png(movie, times, began + (drawn - began) * 0.5, "pen-half-way.png")
    save_png(movie, times, drawn + 0.3, "pen-drawn.png")
    save_png(movie, times, undone + 0.3, "pen-undone.png")
    if document["marks"]:
        last_shape = document["marks"][-1]
        save_png(movie, times, last_shape["samples"][-1] + 0.2, "shapes.png")
    laser = [p["time"] for p in document["pointers"] if p["style"] == "laser" and p["point"]]
    hand = [p["time"] for p in document["pointers"] if p["style"] == "hand" and p["point"]]
    # Half way through each pointer's motion.
    if laser:
        save_png(movie, times, laser[len(laser) // 2], "laser.png")
    if hand:
        save_png(movie, times, hand[len(hand) // 2], "hand.png")


def in_window(app, window, name):
    """The showing control with this name inside our window with this name."""
    top = app.window(window)
    if top is None:
        return None
    found = []

    def walk(node):
        try:
            if node.name == name and ui.showing(node):
                found.append(node)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i))
        except Exception:
            pass
    walk(top)
    return found[0] if found else None


def marks_in(sidecar):
    document = sidecar.read()
    return len(document["marks"]) if document else 0


def selecting_area():
    """Whether Quillet's own area selection is up."""
    return window_state("Quillet area selection")[0]


def pen_on_screen(x, y):
    """Whether the screen shows the pen colour within 2 pixels of a point."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"5x5+{x - 2}+{y - 2}", "-depth",
                          "8", "rgb:-"], capture_output=True).stdout
    pixels = [out[i:i + 3] for i in range(0, len(out) - 2, 3)]
    return any(abs(p[0] - PEN[0]) + abs(p[1] - PEN[1]) + abs(p[2] - PEN[2]) < 90 for p in pixels)


def pen_keeps_our_controls_in_reach(app, probe, tray):
    """With the Pen selected: a cancelled triple-Alt selection leaves the
    overlay drawing; the tray icon and the indicator's stop take their real
    clicks and neither is a mark."""
    if app.window("Quillet") is None:
        open_panel(app, tray)
    press(wait(lambda: app.control("Drawing tools")))
    check(wait(lambda: drawing_on(app) is True), "'Drawing tools' turns on again")
    if not check(start_recording(app, tray), "a second recording starts"):
        return
    if not check(wait(lambda: app.control("Pen"), 10) is not None, "the toolbar is back"):
        return
    sidecar = Sidecar(probe, working_folder())
    press(app.control("Pen"))
    check(wait(lambda: status(app) == "Drawing · Pen"), f"'Pen' is chosen: {status(app)}")
    time.sleep(0.5)

    # Three Alt taps while the overlay has the keyboard; the area is cancelled.
    for _ in range(3):
        xdotool("keydown", "alt", "sleep", "0.1", "keyup", "alt", "sleep", "0.15")
    check(wait(lambda: selecting_area(), 5), "three Alt taps with the Pen start the area selection")
    time.sleep(0.5)  # the selection grabs the keyboard once it is up
    xdotool("keydown", "Escape", "sleep", "0.1", "keyup", "Escape")
    check(wait(lambda: not selecting_area(), 5), "Escape cancels it")
    time.sleep(0.5)
    check(window_state("Quillet drawing")[0] and app.window("Quillet drawing tools") is not None,
          "the overlay and the toolbar are still up")
    check(status(app) == "Drawing · Pen", f"and the Pen is still chosen: {status(app)}")

    # Drawn after the selection: on screen at once.
    y = 620
    drag(line((300, y), (900, y), 30))
    check(wait(lambda: marks_in(sidecar) == 1, 5), "the line after the selection is a mark")
    drawn = sidecar.read()["marks"][0]["samples"][-1] if marks_in(sidecar) else None
    check(wait(lambda: pen_on_screen(600, y), 3), "and it is on screen")
    subprocess.run(["import", "-window", "root", os.path.join(FRAMES, f"pen-after-alt-{TRAY_EDGE}.png")])

    # The tray icon takes its clicks: the panel opens and closes, no mark.
    ix, iy, iw, ih = ui.geometry(tray)
    click(ix + iw // 2, iy + ih // 2)
    check(wait(lambda: app.window("Quillet"), 5) is not None,
          "with the Pen, a click on the tray icon opens the panel")
    click(ix + iw // 2, iy + ih // 2)
    check(wait(lambda: app.window("Quillet") is None, 5), "and another one closes it")
    check(marks_in(sidecar) == 1, f"neither click is a mark: {marks_in(sidecar)} marks")

    # The indicator's stop, found in the accessibility tree, clicked for real.
    stop = wait(lambda: in_window(app, "Quillet recording", "Stop recording and save"), 5)
    if not check(stop is not None, "the indicator has its stop button"):
        return
    x, w = ui.extents(stop)[0], ui.extents(stop)[2]
    y0, h = ui.extents(stop)[1], ui.extents(stop)[3]
    check(status(app) == "Drawing · Pen", "the Pen is chosen when the stop is clicked")
    click(x + w // 2, y0 + h // 2)
    check(wait(lambda: app.window("Quillet recording") is None, 5),
          "a real click on the indicator's stop with the Pen stops the recording")
    # The stop writes the drawings one last time, before the folder goes.
    check(marks_in(sidecar) == 1, f"and adds no mark: {marks_in(sidecar)} marks")
    movie = save_as(app, f"pen-{TRAY_EDGE}")
    if not movie or drawn is None:
        return
    times = frame_times(movie)
    frame = frame_at(movie, times, drawn + 0.3)
    if check(frame is not None, "a frame decodes after the line"):
        check(all(is_pen(frame, x, y) for x in (400, 600, 800)),
              "the line drawn after the selection is in the movie")
    save_png(movie, times, drawn + 0.3, f"pen-after-alt-movie-{TRAY_EDGE}.png")


def without_compositing(app, probe):
    tray = wait(lambda: ui.window_named("^Quillet capture controls$"), 10)
    if not check(tray is not None and wait(lambda: app.window("Quillet"), 10) is not None,
                 "the panel and the tray icon are up"):
        return
    # Switched on before Record, the capture set-up refuses to start.
    press(wait(lambda: app.control("Drawing tools")))
    check(wait(lambda: drawing_on(app) is True), "'Drawing tools' turns on")
    press(app.control("Record"))
    wait(lambda: app.window("Quillet") is None)
    time.sleep(0.5)
    click(SCREEN_W // 2, SCREEN_H // 2)
    refusal = ("Presentation tools require a compositing window manager. "
               "Turn off Drawing tools to record normally.")
    if app.window("Quillet") is None:
        open_panel(app, tray)
    check(wait(lambda: app.all(lambda n: n.name == refusal), 10),
          "Record with the drawing tools on says to turn them off")
    check(app.window("Quillet recording") is None, "and records nothing")
    press(wait(lambda: app.control("Drawing tools")))
    check(wait(lambda: drawing_on(app) is False), "'Drawing tools' turns off")

    if not check(start_recording(app, tray), "a recording without drawing tools starts"):
        return
    if check(open_panel(app, tray) is not None, "the panel opens during the recording"):
        press(wait(lambda: app.control("Drawing tools")))
        gate = "Presentation tools require a compositing window manager."
        check(wait(lambda: app.control(gate) or app.all(lambda n: n.name == gate), 5),
              "switching the drawing tools on says they need a compositing window manager")
        check(drawing_on(app) is False, "'Drawing tools' stays Off")
        check(app.window("Quillet drawing tools") is None and window_state("Quillet drawing")[1] is False,
              "no toolbar and no overlay")
        xdotool("key", "Escape")
    time.sleep(1.5)
    check(app.window("Quillet recording") is not None, "the recording goes on")
    stop_and_save(app, "no-compositor")


def main(arguments):
    compositing = "--no-compositor" not in arguments
    path, probe = [a for a in arguments if not a.startswith("--")]
    os.makedirs(FRAMES, exist_ok=True)
    # The save dialog as it was; the finish window has a test of its own.
    ui.set_option("finishWindow", "false")
    app = ui.App(path)
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    try:
        (drawing if compositing else without_compositing)(app, probe)
    finally:
        ui.set_option("finishWindow", "true")
        if app.process.poll() is None:
            app.process.terminate()
            app.process.wait(timeout=10)


if __name__ == "__main__":
    ui.run_as_script(main, [sys.argv[1:]])
