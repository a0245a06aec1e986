#!/usr/bin/python3
"""The finish window after a real recording, inside the private desktop,
with the tray at the top or at the bottom:

    scripts/desktop run [--tray-edge bottom] -- /usr/bin/python3 tests/ui/finish_window_test.py \\
        build/quillet

A display recording is started from the panel and stopped with the
indicator's button; the finish window opens instead of the save dialog.
Space plays and pauses, the arrows step frames, [ and ] set the trim at the
playhead, a real click on "GIF", "10" and "640" makes a small GIF, Enter
saves it through the file dialog; a second recording is saved as WebM; a
third, with an XTest click at the middle of the screen, gets real clicks on
"Show clicks" and "Zoom to clicks", shows the click's ring in the preview and
is saved as MP4 with the ring in it; a fourth is kept for later with Escape
(its folder stays in Unfinished) and, its input made as a desktop without
clicks and keys keeps it, opened again with Finish…, which says so; with
the option switched off Stop opens the old save dialog. The saved files are decoded with ffprobe and
ffmpeg. Exits non-zero when a check fails.
"""

import glob
import json
import os
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_interface_test as ui  # noqa: E402
import first_use_desktop_test as flow  # noqa: E402

check, wait, xdotool, set_option = ui.check, ui.wait, ui.xdotool, ui.set_option
EDGE = os.environ.get("QUILLET_DESKTOP_TRAY_EDGE", "top")
FPS = 30


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-count_frames",
                          "-of", "json", path], capture_output=True, text=True).stdout
    return json.loads(out or "{}")


def clean_decode(path):
    errors = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"],
                            capture_output=True, text=True).stderr
    return errors.strip() == ""


def clipboard(target):
    return subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                          capture_output=True, text=True).stdout


def value_of(node):
    try:
        return node.queryValue().currentValue
    except Exception:
        return -1.0


def both(*nodes):
    return all(n is not None for n in nodes)


def finish_window(app):
    return wait(lambda: app.window("Finish recording"), 30)


def record(app, seconds=3.0, during=None):
    """A display recording from the panel; returns when the stop is clicked.
    `during` acts a second in, the stop comes `seconds` after the start."""
    tray = flow.Tray()
    if not check(tray.window is not None, "the tray icon is there"):
        return False
    if app.window("Quillet") is None:
        tray.click()
    if not check(wait(lambda: app.window("Quillet"), 10) is not None, "the panel opens"):
        return False
    if not flow.record_with_enter(app):
        return False
    if during:
        time.sleep(1.0)
        during()
        time.sleep(max(0.0, seconds - 1.0))
    else:
        time.sleep(seconds)
    stop = wait(lambda: app.control("Stop recording and save"), 5)
    if not check(stop is not None, "the indicator's stop button is there"):
        return False
    ui.click(*flow.centre(stop))
    return True


def click(app, name, role="push button"):
    node = wait(lambda: app.control(name, role), 5)
    if not check(node is not None, f"'{name}' is in the window"):
        return None
    ui.click(*flow.centre(node))
    return node


def selected(app, name):
    node = app.control(name, "push button")
    return node is not None and node.description == "Selected"


def saved(extension, before):
    def new():
        files = set(glob.glob(os.path.join(flow.movies(), "*" + extension))) - before
        return sorted(files)
    return wait(new, 90)


def accept_save_dialog(app, extension):
    dialog = flow.save_dialog(app)
    if not check(dialog is not None, "Save… opens the save dialog"):
        return False
    field = flow.file_name_field(app)
    check(field is not None and field[0].endswith(extension),
          f"it proposes the recording's name with {extension}: {field and field[0]}")
    time.sleep(0.5)
    flow.press_key("Return")
    return True


