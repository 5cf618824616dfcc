#!/usr/bin/env python3
"""Runs the quellon tool against the device simulator: tool_test.py CASE QUELLON [RADARSIM]."""
import json
import os
import re
import select
import shutil
import socket
import signal
import subprocess
import sys
import tempfile

LIMIT = 60  # seconds any one run may take


def run(args, expect=0, env=None, text=True):
    p = subprocess.run(args, capture_output=True, text=text, timeout=LIMIT,
                       env=None if env is None else dict(os.environ, **env))
    if p.returncode != expect:
        sys.exit(f"{args}: exit {p.returncode}, wanted {expect}\n{p.stdout}\n{p.stderr}")
    return p


def case_watch(quellon, radarsim):
    sim, tcp = start_simulator(radarsim, "--club")
    try:
        out = run([quellon, *tcp, "watch", "--json", "--count", "3", "--timeout", "30"]).stdout
        # The text names the side: the 7-iron starts left with spin to the right, no negative "right".
        text = run([quellon, *tcp, "watch", "--count", "2", "--timeout", "30"]).stdout
        assert "0.80 deg left" in text and "side 450 rpm right" in text and "-0." not in text, text
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)
    records = [json.loads(line) for line in out.splitlines()]
    assert [r["type"] for r in records[:2]] == ["connected", "armed"], records[:2]
    shots = [r for r in records if r["type"] == "shot"]
    assert len(shots) == 3 and len(records) == 5, out
    for n, shot in enumerate(shots, 1):
        is_record(shot, "shot")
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

    # A result the radar sends again, because it did not hear the acknowledgement, is still one shot.
    sim, tcp = start_simulator(radarsim, "--lose-acks", "1", "--resend-interval", "0.05", "--resend-count", "2")
    try:
        out = run([quellon, *tcp, "watch", "--json", "--count", "3", "--timeout", "30"]).stdout
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)
    speeds = [r["ball"]["speed_mps"] for r in map(json.loads, out.splitlines()) if r["type"] == "shot"]
    assert len(set(speeds)) == 3, out  # driver, 7-iron, wedge: each once


def next_shot(stream):
    """The next shot record of a watch --json, past its status records."""
    for line in stream:
        record = json.loads(line)
        if record["type"] == "shot":
            return record
    raise AssertionError("watch ended without a shot")


def start_simulator(radarsim, *extra):
    """A radarsim on a free loopback port; returns the process and the tool's link options."""
    sim = subprocess.Popen([radarsim, "--tcp", "127.0.0.1:0", "--delay", "0.2", *extra], stdout=subprocess.PIPE,
                           text=True)
    port = sim.stdout.readline().strip().rsplit(":", 1)[1]
    return sim, ["--tcp", "127.0.0.1:" + port]


def watch_records(watch, until):
    """Records of a running watch --json up to the first of type `until`."""
    records = []
    for line in watch.stdout:
        records.append(json.loads(line))
        if records[-1]["type"] == until:
            return records
    raise AssertionError(f"watch ended before a {until} record: {records}")


def case_watch_stdout(quellon, radarsim):
    """A closed standard output disarms and closes, as Ctrl-C does."""
    sim, tcp = start_simulator(radarsim, "--no-shot-on-arm")
    try:
        watch = subprocess.Popen([quellon, *tcp, "watch", "--json"], stdout=subprocess.PIPE, text=True)
        try:
            assert [r["type"] for r in watch_records(watch, "armed")] == ["connected", "armed"]
            watch.stdout.close()  # as `quellon watch --json | head -2` does
            assert watch.wait(timeout=LIMIT) == 0
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.wait()
        assert json.loads(run([quellon, *tcp, "state", "--json"]).stdout)["armed"] is False, "left armed"
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)


