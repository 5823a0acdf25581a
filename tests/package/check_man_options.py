#!/usr/bin/env python3
"""Checks that tesmera-cli's manual page and its --help name the same options.

Every option that --help mentions must have an entry of its own under OPTIONS in the page (a .TP
item whose first word is the option), and every option the page mentions anywhere must be one
that --help knows. With --self-test, the check is also run on two spoilt copies of the page (an
entry taken out, an unknown option put in) and must find fault with each.
"""

import re
import subprocess
import sys

# An option: one or two hyphens and a letter, not glued to a word before it ("tab-separated",
# "utf-8" and "-3" are none).
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")


def roff_text(source):
    """The page's words without roff's escapes: \\- becomes -, font changes go."""
    text = source.replace("\\-", "-")
    text = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", text)
    text = text.replace("\\c", "").replace("\\&", "")
    return text


def page_lines(source):
    # Comment lines explain the page; they are not part of it.
    return [line for line in roff_text(source).splitlines() if not line.startswith(".\\\"")]


def mentioned_options(lines):
    found = set()
    for line in lines:
        # Request names (".TP", ".B") are no words of the page.
        body = re.sub(r"^\.[A-Za-z]+\s*", "", line) if line.startswith(".") else line
        found.update(OPTION.findall(body))
    return found


def option_entries(lines):
    """The options that head an item (.TP) in the OPTIONS section."""
    entries = set()
    in_options = False
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            in_options = line.split(None, 1)[1:] == ["OPTIONS"]
            continue
        if in_options and line.startswith(".TP") and i + 1 < len(lines):
            head = re.sub(r"^\.[A-Za-z]+\s*", "", lines[i + 1]).replace('"', " ").split()
            if head and OPTION.fullmatch(head[0]):
                entries.add(head[0])
    return entries


def problems(help_text, page_source):
    help_options = set(OPTION.findall(help_text))
    lines = page_lines(page_source)
    found = []
    for option in sorted(help_options - option_entries(lines)):
        found.append(f"{option} is in --help but has no entry under OPTIONS in the manual page")
    for option in sorted(mentioned_options(lines) - help_options):
        found.append(f"{option} is in the manual page but not in --help")
    if not help_options:
        found.append("--help names no option at all")
    return found


def self_test(help_text, page_source):
    # Take out the entry of the first option of --help that has one, and put in an option that
    # --help does not have: the check must notice each.
    lines = page_source.splitlines(keepends=True)
    first = sorted(set(OPTION.findall(help_text)))[0]
    spoilt = []
    for i, line in enumerate(lines):
        words = roff_text(line).replace('"', " ").split()
        if i > 0 and lines[i - 1].startswith(".TP") and len(words) > 1 and words[1] == first:
            spoilt = lines[: i - 1] + lines[i + 1 :]
            break
    failures = []
    if not spoilt or not problems(help_text, "".join(spoilt)):
        failures.append(f"a page without the entry of {first} passed")
    extra = page_source + ".PP\nSee also\n.BR \\-\\-no\\-such\\-option .\n"
    if not any("--no-such-option" in p for p in problems(help_text, extra)):
        failures.append("a page that mentions --no-such-option passed")
    return failures


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--self-test"):
        print("usage: check_man_options.py TESMERA_CLI MAN_PAGE [--self-test]", file=sys.stderr)
        return 2
    help_text = subprocess.run([sys.argv[1], "--help"], check=True, capture_output=True,
                               text=True).stdout
    with open(sys.argv[2], encoding="utf-8") as f:
        page_source = f.read()
    found = self_test(help_text, page_source) if len(sys.argv) == 4 else problems(help_text,
                                                                                   page_source)
    for problem in found:
        print(problem, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
