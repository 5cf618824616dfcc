#!/usr/bin/env python3
"""Runs the quellon tool against the device simulator: tool_test.py CASE QUELLON [RADARSIM]."""
import json
import os
import subprocess
import sys
import tempfile

LIMIT = 60  # seconds any one run may take


def run(args, expect=0):
    p = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT)
    if p.returncode != expect:
        sys.exit(f"{args}: exit {p.returncode}, wanted {expect}\n{p.stdout}\n{p.stderr}")
    return p


def case_watch(quellon):
    out = run([quellon, "--sim", "watch", "--json", "--count", "3", "--timeout", "30"]).stdout
    lines = out.splitlines()
    assert len(lines) == 3, out
    for n, line in enumerate(lines, 1):
        shot = json.loads(line)
        assert shot["schema_version"] == 1 and shot["type"] == "shot", shot
        assert shot["sequence"] == n, shot
        for part, fields in {
            "ball": ["speed_mps", "azimuth_deg", "elevation_deg"],
            "flight": ["carry_m", "flight_time_s", "max_height_m"],
            "landing": ["position_m"],
            "spin": ["backspin_rpm", "sidespin_rpm"],
            "club": ["speed_mps", "attack_angle_deg", "face_angle_deg"],
        }.items():
            for field in fields:
                assert field in shot[part], (part, field, shot)
        assert 20 < shot["ball"]["speed_mps"] < 120, shot
        assert len(shot["landing"]["position_m"]) == 3, shot


def case_samples(quellon, radarsim):
    sim = subprocess.Popen([radarsim, "--tcp", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
    try:
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        link = ["--tcp", "127.0.0.1:" + port, "--progress=never"]
        with tempfile.TemporaryDirectory() as d:
            first, second = os.path.join(d, "a.smp"), os.path.join(d, "b.smp")
            run([quellon, *link, "samples", "download", "-o", first])
            data = bytearray(open(first, "rb").read())
            assert data[:8] == b"QLNSAMP1", data[:8]
            # Change the samples so the second download proves the upload arrived.
            for i in range(120, min(len(data), 120 + 4 * 500), 4):
                data[i:i + 4] = (int.from_bytes(data[i:i + 4], "little", signed=True) // 2 + 3).to_bytes(
                    4, "little", signed=True)
            open(first, "wb").write(data)
            run([quellon, *link, "samples", "upload", first])
            run([quellon, *link, "samples", "download", "--fast", "-o", second])
            assert open(second, "rb").read() == bytes(data), "the uploaded samples did not come back"
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)


def case_usage(quellon):
    run([quellon], expect=2)
    run([quellon, "--sim", "bogus"], expect=2)
    run([quellon, "info"], expect=2)  # no connection given
    run([quellon, "--sim", "params", "set", "99=1"], expect=2)
    err = run([quellon, "--tcp", "127.0.0.1:1", "info"], expect=1).stderr
    assert "Comms port could not be opened." in err, err
    info = json.loads(run([quellon, "--sim", "info", "--json"]).stdout)
    assert info["dsp"]["firmware_version"] and info["battery"]["percent"] >= 0, info
    params = json.loads(run([quellon, "--sim", "params", "set", "5=42", "--json"]).stdout)
    assert params["params"][5]["value"] == 42, params
    with tempfile.TemporaryDirectory() as d:
        image = os.path.join(d, "fw.bin")
        open(image, "wb").write(bytes(range(256)) * 8)
        run([quellon, "--sim", "--progress=never", "firmware", "write", image, "--info", "tool test"])
    answer = json.loads(run([quellon, "--sim", "raw", "MSG_RADAR_STATE", "00", "--json"]).stdout)
    assert answer["name"] == "MSG_RADAR_STATE" and answer["from"] == 0x30, answer


if __name__ == "__main__":
    {"watch": lambda: case_watch(sys.argv[2]),
     "samples": lambda: case_samples(sys.argv[2], sys.argv[3]),
     "usage": lambda: case_usage(sys.argv[2])}[sys.argv[1]]()
