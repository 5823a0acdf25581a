#!/usr/bin/env python3
"""Checks the translation file tesmera_en.ts.

  check_translations.py finished TS_FILE
      every message has a finished, non-empty translation with the same placeholders (%1..%9)
      as its source text, and no translation is left over from a text that is gone; a message
      with plurals has its two English forms, each with the source's placeholders and %n
  check_translations.py marked SOURCES_LST
      every Japanese string literal of the sources is marked for the translation (a
      TESMERA_TR_NOOP text, tr() or translate()), but in the files of the formats that stay
      Japanese in every language (the listings, the report, the variables file) and the font
      names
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
        numerus = message.get("numerus") == "yes"
        if numerus:
            forms = [form.text or "" for form in translation.iter("numerusform")] \
                if translation is not None else []
            if "%n" not in source:
                faults.append(where + ": a text with plurals has no %n")
            if len(forms) != 2:
                faults.append(where + ": needs a singular and a plural form")
        else:
            forms = [translation.text or ""] if translation is not None else []
        if not forms or not all(form.strip() for form in forms):
            faults.append(where + ": no translation")
            continue
        kind = translation.get("type")
        if kind in ("unfinished", "obsolete", "vanished"):
            faults.append("%s: translation is %s" % (where, kind))
        for form in forms:
            if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(form)):
                faults.append(where + ": placeholders differ from the source's")
            if numerus and "%n" not in form:
                faults.append(where + ": a plural form without %n")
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


JAPANESE = re.compile("[\u3040-\u30ff\u4e00-\u9fff\uff00-\uffef]")
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
MARKED = re.compile(r'(TESMERA_TR_(?:N_)?NOOP\(\s*"tesmera",\s*|\btr\(\s*|translate\(\s*"[^"]*",\s*)'
                    r'(%s\s*)+' % LITERAL)
# Texts that are a file format or a font's name, Japanese in every language.
UNTRANSLATED_FILES = ("results_report", "listings", "variables_file", "qt_look")
FONT_NAMES = ('"ＭＳ ゴシック"', '"ＭＳ Ｐゴシック"')


def check_marked(sources_lst):
    faults = []
    for path in open(sources_lst, encoding="utf-8").read().split():
        if any(name in os.path.basename(path) for name in UNTRANSLATED_FILES):
            continue
        text = open(path, encoding="utf-8").read()
        text = re.sub(r"//[^\n]*", "", text)
        text = MARKED.sub("X", text)
        for literal in re.finditer(LITERAL, text):
            if JAPANESE.search(literal.group(0)) and literal.group(0) not in FONT_NAMES:
                line = text[:literal.start()].count("\n") + 1
                faults.append("%s:%d: a text not marked for the translation: %s"
                              % (path, line, literal.group(0)[:60]))
    return faults


def main():
    mode, ts_file = sys.argv[1], sys.argv[2]
    if mode == "finished":
        faults = check_finished(ts_file)
    elif mode == "marked":
        faults = check_marked(ts_file)
    else:
        faults = check_current(ts_file, sys.argv[3], sys.argv[4], sys.argv[5:])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
