#!/usr/bin/env python3
"""rallimo tool on the fixtures: tool_test.py RALLIMO FIXTURE_DIR.

court3.bin: court 3, Ada Ortiz v Bea Lund, 6-0 and then an ace (25 points).
two_courts.hex: that packet, and court 5 (Cy Marsh v Dov Reyes) after a
game to B and a double fault by B."""
import json
import os
import subprocess
import sys
import tempfile

rallimo, fixtures = sys.argv[1], sys.argv[2]


def run(args, expect=0, stdin=None):
    p = subprocess.run([rallimo, *args], capture_output=True, timeout=30, input=stdin)
    assert p.returncode == expect, (args, p.returncode, p.stdout, p.stderr)
    return p.stdout.decode()


snap = json.loads(run(["--json", "--stats", os.path.join(fixtures, "court3.bin")]))
assert snap["schema_version"] == 1 and snap["court"] == 3, snap
assert snap["names"] == {"a": ["Ada Ortiz"], "b": ["Bea Lund"]}, snap
assert snap["sets"] == [1, 0] and snap["games"][0] == [6, 0], snap
assert snap["game_points"] == [1, 0] and snap["sequence"] == 25, snap
assert snap["tiebreak"] is False and snap["result"] == "in progress", snap
assert snap["server"] in (0, 1, 2, 3) and "tiebreak_points" in snap and "situation" in snap, snap
assert snap["stats"]["aces"] == [1, 0] and snap["stats"]["total_points_won"] == [[25, 25], [0, 25]], snap

hex_path = os.path.join(fixtures, "two_courts.hex")
lines = run([hex_path]).splitlines()
assert lines[0].startswith("court 3: Ada Ortiz v Bea Lund  6/0"), lines
assert lines[1].startswith("court 5: Cy Marsh v Dov Reyes"), lines
streamed = [json.loads(l) for l in run(["--json", "-"], stdin=open(hex_path, "rb").read()).splitlines()]
assert [s["court"] for s in streamed] == [3, 5], streamed
assert "court 3" in run(["--stats", hex_path]) and "aces" in run(["--stats", hex_path])

run(["--bogus"], expect=2)
run(["-"], expect=1, stdin=b"0011\n")  # too short to decode
assert "Usage: rallimo" in run(["--help"]) and run(["--version"]).startswith("rallimo 1.")

# Input that holds no packet is refused plainly: a directory, a text file, random bytes.
with tempfile.TemporaryDirectory() as d:
    p = subprocess.run([rallimo, d], capture_output=True, timeout=30)
    assert p.returncode == 1 and b"is a directory" in p.stderr, p
    text = os.path.join(d, "notes.txt")
    open(text, "w").write(("a line of text that is long enough to be taken for a packet " * 8 + "\n") * 50)
    noise = os.path.join(d, "noise.bin")
    open(noise, "wb").write(bytes((i * 7919 + 13) % 256 for i in range(20000)))
    for path in (text, noise):
        p = subprocess.run([rallimo, path], capture_output=True, timeout=30)
        assert p.returncode == 1 and p.stdout == b"" and b"no score packet" in p.stderr, p

    # Binary packets one after another are split at each packet's start byte.
    court3 = open(os.path.join(fixtures, "court3.bin"), "rb").read()
    court5 = bytearray(court3)
    court5[302] = ord("5")
    stream = os.path.join(d, "stream.bin")
    open(stream, "wb").write(court3 + bytes(court5) + court3)
    assert [json.loads(l)["court"] for l in run(["--json", stream]).splitlines()] == [3, 5, 3]
    assert [json.loads(l)["court"] for l in run(["--json", "-"], stdin=court3 + b"\r\n" + bytes(court5)).splitlines()] \
        == [3, 5]

    # A hex file without a final line break is still hex.
    hex_line = os.path.join(d, "one.hex")
    open(hex_line, "w").write(court3.hex())
    assert run([hex_line]).startswith("court 3: Ada Ortiz v Bea Lund")

    # Names reach the terminal as UTF-8, never as control bytes.
    odd = bytearray(court3)
    odd[10:19] = "Zo\xe9 \x1b[2J!".encode("latin-1")
    odd_path = os.path.join(d, "odd.bin")
    open(odd_path, "wb").write(bytes(odd))
    shown = subprocess.run([rallimo, odd_path], capture_output=True, timeout=30).stdout
    assert "Zo\u00e9 ?[2J!".encode() in shown and b"\x1b" not in shown, shown
    assert json.loads(run(["--json", odd_path]))["names"]["a"] == ["Zo\u00e9 \u001b[2J!"]
