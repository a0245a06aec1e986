#!/usr/bin/python3
"""On a desktop without a system tray the panel is an ordinary window: it
opens at launch, closing it does not quit, and a second launch brings it back.

    scripts/desktop run --no-tray -- /usr/bin/python3 tests/ui/no_tray_test.py build/quillet
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_interface_test import run_as_script, App, check, results, wait, xdotool  # noqa: E402


def main(path):
    app = App(path)
    panel = wait(lambda: app.window("Quillet"), 10)
    if not check(panel is not None, "without a tray the panel opens at launch"):
        return
    window = wait(lambda: xdotool("search", "--name", "^Quillet$").split(), 5)
    check(bool(window), "as a window of its own")
    # Closed through the window manager, as its close button does.
    if window:
        xdotool("windowactivate", "--sync", window[0])
        xdotool("key", "alt+F4")
    check(wait(lambda: app.window("Quillet") is None, 5), "closing it hides it")
    check(app.process.poll() is None, "and Quillet keeps running")
    second = subprocess.run([path], timeout=20, capture_output=True)
    check(second.returncode == 0, f"a second launch hands over (exit {second.returncode})")
    check(wait(lambda: app.window("Quillet"), 10) is not None, "and brings the panel back")
    app.process.terminate()
    app.process.wait(timeout=10)


if __name__ == "__main__":
    run_as_script(main, sys.argv[1:2], "scripts/desktop run --no-tray -- ...")