def case_watch_wait(quellon, radarsim):
    """watch --reconnect started before the radar waits for it, then arms and watches."""
    with socket.socket() as s:  # a port nothing listens on yet
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    watch = subprocess.Popen([quellon, "--tcp", f"127.0.0.1:{port}", "watch", "--json", "--reconnect", "--count", "1",
                              "--timeout", "30"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sim = None
    try:
        assert watch_records(watch, "reconnecting")[0]["type"] == "reconnecting"
        sim = subprocess.Popen([radarsim, "--tcp", f"127.0.0.1:{port}", "--delay", "0.2"], stdout=subprocess.PIPE,
                               text=True)
        assert sim.stdout.readline().startswith("listening on")
        kinds = [r["type"] for r in watch_records(watch, "shot")]
        assert kinds[-3:] == ["connected", "armed", "shot"], kinds
        assert watch.wait(timeout=LIMIT) == 0
        assert "refused" in watch.stderr.read()  # why the first try failed
    finally:
        for p in (watch, sim):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()


def case_watch_link(quellon, radarsim):
    """A lost link ends the watch or, with --reconnect, is opened again."""

    # The simulator closes each connection after three frames: the arm's answer, a shot, the (re- or
    # dis-)arm's answer. No resends, so no result of an earlier connection takes a frame of the next.
    sim, tcp = start_simulator(radarsim, "--close-after", "3", "--resend-count", "0")
    try:
        p = run([quellon, *tcp, "watch", "--json", "--timeout", "30"], expect=1)
        types = [json.loads(line)["type"] for line in p.stdout.splitlines()]
        assert types == ["connected", "armed", "shot", "disconnected"], p.stdout
        assert "link to the radar was lost" in p.stderr and "--reconnect" in p.stderr, p.stderr
        p = run([quellon, *tcp, "watch", "--json", "--reconnect", "--count", "3", "--timeout", "30"])
        records = [json.loads(line) for line in p.stdout.splitlines()]
        assert [r["sequence"] for r in records if r["type"] == "shot"] == [1, 2, 3], p.stdout
        kinds = [r["type"] for r in records]
        assert kinds.count("disconnected") == 2 and kinds.count("connected") == 3, kinds
        reconnecting = [r for r in records if r["type"] == "reconnecting"]
        assert reconnecting and all(0 < r["delay_s"] <= 5 for r in reconnecting), reconnecting
        for r in records:
            is_record(r, r["type"])
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)

    # A pty that hangs up (the simulator ends) ends the watch too.
    sim, pty = start_pty_simulator(radarsim, "--no-shot-on-arm")
    try:
        watch = subprocess.Popen([quellon, "--port", pty, "watch"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            assert watch.stdout.readline().startswith("armed")
            sim.terminate()
            sim.wait(timeout=LIMIT)
            assert watch.wait(timeout=LIMIT) == 1
            assert "link to the radar was lost" in watch.stderr.read()
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.wait()
    finally:
        if sim.poll() is None:
            sim.terminate()
            sim.wait(timeout=LIMIT)


def case_samples(quellon, radarsim):
    sim, tcp = start_simulator(radarsim)
    try:
        link = [*tcp, "--progress=never"]
        with tempfile.TemporaryDirectory() as d:
            first, second = os.path.join(d, "a.smp"), os.path.join(d, "b.smp")
            err = run([quellon, *tcp, "--progress=always", "samples", "download", "-o", first],
                      env={"COLUMNS": "80"}).stderr
            frames = [f.rstrip() for f in err.splitlines() if f.startswith("[")]  # each "\r" redraw is a line here
            # One overall percentage over the six channels, never going back, within 79 columns, with the time left.
            percents = [int(re.search(r"(\d+)%", f).group(1)) for f in frames]
            assert percents == sorted(percents) and percents[-1] == 100, percents
            assert all(len(f) <= 79 for f in frames), max(frames, key=len)
            assert "ETA" in frames[0] and "Channel 6 of 6" in frames[-1], frames[:1] + frames[-1:]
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
            assert run([quellon, *link, "samples", "download", "-o", "-"], text=False).stdout == bytes(data)
            # An output that cannot be written is refused before anything is asked of the radar.
            p = run([quellon, "--tcp", "127.0.0.1:1", "samples", "download", "-o", os.path.join(d, "no/such.smp")],
                    expect=1)
            assert "cannot write" in p.stderr and "refused" not in p.stderr, p.stderr
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)


def case_shot_data(quellon, radarsim):
    """Ctrl-C during watch disarms and closes; the shot's track and club data then download."""
    sim, tcp = start_simulator(radarsim)
    try:
        watch = subprocess.Popen([quellon, *tcp, "watch", "--json"], stdout=subprocess.PIPE, text=True)
        try:
            ready, _, _ = select.select([watch.stdout], [], [], LIMIT)
            assert ready, "no shot from watch"
            assert next_shot(watch.stdout)["sequence"] == 1
            watch.send_signal(signal.SIGINT)
            assert watch.wait(timeout=LIMIT) == 0
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.wait()
        state = json.loads(run([quellon, *tcp, "state", "--json"]).stdout)
        assert state["armed"] is False and state["state"]["armed"] is False, state
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "track.json")
            run([quellon, *tcp, "--progress=never", "track", "download", "-o", path])
            track = json.load(open(path))
            assert track["type"] == "track" and track["num_points"] > 0, track["num_points"]
            assert len(track["points"]) == track["num_points"] and "velocity_mps" in track["points"][0], track
        club = json.loads(run([quellon, *tcp, "--progress=never", "club", "download"]).stdout)
        assert club["type"] == "club" and club["speed_mps"] > 0 and club["num_points"] > 0, club
        assert len(club["points"]) == club["num_points"] and len(club["points"][0]["position_m"]) == 3, club
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)


