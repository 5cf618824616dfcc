#!/usr/bin/env python3
"""rallimo tool on the fixtures: tool_test.py RALLIMO FIXTURE_DIR.

court3.bin: court 3, Ada Ortiz v Bea Lund, 6-0 and then an ace (25 points).
two_courts.hex: that packet, and court 5 (Cy Marsh v Dov Reyes) after a
game to B and a double fault by B."""
import json
import os
import subprocess
import sys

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
assert snap["stats"]["aces"] == ["1", "0"], snap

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
