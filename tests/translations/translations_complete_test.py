#!/usr/bin/python3
"""Fails when a translation is behind the sources:

    translations_complete_test.py LUPDATE SOURCE_DIR --folders F... --options O... --ts TS...

lupdate brings a copy of each .ts file up to date with the texts in the
sources; then every message must be translated (no "unfinished" one: a text
that is new, changed or never translated), every plural message must have
all its forms, and each translation must keep the placeholders (%1, %L2, %n)
of its source, which would otherwise be shown raw or lose their value.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

PLACEHOLDER = re.compile(r"%L?\d+|%n")


def arguments(argv):
    lupdate, source, groups, key = argv[0], argv[1], {"folders": [], "options": [], "ts": []}, None
    for arg in argv[2:]:
        if arg.startswith("--") and arg[2:] in groups:
            key = arg[2:]
        else:
            groups[key].append(arg)
    return lupdate, source, groups


def problems(path):
    found = []
    for context in ElementTree.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            where = f"{name}: {source!r}"
            kind = translation.get("type")
            if kind in ("unfinished", "vanished", "obsolete"):
                found.append(f"{where} is {kind}")
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")] \
                if message.get("numerus") == "yes" else [translation.text or ""]
            wanted = set(PLACEHOLDER.findall(source))
            for form in forms:
                if not form.strip():
                    found.append(f"{where} has an empty translation")
                elif set(PLACEHOLDER.findall(form)) != wanted:
                    found.append(f"{where}: {form!r} does not keep the placeholders {sorted(wanted)}")
    return found


def main(argv):
    lupdate, source, groups = arguments(argv)
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for ts in groups["ts"]:
            copy = os.path.join(scratch, os.path.basename(ts))
            shutil.copy(ts, copy)
            run = subprocess.run([lupdate, *groups["folders"], *groups["options"], "-ts", copy],
                                 cwd=source, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"FAIL lupdate on {ts}: {run.stdout}{run.stderr}")
                failed = True
                continue
            found = problems(copy)
            for problem in found:
                print(f"FAIL {os.path.basename(ts)}: {problem}")
            if found:
                print(f"     run `make translations` and translate them in {ts}")
            else:
                print(f"ok   {os.path.basename(ts)}: every text is translated")
            failed = failed or bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