def is_record(obj, kind):
    """Every JSON object of the tool names its schema, its kind and a UTC time."""
    assert obj["schema_version"] == 1 and obj["type"] == kind, obj
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", obj["time"]), obj
    return obj


def case_commands(quellon, radarsim):
    """Per-command help and options, decimal numbers, arm and disarm, the microcontroller as target."""
    p = run([quellon, "watch", "--help"])
    assert "Usage: quellon watch" in p.stdout and "--count" in p.stdout and "--tcp HOST:PORT" not in p.stdout, p.stdout
    assert run([quellon, "--version"]).stdout.startswith("quellon 1."), "version"
    refused = [
        ["--sim", "state", "--count", "3"],      # an option of another command
        ["--sim", "params", "set", "5=abc"],     # not a number
        ["--sim", "params", "set", "5=0x10"],    # numbers are decimal
        ["--tcp", "127.0.0.1:0x10", "info"],
        ["--tcp", "[::1]:5000", "info"],         # IPv6
        ["--sim", "watch", "--count", "1e3"],
        ["--sim", "--com", "1", "info"],         # two links
        ["--sim", "tilt"],                       # get or set missing
    ]
    for args in refused:
        p = run([quellon, *args], expect=2)
        assert "quellon" in p.stderr and "--help" in p.stderr, (args, p.stderr)
    assert "IPv6 is not supported" in run([quellon, "--tcp", "[::1]:5000", "info"], expect=2).stderr
    # A leading zero is decimal: port 05000 is 5000, not 2560.
    assert "127.0.0.1:5000" in run([quellon, "--tcp", "127.0.0.1:05000", "info"], expect=1).stderr
    sim, tcp = start_simulator(radarsim, "--no-shot-on-arm")
    try:
        tcp_by_name = ["--tcp", "localhost:" + tcp[1].rsplit(":", 1)[1]]
        params = json.loads(run([quellon, *tcp_by_name, "params", "set", "5=0150", "--json"]).stdout)
        assert is_record(params, "params")["params"][5]["value"] == 150, params
        assert params["params"][2]["name"] == "Min Proc Vel (m/s)", params["params"][2]  # no padding
        for command, armed in (("arm", True), ("disarm", False)):
            run([quellon, *tcp, command])
            state = is_record(json.loads(run([quellon, *tcp, "state", "--json"]).stdout), "state")
            assert state["armed"] is armed and state["state"]["armed"] is armed, (command, state)
        run([quellon, *tcp, "arm"])
        avr = is_record(json.loads(run([quellon, *tcp, "--target", "avr", "state", "--json"]).stdout), "state")
        assert avr["target"] == 0x40 and "armed" not in avr and "battery_percent" in avr["state"], avr
        info = is_record(json.loads(run([quellon, *tcp, "--target", "avr", "info", "--json"]).stdout), "info")
        assert info["dsp"] is None and info["avr"]["version"] and info["battery"], info
        text = run([quellon, *tcp, "--target", "avr", "info"]).stdout
        assert "signal processor" not in text and "microcontroller" in text, text
        run([quellon, *tcp, "disarm"])
        run([quellon, *tcp, "tilt", "set", "-2.5"])
        assert is_record(json.loads(run([quellon, *tcp, "tilt", "get", "--json"]).stdout), "tilt")["tilt_deg"] == -2.5
        is_record(json.loads(run([quellon, *tcp, "info", "--json"]).stdout), "info")
        is_record(json.loads(run([quellon, "list", "--json"]).stdout), "ports")
        is_record(json.loads(run([quellon, *tcp, "raw", "MSG_RADAR_STATE", "00", "--json", "--timeout", "10"]).stdout), "answer")
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)


