#!/usr/bin/env python3
"""Writes the English texts of the context "tesmera" in a Qt Linguist .ts file as the C++ table
of core/texts.h, for the programs and layers that link no Qt (tesmera-cli, the plain C++ core).
A text with plurals (numerus="yes") gives its two English forms, singular and plural.

usage: ts_to_table.py TS_FILE OUT_CPP
"""
import sys
import xml.etree.ElementTree as ET

CONTEXT = "tesmera"


def literal(text):
    """A C++ string literal of the UTF-8 text; octal escapes, which end after three digits."""
    out = bytearray(b'"')
    for byte in text.encode("utf-8"):
        if byte in b'"\\':
            out += b"\\" + bytes([byte])
        elif byte < 0x20 or byte == 0x7F or byte == ord("?"):  # "?": no trigraphs
            out += b"\\%03o" % byte
        else:
            out.append(byte)
    out += b'"'
    return out.decode("utf-8")


def main():
    ts_file, out_file = sys.argv[1], sys.argv[2]
    pairs = {}
    for context in ET.parse(ts_file).getroot().iter("context"):
        if context.findtext("name") != CONTEXT:
            continue
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "obsolete",
                                                                   "vanished"):
                continue
            if message.get("numerus") == "yes":
                forms = [form.text or "" for form in translation.iter("numerusform")]
                if len(forms) != 2 or not all(forms):
                    continue
                pairs[message.findtext("source")] = (forms[0], forms[1])
                continue
            if not translation.text:
                continue
            pairs[message.findtext("source")] = (translation.text, None)
    rows = sorted(pairs.items(), key=lambda item: item[0].encode("utf-8"))
    lines = [
        "// Made by translations/ts_to_table.py from tesmera_en.ts: do not edit.",
        '#include "core/texts.h"',
        "",
        "namespace tesmera {",
        "",
        "namespace {",
        "",
        "const TextPair kEnglish[] = {",
    ]
    for source, (translation, plural) in rows:
        lines.append("    {%s,\n     %s,\n     %s}," % (
            literal(source), literal(translation),
            literal(plural) if plural is not None else "nullptr"))
    if not rows:
        lines.append('    {"", "", nullptr},')
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "TextTable english_text_table() {",
        "  return {kEnglish, %d};" % len(rows),
        "}",
        "",
        "}  // namespace tesmera",
        "",
    ]
    text = "\n".join(lines)
    with open(out_file, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
