#!/usr/bin/env python3
"""The catalogues of the programs' own texts are whole and honest.

For each catalogue, lupdate reads the code as the build's update_translations
does, into a copy of the catalogue in this test's own folder (the tree's file
is never written). The test fails for every text of the code that the copy
holds without a finished translation (a text added to the code and not yet
translated, or a catalogue not brought up to date), and for every
translation whose placeholders (%1, %L2, %n) are not those of its source.

    tst_catalogues.py WORKDIR LUPDATE CMAKE GENERATOR OPTIONS PROJECT|TS...
OPTIONS: lupdate's options, in one argument.
"""
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%L?(\d{1,2}|n)")


def placeholders(text):
    return sorted(set(m.group(0).replace("%L", "%") for m in PLACEHOLDER.finditer(text or "")))


def faults_of(ts_file):
    """What is wrong in one catalogue, a line each."""
    faults = []
    root = ET.parse(ts_file).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            where = f"{name}: «{source}»"
            translation = message.find("translation")
            if translation is None:
                faults.append(f"{where}: no translation")
                continue
            kind = translation.get("type", "")
            if kind in ("obsolete", "vanished"):
                continue  # lupdate -no-obsolete drops these from the tree's file
            forms = [f.text or "" for f in translation.iter("numerusform")] or [translation.text or ""]
            if kind == "unfinished" or any(not f.strip() for f in forms):
                faults.append(f"{where}: not translated")
                continue
            for form in forms:
                if placeholders(form) != placeholders(source):
                    faults.append(f"{where}: placeholders {placeholders(source)} translated as "
                                  f"{placeholders(form)} in «{form}»")
    return faults


def main():
    workdir, lupdate, cmake, generator, options = sys.argv[1:6]
    catalogues = sys.argv[6:]
    if not catalogues:
        print("no catalogues given")
        return 1
    work = Path(workdir)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failed = []
    for pair in catalogues:
        project_cmake, ts = pair.split("|")
        name = Path(ts).stem
        project_json = work / f"{name}.json"
        copy = work / Path(ts).name
        shutil.copyfile(ts, copy)
        subprocess.run([cmake, f"-DIN_FILE={project_cmake}", f"-DOUT_FILE={project_json}", "-P", generator],
                       check=True, stdout=subprocess.DEVNULL)
        # The project names the tree's file; the copy is named on the command line instead.
        run = subprocess.run([lupdate, "-project", str(project_json), *options.split(), "-ts", str(copy)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            failed.append(f"{name}: lupdate failed: {run.stderr.strip()}")
            continue
        faults = faults_of(copy)
        messages = sum(1 for _ in ET.parse(copy).getroot().iter("message"))
        print(f"{name}: {messages} texts, {len(faults)} faults")
        failed += [f"{name}: {fault}" for fault in faults]
    for line in failed:
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
