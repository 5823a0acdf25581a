#!/usr/bin/env python3
"""Checks the translation file tesmera_en.ts.

  check_translations.py finished TS_FILE
      every message has a finished, non-empty translation with the same placeholders (%1..%9)
      as its source text, and no translation is left over from a text that is gone
  check_translations.py current TS_FILE LUPDATE SOURCES_LST OPTION...
      lupdate over the sources (listed in SOURCES_LST), into a scratch file, finds exactly the
      source texts of TS_FILE: the file is up to date with the sources
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%[1-9]")


def messages(ts_file):
    for context in ET.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def check_finished(ts_file):
    faults = []
    count = 0
    for context, message in messages(ts_file):
        count += 1
        source = message.findtext("source") or ""
        translation = message.find("translation")
        where = "%s: %r" % (context, source[:60])
        if translation is None or not (translation.text or "").strip():
            faults.append(where + ": no translation")
            continue
        kind = translation.get("type")
        if kind in ("unfinished", "obsolete", "vanished"):
            faults.append("%s: translation is %s" % (where, kind))
        if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(translation.text)):
            faults.append(where + ": placeholders differ from the source's")
    if count == 0:
        faults.append("no messages at all")
    return faults


def source_texts(ts_file):
    return {(context, message.findtext("source")) for context, message in messages(ts_file)}


def check_current(ts_file, lupdate, sources_lst, options):
    scratch = tempfile.mkdtemp()
    try:
        fresh = os.path.join(scratch, "tesmera_en.ts")
        # Into an empty file: what the sources hold now, nothing carried over.
        result = subprocess.run([lupdate, *options, "@" + sources_lst, "-ts", fresh],
                                capture_output=True, text=True)
        if result.returncode != 0:
            return ["lupdate failed: " + result.stderr]
        found = source_texts(fresh)
    finally:
        shutil.rmtree(scratch)
    kept = source_texts(ts_file)
    faults = ["new in the sources, not in the file (run the target tesmera_lupdate): %s %r"
              % item for item in sorted(found - kept)]
    faults += ["in the file, gone from the sources (run the target tesmera_lupdate): %s %r"
               % item for item in sorted(kept - found)]
    return faults


def main():
    mode, ts_file = sys.argv[1], sys.argv[2]
    if mode == "finished":
        faults = check_finished(ts_file)
    else:
        faults = check_current(ts_file, sys.argv[3], sys.argv[4], sys.argv[5:])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
