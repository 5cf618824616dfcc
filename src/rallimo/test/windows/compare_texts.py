#!/usr/bin/env python3
"""Compares what Rallimo.dll (under Wine) and librallimo.so make of the same
score packets, through the same program built for both.

    compare_texts.py same WINE_RUNNER WINDOWS_DUMP LINUX_DUMP PACKET ...
        the two outputs are identical, and the English texts are in them
    compare_texts.py absent WINE_RUNNER WINDOWS_DUMP PACKET ...
        no language pack: every message text is empty, decoding goes on
    compare_texts.py hostile WINE_RUNNER WINDOWS_DUMP PACKET ...
        a hostile pack: its texts come through as plain text, nothing breaks
"""
import re
import subprocess
import sys


def run(command, packets, wine_paths):
    args = ["Z:" + p.replace("/", "\\") for p in packets] if wine_paths else list(packets)
    done = subprocess.run(command + args, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        print(done.stdout[-2000:], done.stderr[-2000:], sep="\n")
        raise SystemExit("%s failed with %d" % (command, done.returncode))
    return done.stdout.splitlines()


def messages(lines):
    return [re.match(r"\S+ \d+ \d+ \[(.*?)\] \[", l).group(1) for l in lines]


def main(mode, argv):
    wine, windows = argv[0], argv[1]
    if mode == "same":
        linux, packets = argv[2], argv[3:]
        w = run([wine, windows], packets, True)
        l = run([linux], packets, False)
        for i, (a, b) in enumerate(zip(w, l)):
            if a != b:
                print("line %d differs:\n  Windows: %s\n  Linux:   %s" % (i + 1, a, b))
                return 1
        if len(w) != len(l):
            print("Windows gave %d lines, Linux %d" % (len(w), len(l)))
            return 1
        texts = set(messages(w))
        if not any("game point" in t for t in texts):
            print("no English text came through:", sorted(texts)[:10])
            return 1
        print("%d lines alike, %d different message texts" % (len(w), len(texts)))
        return 0
    packets = argv[2:]
    w = run([wine, windows], packets, True)
    texts = set(messages(w))
    if mode == "absent":
        # Texts made only of names and numbers remain; nothing from the pack.
        if any(re.search(r"point|fault|Ace|match|serve", t, re.I) for t in texts):
            print("texts without a language pack:", sorted(texts)[:10])
            return 1
        print("%d lines, no pack texts" % len(w))
        return 0
    if mode == "hostile":
        if not any("%" in t for t in texts):
            print("the hostile texts did not come through:", sorted(texts)[:10])
            return 1
        print("%d lines, hostile texts passed through as text" % len(w))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