def start_pty_simulator(radarsim, *extra):
    sim = subprocess.Popen([radarsim, "--pty", "--delay", "0.2", *extra], stdout=subprocess.PIPE, text=True)
    line = sim.stdout.readline().strip()
    assert line.startswith("pty /dev/"), line
    return sim, line[4:]


def case_connections(quellon, radarsim):
    """Ports by path, what list prints passed back, and open failures that say what to do."""
    sim, pty = start_pty_simulator(radarsim)
    try:
        assert "signal processor" in run([quellon, "--port", pty, "info"]).stdout
        with tempfile.TemporaryDirectory() as d:
            # A radar bridge as the kernel shows it: its USB device, interface 0 and ttyUSB0 (COM1).
            usb = os.path.join(d, "sys/bus/usb/devices")
            for path, text in {"1-4/idVendor": "10c4", "1-4/idProduct": "ea60", "1-4/serial": "QR0042",
                               "1-4:1.0/bInterfaceNumber": "00"}.items():
                os.makedirs(os.path.dirname(os.path.join(usb, path)), exist_ok=True)
                open(os.path.join(usb, path), "w").write(text + "\n")
            os.makedirs(os.path.join(usb, "1-4:1.0/ttyUSB0"))
            ports, by_id = os.path.join(d, "ports"), os.path.join(d, "by-id")
            os.makedirs(ports)
            os.makedirs(by_id)
            os.symlink(pty, os.path.join(ports, "com1"))
            stable = os.path.join(by_id, "usb-Quellon_Radar_QR0042-if00-port0")
            os.symlink(pty, stable)
            env = dict(os.environ, SPORTDEVICE_SYSFS_DIR=os.path.join(d, "sys"), SPORTDEVICE_COMPORT_DIR=ports,
                       SPORTDEVICE_SERIAL_BY_ID_DIR=by_id)
            listed = subprocess.run([quellon, "list"], capture_output=True, text=True, timeout=LIMIT, env=env).stdout
            first = listed.splitlines()[1].strip()
            assert first == stable and "COM1" in listed and "QR0042" in listed, listed
            entry = json.loads(subprocess.run([quellon, "list", "--json"], capture_output=True, text=True,
                                              timeout=LIMIT, env=env).stdout)["com_ports"][0]
            assert entry["port"] == stable and entry["by_id"] == stable and entry["serial"] == "QR0042", entry
            state = subprocess.run([quellon, "--port", first, "state", "--json"], capture_output=True, text=True,
                                   timeout=LIMIT, env=env)
            assert state.returncode == 0 and json.loads(state.stdout)["armed"] is False, state

        p = run([quellon, "--port", "/dev/ttyUSB77", "info"], expect=1)
        assert "no such port /dev/ttyUSB77" in p.stderr and "ports present" in p.stderr, p.stderr
        # In use: a watch holds the port.
        watch = subprocess.Popen([quellon, "--port", pty, "watch"], stdout=subprocess.PIPE, text=True)
        try:
            assert watch.stdout.readline().startswith("armed"), "watch did not arm"
            p = run([quellon, "--port", pty, "info"], expect=1)
            assert "in use by another program" in p.stderr and f"pid {watch.pid}" in p.stderr, p.stderr
            watch.send_signal(signal.SIGINT)
            assert watch.wait(timeout=LIMIT) == 0
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.wait()
        # Permission denied, as a user outside the port's group (needs root to become one).
        if os.geteuid() == 0 and shutil.which("setpriv"):
            p = run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", quellon, "--port", pty, "info"],
                    expect=1)
            assert "permission denied on " + pty in p.stderr and "sudo usermod -aG" in p.stderr, p.stderr
            assert "udevadm" in p.stderr, p.stderr
    finally:
        sim.terminate()
        sim.wait(timeout=LIMIT)
    p = run([quellon, "--usb", "0", "info"], expect=1)
    assert "libSiUSBXp_v3_1.so" in p.stderr or "no USB device 0" in p.stderr, p.stderr
    p = run([quellon, "--tcp", "no-such-host.invalid:5000", "info"], expect=1)
    assert "cannot find the host no-such-host.invalid" in p.stderr, p.stderr


