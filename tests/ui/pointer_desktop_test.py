#!/usr/bin/python3
"""The panel and the camera bubble driven with the real pointer only (XTest
clicks and drags, as a person does), inside the private desktop, with the
tray at the top or at the bottom:

    scripts/desktop run --tray-edge bottom -- /usr/bin/python3 tests/ui/pointer_desktop_test.py \\
        build/quillet

The accessibility tree only says where things are. With the camera switched
on from the panel, the bubble opens clear of the panel and of the tray; a
click on it neither closes the panel nor moves it; dragged over the panel it
stays below it, so Record still takes its click and starts a recording,
which the indicator's stop then ends. Exits non-zero when a check fails.
"""

import os
import subprocess
import sys
import time

import atspi_interface_test as ui

check, wait, click, xdotool = ui.check, ui.wait, ui.click, ui.xdotool

SCREEN_W, SCREEN_H = 1920, 1080
TRAY_EDGE = os.environ.get("QUILLET_DESKTOP_TRAY_EDGE", "top")
FRAMES = "/tmp/quillet-pointer-frames"


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def frame_of(window):
    """The child of the root window that holds `window` (its window manager
    frame), as xwininfo names it."""
    for line in subprocess.run(["xwininfo", "-id", window, "-tree"], capture_output=True,
                               text=True).stdout.splitlines():
        if "Parent window id:" in line:
            parent = line.split(":", 1)[1].split()[0]
            return window if "root" in line else frame_of(parent)
    return window


def stacking():
    """The root window's children, bottom first."""
    ids = []
    for line in subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                               text=True).stdout.splitlines():
        part = line.strip().split(" ", 1)[0]
        if part.startswith("0x"):
            ids.append(int(part, 16))
    return list(reversed(ids))


def above(upper, lower):
    order = stacking()
    a, b = int(frame_of(upper), 16), int(frame_of(lower), 16)
    return a in order and b in order and order.index(a) > order.index(b)


def drag(start, end, steps=20):
    xdotool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    time.sleep(0.15)
    for i in range(1, steps + 1):
        xdotool("mousemove", str(start[0] + (end[0] - start[0]) * i // steps),
                str(start[1] + (end[1] - start[1]) * i // steps))
        time.sleep(0.02)
    time.sleep(0.1)
    xdotool("mouseup", "1")


def in_window(app, window, name):
    top = app.window(window)
    found = []

    def walk(node):
        try:
            if node.name == name and ui.showing(node):
                found.append(node)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i))
        except Exception:
            pass
    if top is not None:
        walk(top)
    return found[0] if found else None


def main(path):
    os.makedirs(FRAMES, exist_ok=True)
    os.environ["QUILLET_SYNTHETIC_CAMERA"] = "640x480@30"
    app = ui.App(path)
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    try:
        with_the_camera(app)
    finally:
        if app.process.poll() is None:
            app.process.terminate()
            app.process.wait(timeout=10)


def with_the_camera(app):
    tray = wait(lambda: ui.window_named("^Quillet capture controls$"), 10)
    if not check(tray is not None and wait(lambda: app.window("Quillet"), 10) is not None,
                 f"the panel opens at the tray ({TRAY_EDGE})"):
        return
    icon = ui.geometry(tray)
    # Under the tray once the tray says where the icon is.
    wait(lambda: overlaps(ui.extents(app.window("Quillet")), (0, icon[1] - 200, SCREEN_W, 400)), 5)
    time.sleep(0.5)
    panel = ui.extents(app.window("Quillet"))

    camera = wait(lambda: app.control("Camera"), 5)
    click(*centre(ui.extents(camera)))
    bubble = wait(lambda: ui.window_named("^Camera$"), 10)
    if not check(bubble is not None, "a click on Camera opens the bubble"):
        return
    time.sleep(1)
    placed = ui.geometry(bubble)
    tray_row = (0, icon[1], SCREEN_W, icon[3])
    check(not overlaps(placed, panel) and not overlaps(placed, tray_row),
          f"the bubble {placed} clears the panel {panel} and the tray's row {tray_row}")
    corner = (SCREEN_W - 24 - 256, 24 if TRAY_EDGE == "bottom" else SCREEN_H - 24 - 160)
    check(placed[:2] == corner,
          f"it takes the nearest free corner, {'top' if TRAY_EDGE == 'bottom' else 'bottom'} "
          f"right: {placed[:2]}")
    check(above(ui.window_named("^Quillet$"), bubble), "the panel is stacked above the bubble")
    subprocess.run(["import", "-window", "root", os.path.join(FRAMES, f"bubble-{TRAY_EDGE}.png")])

    # A click on the bubble is no drag and keeps the panel.
    click(*centre(placed))
    time.sleep(1)
    check(app.window("Quillet") is not None, "a click on the bubble keeps the panel open")
    check(ui.geometry(bubble) == placed, f"and does not move the bubble: {ui.geometry(bubble)}")
    check(above(ui.window_named("^Quillet$"), bubble), "the panel stays above the bubble")

    # Dragged over Record, the bubble stays below the panel.
    record = app.control("Record")
    if not check(record is not None, "Record is there"):
        return
    target = centre(ui.extents(record))
    grip = (placed[0] + 60, placed[1] + 60)
    drag(grip, (target[0] - 40, target[1] - 40))
    time.sleep(1)
    moved = ui.geometry(bubble)
    check(overlaps(moved, ui.extents(record)), f"the bubble is dragged over Record: {moved}")
    check(app.window("Quillet") is not None, "the drag keeps the panel open")
    check(above(ui.window_named("^Quillet$"), bubble), "the panel stays above the dragged bubble")
    subprocess.run(["import", "-window", "root", os.path.join(FRAMES, f"over-record-{TRAY_EDGE}.png")])

    # Record with a real click: the picker, a click on the screen, recording.
    click(*target)
    check(wait(lambda: app.window("Quillet") is None, 5), "a real click on Record takes the panel away")
    time.sleep(0.5)  # the picker grabs the pointer once it is up
    click(SCREEN_W // 2, SCREEN_H // 2)
    if not check(wait(lambda: app.window("Quillet recording"), 10) is not None,
                 "with the camera on, Record starts a recording"):
        return
    time.sleep(1.5)
    stop = wait(lambda: in_window(app, "Quillet recording", "Stop recording and save"), 5)
    if not check(stop is not None, "the indicator has its stop button"):
        return
    click(*centre(ui.extents(stop)))
    check(wait(lambda: app.window("Quillet recording") is None, 5), "a click on its stop ends it")
    dialog = wait(lambda: [c for c in app.node if c is not None and ui.showing(c)
                           and not (c.name or "").startswith("Quillet")], 20)
    check(bool(dialog), "and the save dialog opens")
    xdotool("key", "Escape")


if __name__ == "__main__":
    ui.run_as_script(main, sys.argv[1:2], "scripts/desktop run [--tray-edge bottom] -- ...")
