#!/usr/bin/python3
"""Prints what Orca has said, from its debug output: one utterance a line, the line breaks
within an utterance shown as " / ", without the voice that Orca names after it.

Usage: orca_speech.py DEBUG-FILE"""
import re
import sys

MARK = "SPEECH OUTPUT: '"
# An utterance ends at its closing quote, which Orca follows by the voice, a dict.
END = re.compile(r"'\s*\{[^{}]*\}$")


def utterances(lines):
    current = None
    for line in lines:
        if current is None:
            if MARK in line:
                current = line.split(MARK, 1)[1]
        else:
            current = current.rstrip() + " / " + line.strip()
        if current is not None and END.search(current):
            yield END.sub("", current).rstrip()
            current = None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        # A terminal ends its lines in CR LF.
        for utterance in utterances(line.rstrip("\r\n") for line in log):
            print(utterance)


main()