def gif_through_the_window(app):
    if not record(app):
        return
    window = finish_window(app)
    if not check(window is not None, f"Stop opens 'Finish recording' ({EDGE})"):
        return
    x, y, w, h = ui.extents(window)
    check(x >= 0 and y >= 0 and x + w <= ui.SCREEN_W and y + h <= ui.SCREEN_H,
          f"on the recorded monitor: {(x, y, w, h)}")
    flow.photograph("finish-window")

    # Space plays and pauses.
    check(wait(lambda: app.control("Play", "push button"), 10) is not None, "it shows 'Play'")
    flow.press_key("space")
    check(wait(lambda: app.control("Pause", "push button"), 5) is not None, "Space plays")
    check(wait(lambda: 'media.name = "Finish recording"' in subprocess.run(
        ["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout, 5),
        "with its sound, through the sound server")
    flow.press_key("space")
    check(wait(lambda: app.control("Play", "push button"), 5) is not None, "Space pauses")

    # Frames stepped with the arrows; [ and ] set the trim at the playhead.
    slider_start = wait(lambda: app.control("Trim start"), 5)
    slider_end = app.control("Trim end")
    position = app.control("Position")
    if not check(both(slider_start, slider_end, position),
                 "the trim handles and the position are accessible sliders"):
        return
    duration = value_of(slider_end)
    # Back to the first frame, then a second on.
    for _ in range(round(value_of(position) * FPS) + 2):
        xdotool("key", "Left")
    for _ in range(FPS):
        xdotool("key", "Right")
    check(wait(lambda: abs(value_of(position) - 1.0) < 0.5 / FPS, 5),
          f"the arrows step by frames: {value_of(position)}")
    flow.press_key("bracketleft")
    check(wait(lambda: abs(value_of(slider_start) - 1.0) < 0.5 / FPS, 5),
          f"[ starts the kept part at the playhead's frame: {value_of(slider_start)}")
    for _ in range(FPS - 1):
        xdotool("key", "Right")
    flow.press_key("bracketright")
    check(wait(lambda: abs(value_of(slider_end) - 2.0) < 0.5 / FPS, 5),
          f"] ends it after the playhead's frame: {value_of(slider_end)} of {duration}")
    check(wait(lambda: app.all(lambda n: (n.name or "").endswith("Length 0:01.0") and ui.showing(n))),
          "the length after trimming is shown")

    # GIF, 10 frames a second, 640 wide, with real clicks.
    click(app, "GIF")
    check(wait(lambda: selected(app, "GIF")), "a click on 'GIF' chooses it")
    check(wait(lambda: app.control("A GIF has no sound.")) is not None, "GIF says it has no sound")
    click(app, "10")
    click(app, "640")
    check(wait(lambda: selected(app, "10") and selected(app, "640")), "10 and 640 are chosen")
    estimate = wait(lambda: next((n.name for n in app.all(
        lambda n: (n.name or "").startswith("About ") and ui.showing(n))), None), 20)
    check(estimate is not None and estimate.endswith("B"), f"the size is estimated: {estimate}")
    flow.photograph("finish-gif")

    before = set(glob.glob(os.path.join(flow.movies(), "*.gif")))
    flow.press_key("Return")
    if not accept_save_dialog(app, ".gif"):
        return
    files = saved(".gif", before)
    if not check(bool(files), "the GIF is saved"):
        return
    gif = files[0]
    info = probe(gif)
    streams = info.get("streams", [])
    video = [s for s in streams if s.get("codec_type") == "video"]
    check(len(streams) == 1 and video and video[0].get("codec_name") == "gif",
          f"one GIF picture stream, no sound: {[s.get('codec_name') for s in streams]}")
    check(video and video[0].get("width") == 640, f"640 wide: {video and video[0].get('width')}")
    length = float(info.get("format", {}).get("duration", 0))
    check(abs(length - 1.0) < 0.15, f"as long as the kept part: {length} s")
    frames = int(video[0].get("nb_read_frames", 0)) if video else 0
    check(1 <= frames <= 10, f"at most 10 frames for a second at 10 fps: {frames}")
    check(clean_decode(gif), "it decodes cleanly")
    mask = os.umask(0)
    os.umask(mask)
    mode = os.stat(gif).st_mode & 0o777
    check(mode == 0o666 & ~mask, f"made as any file of the user's: {oct(mode)}")
    check(wait(lambda: app.window("Finish recording") is None, 5), "the window closes")
    # The saved file goes on the clipboard as a file, with a real click.
    if app.window("Quillet") is None:
        flow.Tray().click()
    copy = wait(lambda: app.control("Copy", "push button"), 10)
    if check(copy is not None, "the panel offers 'Copy' for the saved file"):
        flow.photograph("saved-panel")
        ui.click(*flow.centre(copy))
        targets = wait(lambda: t if "text/uri-list" in (t := clipboard("TARGETS")) else "", 5)
        check("x-special/gnome-copied-files" in targets,
              f"'Copy' puts it on the clipboard as a file: {targets.split()}")
        url = "file://" + urllib.parse.quote(gif)
        check(clipboard("text/uri-list").strip() == url, f"the saved GIF's address: {url}")
        check(clipboard("x-special/gnome-copied-files").split() == ["copy", url],
              "copied, for a file manager to paste")
    xdotool("key", "Escape")


def webm_through_the_window(app):
    if not record(app):
        return
    if not check(finish_window(app) is not None, "the window opens again"):
        return
    click(app, "WebM")
    check(wait(lambda: selected(app, "WebM")), "a click on 'WebM' chooses it")
    check(app.control("A GIF has no sound.") is None, "WebM shows no GIF choices")
    before = set(glob.glob(os.path.join(flow.movies(), "*.webm")))
    save = click(app, "Save…")
    if not save or not accept_save_dialog(app, ".webm"):
        return
    files = saved(".webm", before)
    if not check(bool(files), "the WebM is saved"):
        return
    info = probe(files[0])
    codecs = sorted(s.get("codec_name") for s in info.get("streams", []))
    check("vp9" in codecs and all(c in ("vp9", "opus") for c in codecs),
          f"VP9 picture and Opus sound: {codecs}")
    length = float(info.get("format", {}).get("duration", 0))
    check(length > 2.0, f"the whole recording: {length} s")
    check(clean_decode(files[0]), "it decodes cleanly")
    mask = os.umask(0)
    os.umask(mask)
    check(os.stat(files[0]).st_mode & 0o777 == 0o666 & ~mask, "made as any file of the user's")
    check(wait(lambda: app.window("Finish recording") is None, 5), "the window closes")


def is_ring(r, g, b):
    """The ring's warm yellow, after the movie's 4:2:0 colour and blending."""
    return r > 170 and 100 < g < 235 and b < 110 and r > g + 20


def ring_centre(pixels, width, area):
    """The middle of the ring's pixels in `area` (x, y, w, h) of an RGB
    picture `width` wide, and how many there are; none without any."""
    x0, y0, w, h = area
    xs = ys = n = 0
    for y in range(max(0, y0), y0 + h):
        for x in range(max(0, x0), x0 + w):
            i = (y * width + x) * 3
            if is_ring(pixels[i], pixels[i + 1], pixels[i + 2]):
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n, n) if n else None


def picture_at(path, seconds, width, height):
    """The movie's RGB picture shown at `seconds`."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", f"{seconds:.3f}", "-i", path,
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True).stdout
    return raw if len(raw) == width * height * 3 else None


def screen_picture():
    """The whole screen as RGB, through ffmpeg's x11grab."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size",
                          f"{ui.SCREEN_W}x{ui.SCREEN_H}", "-i", os.environ["DISPLAY"],
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True).stdout
    return raw if len(raw) == ui.SCREEN_W * ui.SCREEN_H * 3 else None


def clicks_through_the_window(app):
    before = set(flow.unfinished())
    middle = (ui.SCREEN_W // 2, ui.SCREEN_H // 2)

    def click_in_the_middle():
        # Then away, so that the pointer drawn in the movie hides no ring.
        xdotool("mousemove", *map(str, middle), "click", "1", "mousemove", "200", "200")

    if not record(app, 3.5, click_in_the_middle):
        return
    if not check(finish_window(app) is not None, "the window opens for the recording with a click"):
        return
    folder = wait(lambda: sorted(set(flow.unfinished()) - before), 10)
    record_path = folder and os.path.join(folder[0], "Input.json")
    if not check(record_path and os.path.isfile(record_path), f"it kept Input.json: {folder}"):
        return
    with open(record_path) as f:
        kept = json.load(f)
    width, height = kept["width"], kept["height"]
    check(kept.get("clicksAndKeys") is True, "the desktop told its clicks and keys")
    presses = [c for c in kept.get("clicks", []) if c.get("pressed")]
    press = min(presses, key=lambda c: abs(c["x"] - width / 2) + abs(c["y"] - height / 2),
                default=None)
    if not check(press is not None and abs(press["x"] - width / 2) <= 2
                 and abs(press["y"] - height / 2) <= 2, f"with the click in the middle: {press}"):
        return

    # The three switches, off until switched on, by name in the tree.
    switches = {name: wait(lambda name=name: flow.switch(app, name), 5)
                for name in ("Show clicks", "Show keys", "Zoom to clicks")}
    if not check(all(switches.values()), f"the three switches are accessible: {list(switches)}"):
        return
    check(all(n.getRoleName() == "check box" and not flow.checked(n) for n in switches.values()),
          "as switches, off")
    check(app.control("Clicks and keys are not available on this desktop.") is None,
          "on X11 no note says clicks and keys are unavailable")
    click(app, "MP4")
    for name in ("Show clicks", "Zoom to clicks"):
        ui.click(*flow.centre(switches[name]))
        check(wait(lambda name=name: flow.checked(switches[name]), 5), f"a click switches on {name}")
    check(not flow.checked(switches["Show keys"]), "Show keys stays off")

    # The preview shows the ring at the click's time.
    position = app.control("Position")
    frames = round((press["t"] + 0.2) * FPS) - round(value_of(position) * FPS)
    xdotool("key", "--delay", "15", *(["Right" if frames > 0 else "Left"] * abs(frames)))
    check(wait(lambda: abs(value_of(position) - (press["t"] + 0.2)) < 1.5 / FPS, 10),
          f"the playhead is at the click: {value_of(position)} for {press['t']}")
    preview = app.control("Preview")
    time.sleep(0.5)
    shown = screen_picture()
    if check(preview is not None and shown is not None, "the preview is on the screen"):
        px, py, pw, ph = ui.extents(preview)
        found = ring_centre(shown, ui.SCREEN_W, (px, py, pw, ph))
        check(found is not None and found[2] > 50
              and abs(found[0] - (px + pw / 2)) < 0.15 * pw
              and abs(found[1] - (py + ph / 2)) < 0.15 * ph,
              f"the preview shows the ring around the middle of {(px, py, pw, ph)}: {found}")
    flow.photograph("finish-clicks")

    before_mp4 = set(glob.glob(os.path.join(flow.movies(), "*.mp4")))
    if not click(app, "Save…") or not accept_save_dialog(app, ".mp4"):
        return
    files = saved(".mp4", before_mp4)
    if not check(bool(files), "the MP4 is saved"):
        return
    check(wait(lambda: app.window("Finish recording") is None, 5), "the window closes")
    # The ring, centred on the click: the zoom is centred there too.
    area = (int(press["x"]) - 90, int(press["y"]) - 90, 180, 180)
    rings = []
    for age in (0.15, 0.2, 0.25, 0.3):
        picture = picture_at(files[0], press["t"] + age, width, height)
        found = picture and ring_centre(picture, width, area)
        if found and found[2] > 50:
            rings.append(found)
    check(bool(rings) and all(abs(x - press["x"]) < 3 and abs(y - press["y"]) < 3
                              for x, y, _ in rings),
          f"the saved MP4 rings the click at {(press['x'], press['y'])}: {rings}")
    plain = picture_at(files[0], max(0.0, press["t"] - 0.5), width, height)
    check(plain is not None and ring_centre(plain, width, area) is None,
          "and has no ring before it")
    check(clean_decode(files[0]), "it decodes cleanly")


def kept_for_later(app):
    before = set(flow.unfinished())
    if not record(app, 1.5):
        return
    if not check(finish_window(app) is not None, "the window opens a third time"):
        return
    time.sleep(0.5)
    flow.press_key("Escape")
    check(wait(lambda: app.window("Finish recording") is None, 5), "Escape closes it")
    kept = wait(lambda: sorted(set(flow.unfinished()) - before), 10)
    check(len(kept) == 1 and os.path.isfile(os.path.join(kept[0], "Screen.mp4")),
          f"and keeps the recording in Unfinished: {kept}")
    # As a desktop that gives no clicks and keys (GNOME on Wayland) keeps it.
    record_path = kept and os.path.join(kept[0], "Input.json")
    if record_path and os.path.isfile(record_path):
        with open(record_path) as f:
            kept_input = json.load(f)
        kept_input.update(clicksAndKeys=False, clicks=[], keys=[], pointer=[])
        with open(record_path, "w") as f:
            json.dump(kept_input, f)
    finish = wait(lambda: app.control("Finish…"), 10)
    if check(finish is not None, "the panel offers 'Finish…'"):
        ui.click(*flow.centre(finish))
        check(finish_window(app) is not None, "Finish… opens the window for the kept recording")
        note = wait(lambda: app.control("Clicks and keys are not available on this desktop."), 5)
        check(note is not None and ui.showing(note),
              "it says clicks and keys are not available on this desktop")
        switches = [flow.switch(app, name) for name in ("Show clicks", "Show keys", "Zoom to clicks")]
        check(all(n is not None and n.description == note.name for n in switches),
              "the switches tell why they are off, without the pointer's positions the zoom too: "
              f"{[n and n.description for n in switches]}")
        if switches[0] is not None:
            ui.click(*flow.centre(switches[0]))
            time.sleep(1.0)
            check(not flow.checked(switches[0]), "a click on 'Show clicks' leaves it off")
        flow.photograph("finish-no-clicks")
        time.sleep(0.5)
        flow.press_key("Escape")
        check(wait(lambda: app.window("Finish recording") is None, 5)
              and os.path.isdir(kept[0]), "and Escape keeps it again")
    xdotool("key", "Escape")


def option_off(path):
    app = flow.Quillet(path)
    try:
        # Switched off in the options with a real click, and remembered.
        if app.window("Quillet") is None:
            flow.Tray().click()
        if not click(app, "Capture options"):
            return
        switch = wait(lambda: flow.switch(app, "Open the finish window after recording"), 5)
        if not check(switch is not None and flow.checked(switch),
                     "the options have 'Open the finish window after recording', on"):
            return
        ui.click(*flow.centre(switch))
        check(wait(lambda: not flow.checked(switch), 5), "a click switches it off")
        xdotool("key", "Escape")
        app.quit()
        app = flow.Quillet(path)
        if not record(app, 1.5):
            return
        check(flow.save_dialog(app) is not None,
              "with the option off, Stop opens the save dialog as before")
        field = flow.file_name_field(app)
        check(field is not None and field[0].endswith(".mp4"), f"for an MP4: {field and field[0]}")
        check(app.window("Finish recording") is None, "and no finish window")
        flow.press_key("Escape")
    finally:
        app.quit()
        set_option("finishWindow", "true")


def monitors():
    """The desktop's monitors as (x, y, w, h), from QUILLET_DESKTOP_MONITORS."""
    found = []
    for monitor in filter(None, os.environ.get("QUILLET_DESKTOP_MONITORS", "").split(",")):
        size, _, place = monitor.partition("+")
        w, h = (int(v) for v in size.split("x"))
        x, y = (int(v) for v in place.split("+")) if place else (0, 0)
        found.append((x, y, w, h))
    return found


def on_the_recorded_monitor(path, monitor):
    """The window opens inside the monitor that was recorded."""
    set_option("finishWindow", "true")
    app = flow.Quillet(path)
    try:
        tray = flow.Tray()
        if app.window("Quillet") is None:
            tray.click()
        if not flow.click_control(app, "Record"):
            return
        wait(lambda: flow.visible_geometry("^Quillet picker$"), 5)
        time.sleep(0.5)
        x, y, w, h = monitor
        xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.2)
        flow.press_key("Return")
        stop = wait(lambda: app.control("Stop recording and save"), 10)
        if not check(stop is not None, f"the monitor at {monitor} is recorded"):
            return
        time.sleep(1.5)
        ui.click(*flow.centre(stop))
        window = finish_window(app)
        if not check(window is not None, "Stop opens 'Finish recording'"):
            return
        time.sleep(0.5)
        wx, wy, ww, wh = ui.geometry(ui.window_named("^Finish recording$"))
        check(x <= wx and y <= wy and wx + ww <= x + w and wy + wh <= y + h,
              f"inside the recorded monitor {monitor}: {(wx, wy, ww, wh)}")
        flow.press_key("Escape")
        check(wait(lambda: app.window("Finish recording") is None, 5), "Escape keeps it for later")
    finally:
        app.quit()


def main(path):
    # On a desk of several monitors: where the window opens, and only that.
    if len(monitors()) > 1:
        on_the_recorded_monitor(path, monitors()[-1])
        return
    set_option("finishWindow", "true")
    set_option("finishFormat", "0")
    app = flow.Quillet(path)
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    try:
        gif_through_the_window(app)
        webm_through_the_window(app)
        clicks_through_the_window(app)
        kept_for_later(app)
    finally:
        app.quit()
        for key in ("finishShowClicks", "finishShowKeys", "finishZoomToClicks"):
            set_option(key, "false")
    option_off(path)


if __name__ == "__main__":
    ui.run_as_script(main, sys.argv[1:2], "scripts/desktop run [--tray-edge bottom] -- ...")