def case_replay(quellon, radarsim):
    """What watch --json records, radarsim --shots replays as it stands: the same launch values come back."""
    keys = [("ball", "speed_mps"), ("ball", "azimuth_deg"), ("ball", "elevation_deg"), ("spin", "backspin_rpm"),
            ("spin", "sidespin_rpm"), ("club", "speed_mps")]

    def record(shot_file, out):
        sim, tcp = start_simulator(radarsim, "--shots", shot_file)
        try:
            p = run([quellon, *tcp, "watch", "--json", "--count", "2", "--timeout", "30"])
        finally:
            sim.terminate()
            sim.wait(timeout=LIMIT)
        open(out, "w").write(p.stdout)
        return [[r[a][b] for a, b in keys] for r in map(json.loads, p.stdout.splitlines()) if r["type"] == "shot"]

    with tempfile.TemporaryDirectory() as d:
        own, first, second = (os.path.join(d, n) for n in ("own.jsonl", "first.jsonl", "second.jsonl"))
        open(own, "w").write('# two shots of my own\n'
                             '{"ball_speed": 61.5, "launch_azim": -2.25, "launch_elev": 14.5, "backspin": 5100, '
                             '"sidespin": -640, "club_speed": 44.0}\n'
                             '{"ball_speed": 38.0, "launch_azim": 3.5, "launch_elev": 28.0, "backspin": 8800, '
                             '"sidespin": 210, "club_speed": 31.5}\n')
        recorded = record(own, first)
        assert recorded[0][:5] == [61.5, -2.25, 14.5, 5100, -640], recorded
        assert record(first, second) == recorded  # the recording, status records and all, replays


def case_firmware(quellon, radarsim):
    """Images are checked before connecting; the outcome is said without a terminal, also after Ctrl-C."""
    with tempfile.TemporaryDirectory() as d:
        empty, big, image = (os.path.join(d, n) for n in ("empty.bin", "big.bin", "fw.bin"))
        open(empty, "wb").close()
        open(big, "wb").write(bytes(393217))
        open(image, "wb").write(bytes(range(256)) * 400)
        for bad, why in ((empty, "is empty"), (big, "at most 393216"), (d, "cannot read")):
            p = run([quellon, "--tcp", "127.0.0.1:1", "firmware", "write", bad], expect=2)
            assert why in p.stderr, p.stderr
        sim, tcp = start_simulator(radarsim)  # serves the boot managers by default
        try:
            assert "firmware written: 1024 bytes" in run([quellon, *tcp, "firmware", "write", small(d)]).stderr
            write = subprocess.Popen([quellon, *tcp, "--progress=always", "firmware", "write", image],
                                     stderr=subprocess.PIPE)
            try:
                assert write.stderr.read(1) in (b"\r", b"["), "no progress"
                write.send_signal(signal.SIGINT)
                assert write.wait(timeout=LIMIT) == 1
                assert b"boot manager" in write.stderr.read()
            finally:
                if write.poll() is None:
                    write.kill()
                    write.wait()
        finally:
            sim.terminate()
            sim.wait(timeout=LIMIT)


def small(d):
    path = os.path.join(d, "small.bin")
    open(path, "wb").write(bytes(range(256)) * 4)
    return path


def case_usage(quellon):
    run([quellon], expect=2)
    run([quellon, "--sim", "bogus"], expect=2)
    run([quellon, "info"], expect=2)  # no connection given
    run([quellon, "--sim", "params", "set", "99=1"], expect=2)
    err = run([quellon, "--tcp", "127.0.0.1:1", "info"], expect=1).stderr
    assert "refused" in err and "127.0.0.1:1" in err, err
    info = json.loads(run([quellon, "--sim", "info", "--json"]).stdout)
    assert info["dsp"]["firmware_version"] and info["battery"]["percent"] >= 0, info
    params = json.loads(run([quellon, "--sim", "params", "set", "5=42", "--json"]).stdout)
    assert params["params"][5]["value"] == 42, params
    with tempfile.TemporaryDirectory() as d:
        image = os.path.join(d, "fw.bin")
        open(image, "wb").write(bytes(range(256)) * 8)
        run([quellon, "--sim", "--progress=never", "firmware", "write", image, "--info", "tool test"])
    answer = json.loads(run([quellon, "--sim", "raw", "MSG_RADAR_STATE", "00", "--json", "--timeout", "10"]).stdout)
    assert answer["name"] == "MSG_RADAR_STATE" and answer["from"] == 0x30, answer


if __name__ == "__main__":
    # tool_test.py CASE QUELLON [RADARSIM]: the case runs with the tools it names.
    globals()["case_" + sys.argv[1]](*sys.argv[2:2 + globals()["case_" + sys.argv[1]].__code__.co_argcount])
