#!/usr/bin/python3
"""Quillet started in a German session speaks German, as a screen reader
reads its panel from the accessibility tree:

    scripts/desktop run -- /usr/bin/python3 tests/translations/german_panel_test.py build/quillet

With LANG=de_DE.UTF-8 the panel's controls, their states, the summary of the
next recording, the options and the tray icon carry their German texts, no
English one is left among them, the unfinished recordings are counted in
German plural and dated in the German way. Runs in a home of its own, so
the unfinished recordings it lays out are seen by no other test.
Exits non-zero when a check fails.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import atspi_interface_test as ui  # noqa: E402  (the shared accessibility helpers)

check, wait, press, both = ui.check, ui.wait, ui.press, ui.both

# When the two unfinished recordings were last written, in local time.
STAMPS = [(2026, 12, 30, 20, 32, 3), (2026, 12, 29, 9, 5, 0)]
# German dates read day.month.year and a 24-hour clock: 30.12.26 20:32.
GERMAN_DATE = re.compile(r"^30\.12\.(20)?26,? 20:32( · \d\d:\d\d)?$")


def lay_out_unfinished(home):
    """Two recordings a killed Quillet left behind, each with its movie."""
    for index, stamp in enumerate(STAMPS):
        folder = os.path.join(home, "Videos", "Quillet", "Unfinished", f"UNFINISHED-{index}")
        os.makedirs(folder)
        movie = os.path.join(folder, "Screen.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x64:d=2:r=10",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", movie], check=True)
        when = time.mktime((*stamp, 0, 0, -1))
        os.utime(movie, (when, when))


def german_environment(home):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="de_DE.UTF-8", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_STATE_HOME=os.path.join(home, ".local", "state"))
    # Any of these would win over LANG.
    for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(name, None)
    return env


def start(path, env):
    """Quillet in the German session; this process keeps its own, whose
    session and accessibility buses it reads through."""
    app = ui.App.__new__(ui.App)
    log = open(os.environ.get("QUILLET_TEST_APP_LOG", os.devnull), "w")
    app.process = subprocess.Popen([path], env=env, stdout=log, stderr=log)
    app.node = wait(app._find, 15)
    return app


def main(path):
    home = tempfile.mkdtemp(prefix="quillet-german-")
    try:
        lay_out_unfinished(home)
        app = start(path, german_environment(home))
        try:
            run(app)
        finally:
            app.process.terminate()
            app.process.wait(timeout=10)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def run(app):
    if not check(app.node is not None, "Quillet is on the accessibility bus"):
        return
    panel = wait(lambda: app.window("Quillet"), 10)
    if not check(panel is not None, "the panel opens"):
        return

    # The controls of the record tab, by their German names.
    for name in ("Video aufnehmen", "Bildschirmfoto", "Aufnahmequelle: Bildschirm", "Systemton",
                 "Mikrofon", "Kamera", "Zeichenwerkzeuge", "Aufnehmen"):
        check(wait(lambda: app.control(name)) is not None, f"the panel has '{name}'")
    check(ui.description(app, "Aufnahmeeinstellungen") == "Eingeklappt",
          "'Aufnahmeeinstellungen' reads 'Eingeklappt'")
    english = [n for n in ("Record video", "Screenshot", "Record", "Capture options", "System sound")
               if app.control(n) is not None]
    check(not english, f"no English name is left: {english}")

    # Two unfinished recordings: the German plural, German dates.
    check(wait(lambda: app.control("2 nicht fertiggestellte Aufnahmen"), 10) is not None,
          "'2 nicht fertiggestellte Aufnahmen' are listed")
    dates = wait(lambda: [n.name for n in app.all(
        lambda n: GERMAN_DATE.match(n.name or "") and ui.showing(n))], 10)
    check(bool(dates), f"the newest is dated the German way, 30.12.26 20:32: {dates}")
    check(len(app.all(lambda n: n.name == "Fertigstellen …" and ui.showing(n))) == 2,
          "each has 'Fertigstellen …'")

    # The options, and the summary of what the next recording records.
    press(app.control("Aufnahmeeinstellungen"))
    check(wait(lambda: both(ui.description(app, "Aufnahmeeinstellungen") == "Ausgeklappt",
                            app.control("Aufnahmeoptionen"))),
          "'Aufnahmeeinstellungen' opens the 'Aufnahmeoptionen'")
    for name in ("Bildrate", "Mauszeiger zeigen", "Quillet bei der Anmeldung starten", "Quillet beenden"):
        check(wait(lambda: app.control(name)) is not None, f"the options have '{name}'")
    press(app.control("60 fps"))
    check(wait(lambda: both(ui.description(app, "60 fps") == "Ausgewählt",
                            app.all(lambda n: (n.name or "").startswith("Ganzer Bildschirm · ")
                                    and (n.name or "").endswith(" · 60 fps") and ui.showing(n)))),
          "'60 fps' is 'Ausgewählt' and the summary reads 'Ganzer Bildschirm · … · 60 fps'")

    # The screenshot tab.
    press(app.control("Bildschirmfoto"))
    check(wait(lambda: both(app.control("Auslösen"), app.control("Bildschirmfoto-Optionen"),
                            app.control("Bereich"))),
          "'Bildschirmfoto' shows 'Auslösen', 'Bereich' and the 'Bildschirmfoto-Optionen'")

    tray = wait(lambda: ui.window_named("^Quillet-Aufnahmesteuerung$"), 10)
    check(tray is not None, "the tray icon is named 'Quillet-Aufnahmesteuerung'")


if __name__ == "__main__":
    ui.run_as_script(main, sys.argv[1:2])
