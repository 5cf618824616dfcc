#!/usr/bin/env python3
"""quellon bridge against fake golf simulators on loopback, radarsim as the radar.

bridge_test.py CASE QUELLON RADARSIM
"""
import json
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LIMIT = 30  # seconds any one wait may take


class FakeSimulator:
    """A golf simulator's listening side: collects the objects the bridge sends
    (as a stream of concatenated JSON objects) and answers as the convention does."""

    def __init__(self, protocol, port=0, greeting=None, first_reply=None):
        self.protocol = protocol
        self.greeting = greeting        # bytes sent right after accepting
        self.first_reply = first_reply  # answers the first object instead of the usual reply
        self.objects = []               # (arrival time, object)
        self.cond = threading.Condition()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.closed = False
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.acceptor.start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.cond:
                if self.closed:
                    conn.close()
                    return
                self.connections.append(conn)
            if self.greeting is not None:
                conn.sendall(self.greeting)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _reply(self, obj):
        if self.first_reply is not None:
            reply, self.first_reply = self.first_reply, None
            return reply
        if self.protocol == "open-connect":
            if obj.get("ShotDataOptions", {}).get("IsHeartBeat"):
                return None
            return {"Code": 200, "Message": "Shot received successfully"}
        if obj.get("type") == "shot":
            return {"type": "result", "carry": 180.5, "height": 25.25, "roll": 12, "total": 192.5, "lateral": -3.5}
        return None

    def _serve(self, conn):
        decoder = json.JSONDecoder()
        text = ""
        while True:
            try:
                data = conn.recv(65536)
            except OSError:
                return
            if not data:
                return
            text += data.decode()
            while True:
                text = text.lstrip()
                if not text:
                    break
                try:
                    obj, end = decoder.raw_decode(text)
                except json.JSONDecodeError:
                    break  # incomplete: wait for more
                text = text[end:]
                with self.cond:
                    self.objects.append((time.monotonic(), obj))
                    self.cond.notify_all()
                reply = self._reply(obj)
                if reply is not None:
                    try:
                        conn.sendall(json.dumps(reply).encode())
                    except OSError:
                        return

    def wait_for(self, predicate, what, start=0):
        """The index of the first object from `start` on that satisfies `predicate`."""
        deadline = time.monotonic() + LIMIT
        with self.cond:
            while True:
                for i in range(start, len(self.objects)):
                    if predicate(self.objects[i][1]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    sys.exit(f"no {what} within {LIMIT} s; received {[o for _, o in self.objects]}")
                self.cond.wait(left)

    def stop(self):
        """Closes the port and every connection; the port is free again when this returns."""
        with self.cond:
            self.closed = True
            for c in self.connections:
                try:
                    c.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                c.close()
        # A blocked accept() holds the listening socket open past close(): shut it down, which
        # ends accept(), and wait for that before closing.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.acceptor.join(LIMIT)
        assert not self.acceptor.is_alive(), "the fake simulator's accept did not end"
        self.listener.close()


class Bridge:
    """A running `quellon bridge`, its stdout lines collected as they come."""

    def __init__(self, args):
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_line(self, predicate, what):
        deadline = time.monotonic() + LIMIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit(f"no {what} within {LIMIT} s; log {self.log}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                sys.exit(f"the bridge ended before {what}; log {self.log}\n{self.proc.stderr.read()}")
            self.log.append(line)
            if predicate(line):
                return line

    def stop(self):
        """Ctrl-C: exit 0; returns stderr."""
        self.proc.send_signal(signal.SIGINT)
        try:
            code = self.proc.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            sys.exit("the bridge did not end on SIGINT")
        err = self.proc.stderr.read()
        assert code == 0, (code, err)
        return err


def start_radarsim(radarsim, *options, port=0):
    sim = subprocess.Popen([radarsim, "--tcp", f"127.0.0.1:{port}", *options], stdout=subprocess.PIPE, text=True)
    line = sim.stdout.readline().strip()
    assert line.startswith("listening on "), line
    return sim, int(line.rsplit(":", 1)[1])


def stop_process(p):
    p.terminate()
    try:
        p.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def run(args, expect=0):
    p = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT * 2)
    if p.returncode != expect:
        sys.exit(f"{args}: exit {p.returncode}, wanted {expect}\n{p.stdout}\n{p.stderr}")
    return p


# A slice for a right-handed player: launched 2.5 deg right, side spin curving right.
SLICE = {"name": "slice", "ball_speed": 70.0, "launch_azim": 2.5, "launch_elev": 12.0, "backspin": 4000,
         "sidespin": 2000, "carry": 200.0, "club_speed": 47.0, "club_path": 1.5, "attack_angle": -2.0,
         "face_angle": 0.75, "effective_loft": 14.0}
NO_CLUB = {"name": "no club", "ball_speed": 60.0, "launch_azim": -1.0, "launch_elev": 15.0, "backspin": 6000,
           "sidespin": -500, "carry": 150.0, "club_speed": 0.0}


def near(a, b, tolerance=0.01):
    return abs(a - b) <= tolerance


def is_heartbeat(o):
    return o.get("ShotDataOptions", {}).get("IsHeartBeat") is True


def is_shot(o):
    return o.get("ShotDataOptions", {}).get("IsHeartBeat") is False


def shots_file(directory, *shots):
    path = os.path.join(directory, "shots.jsonl")
    with open(path, "w") as f:
        for s in shots:
            f.write(json.dumps(s) + "\n")
    return path


def case_open_connect_shot(quellon, radarsim):
    """Known shots: every field and value, club data present and absent, the flips, both log forms."""
    with tempfile.TemporaryDirectory() as d:
        # One radar per shot, so that whichever shot the bridge sends is the one looked at.
        sim, port = start_radarsim(radarsim, "--shots", shots_file(d, SLICE), "--delay", "0.2")
        no_club_sim, no_club_port = start_radarsim(radarsim, "--shots", shots_file(d, NO_CLUB), "--delay", "0.2")
    try:
        tcp = ["--tcp", f"127.0.0.1:{port}"]
        fake = FakeSimulator("open-connect")
        try:
            p = run([quellon, *tcp, "bridge", "open-connect", f"127.0.0.1:{fake.port}", "--once", "--json"])
            shot = fake.objects[fake.wait_for(is_shot, "shot")][1]
            assert shot["DeviceID"].startswith("Quellon bridge") and shot["Units"] == "Yards", shot
            assert shot["ShotNumber"] == 1 and shot["APIversion"] == "1", shot
            ball = shot["BallData"]
            expected = {"Speed": 70.0 / 0.44704, "VLA": 12.0, "HLA": 2.5, "BackSpin": 4000, "SideSpin": 2000,
                        "TotalSpin": (4000 ** 2 + 2000 ** 2) ** 0.5, "SpinAxis": 26.5651,
                        "CarryDistance": 200.0 / 0.9144}
            for key, value in expected.items():
                assert near(ball[key], value), (key, ball[key], value)
            club = shot["ClubData"]
            for key, value in {"Speed": 47.0 / 0.44704, "AngleOfAttack": -2.0, "FaceToTarget": 0.75, "Path": 1.5,
                               "Loft": 14.0}.items():
                assert near(club[key], value), (key, club[key], value)
            assert shot["ShotDataOptions"] == {"ContainsBallData": True, "ContainsClubData": True,
                                               "LaunchMonitorIsReady": True, "LaunchMonitorBallDetected": True,
                                               "IsHeartBeat": False}, shot
            log = [json.loads(line) for line in p.stdout.splitlines()]
            assert all(e["schema_version"] == 1 and "time" in e for e in log), log
            sent = [e["object"] for e in log if e["type"] == "sent" and is_shot(e["object"])]
            assert sent == [shot], (sent, shot)
            assert any(e["type"] == "received" and e["object"]["Code"] == 200 for e in log), log
            assert fake.objects[0][1]["ShotDataOptions"]["IsHeartBeat"], "a heartbeat first, on connecting"

            # Mirrored.
            start = len(fake.objects)
            run([quellon, *tcp, "bridge", "open-connect", f"127.0.0.1:{fake.port}", "--once", "--flip-azimuth",
                 "--flip-side-spin"])
            shot = fake.objects[fake.wait_for(is_shot, "mirrored shot", start)][1]
            ball, club = shot["BallData"], shot["ClubData"]
            assert near(ball["HLA"], -2.5) and near(ball["SideSpin"], -2000), ball
            assert near(ball["SpinAxis"], -26.5651) and near(ball["BackSpin"], 4000), ball
            assert near(club["Path"], -1.5) and near(club["FaceToTarget"], -0.75), club
            assert near(club["AngleOfAttack"], -2.0) and near(club["Loft"], 14.0), club

            # No club data; the readable log has the shot's line.
            start = len(fake.objects)
            p = run([quellon, "--tcp", f"127.0.0.1:{no_club_port}", "bridge", "open-connect",
                     f"127.0.0.1:{fake.port}", "--once"])
            shot = fake.objects[fake.wait_for(is_shot, "shot without club", start)][1]
            assert "ClubData" not in shot and shot["ShotDataOptions"]["ContainsClubData"] is False, shot
            assert shot["BallData"]["SpinAxis"] < 0 and near(shot["BallData"]["HLA"], -1.0), shot
            lines = [l for l in p.stdout.splitlines() if l.startswith("shot 1 sent:")]
            assert len(lines) == 1 and "1.0 deg left" in lines[0] and "club" not in lines[0], p.stdout
        finally:
            fake.stop()
    finally:
        stop_process(sim)
        stop_process(no_club_sim)


def case_open_connect_heartbeats(quellon, radarsim):
    """Heartbeats while idle, replies read and logged (a 5xx on stderr) after garbage and an
    endless object, the simulator restarted."""
    sim, port = start_radarsim(radarsim, "--no-shot-on-arm")
    player = {"Code": 201, "Message": "player info", "Player": {"Handed": "LH", "Club": "7I"}}
    hostile = b"\x00\xff garbage ]]}} " + b'{"a":' + b"[" * 200000 + b"\n"
    fake = FakeSimulator("open-connect", greeting=hostile + json.dumps(player).encode(),
                         first_reply={"Code": 501, "Message": "failure occurred"})
    bridge = Bridge([quellon, "--tcp", f"127.0.0.1:{port}", "bridge", "open-connect", f"127.0.0.1:{fake.port}",
                     "--json"])
    try:
        first = fake.wait_for(lambda o: is_heartbeat(o) and o["ShotDataOptions"]["LaunchMonitorIsReady"],
                              "heartbeat of an armed radar")
        second = fake.wait_for(is_heartbeat, "next heartbeat", first + 1)
        hb = fake.objects[second][1]
        assert hb["ShotDataOptions"] == {"ContainsBallData": False, "ContainsClubData": False,
                                         "LaunchMonitorIsReady": True, "LaunchMonitorBallDetected": False,
                                         "IsHeartBeat": True}, hb
        assert "BallData" not in hb and hb["ShotNumber"] == 0, hb
        gap = fake.objects[second][0] - fake.objects[first][0]
        assert gap >= 1.5, f"heartbeats {gap:.2f} s apart"
        bridge.wait_line(lambda l: '"Code":201' in l and '"Handed":"LH"' in l, "the player reply in the log")

        fake.stop()
        bridge.wait_line(lambda l: '"type":"status"' in l and "ended" in l, "the connection's end in the log")
        fake = FakeSimulator("open-connect", port=fake.port)
        fake.wait_for(is_heartbeat, "heartbeat after the simulator's restart")
        err = bridge.stop()
        assert "simulator error 501: failure occurred" in err, err
        assert "outside a JSON object skipped" in err and "longer than 64 KiB" in err, err
    finally:
        if bridge.proc.poll() is None:
            bridge.proc.kill()
        fake.stop()
        stop_process(sim)


def case_open_connect_radar_lost(quellon, radarsim):
    """The radar goes away: heartbeats say not ready; it comes back: ready, and its shots arrive."""
    sim, port = start_radarsim(radarsim, "--no-shot-on-arm")
    fake = FakeSimulator("open-connect")
    bridge = Bridge([quellon, "--tcp", f"127.0.0.1:{port}", "bridge", "open-connect", f"127.0.0.1:{fake.port}",
                     "--json"])
    try:
        ready = lambda o: is_heartbeat(o) and o["ShotDataOptions"]["LaunchMonitorIsReady"]
        i = fake.wait_for(ready, "heartbeat of an armed radar")
        stop_process(sim)
        i = fake.wait_for(lambda o: is_heartbeat(o) and not o["ShotDataOptions"]["LaunchMonitorIsReady"],
                          "heartbeat saying not ready", i + 1)
        sim, _ = start_radarsim(radarsim, "--delay", "3", port=port)
        i = fake.wait_for(ready, "heartbeat of the radar armed again", i + 1)
        shot = fake.objects[fake.wait_for(is_shot, "shot after the radar came back", i + 1)][1]
        assert shot["ShotNumber"] == 1 and shot["BallData"]["Speed"] > 20, shot
        bridge.stop()
    finally:
        if bridge.proc.poll() is None:
            bridge.proc.kill()
        fake.stop()
        stop_process(sim)


def case_open_connect_radar_late(quellon, radarsim):
    """Started before the radar: says so, heartbeats say not ready, then the radar's first shot
    arrives. With --once it does not wait."""
    with socket.socket() as s:  # a port nothing listens on yet
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    fake = FakeSimulator("open-connect")
    tcp = ["--tcp", f"127.0.0.1:{port}"]
    sim = None
    bridge = Bridge([quellon, *tcp, "bridge", "open-connect", f"127.0.0.1:{fake.port}", "--json"])
    try:
        i = fake.wait_for(lambda o: is_heartbeat(o) and not o["ShotDataOptions"]["LaunchMonitorIsReady"],
                          "heartbeat saying not ready")
        assert fake.objects[i][1]["DeviceID"] == "Quellon bridge", fake.objects[i][1]
        bridge.wait_line(lambda l: '"type":"status"' in l and "waiting for the radar" in l, "the wait in the log")
        sim, _ = start_radarsim(radarsim, "--delay", "0.2", port=port)
        shot = fake.objects[fake.wait_for(is_shot, "the radar's first shot", i + 1)][1]
        assert shot["ShotNumber"] == 1 and shot["BallData"]["Speed"] > 20, shot
        assert re.fullmatch(r"Quellon bridge [0-9A-F]{12}", shot["DeviceID"]), shot["DeviceID"]
        err = bridge.stop()
        assert f"waiting for the radar at 127.0.0.1:{port}" in err, err

        stop_process(sim)
        sim = None
        p = run([quellon, *tcp, "bridge", "open-connect", f"127.0.0.1:{fake.port}", "--once"], expect=1)
        assert "refused" in p.stderr and "waiting" not in p.stderr, p.stderr
    finally:
        if bridge.proc.poll() is None:
            bridge.proc.kill()
        fake.stop()
        if sim is not None:
            stop_process(sim)


def case_opengolfsim(quellon, radarsim):
    """Status and shot objects, the result reply logged, the simulator restarted."""
    with tempfile.TemporaryDirectory() as d:
        sim, port = start_radarsim(radarsim, "--shots", shots_file(d, SLICE), "--delay", "1")
    fake = FakeSimulator("opengolfsim")
    tcp = ["--tcp", f"127.0.0.1:{port}"]
    bridge = None
    try:
        p = run([quellon, *tcp, "bridge", "opengolfsim", f"127.0.0.1:{fake.port}", "--once"])
        assert any(l.startswith("shot 1 sent:") for l in p.stdout.splitlines()), p.stdout
        assert "result: carry 180.5, height 25.25, roll 12, total 192.5, lateral -3.5" in p.stdout, p.stdout
        assert fake.objects[0][1]["type"] == "device" and fake.objects[0][1]["status"] in ("busy", "ready")
        ready = fake.wait_for(lambda o: o == {"type": "device", "status": "ready"}, "status ready")
        shot = fake.objects[fake.wait_for(lambda o: o.get("type") == "shot", "shot", ready)][1]
        assert shot["unit"] == "metric", shot
        values = shot["shot"]
        for key, value in {"ballSpeed": 70.0, "verticalLaunchAngle": 12.0, "horizontalLaunchAngle": 2.5,
                           "spinSpeed": (4000 ** 2 + 2000 ** 2) ** 0.5, "spinAxis": 26.5651}.items():
            assert near(values[key], value), (key, values[key], value)

        bridge = Bridge([quellon, *tcp, "bridge", "opengolfsim", f"127.0.0.1:{fake.port}", "--json"])
        start = len(fake.objects)
        fake.wait_for(lambda o: o.get("type") == "shot", "shot of the running bridge", start)
        bridge.wait_line(lambda l: '"type":"received"' in l and '"carry":180.5' in l, "the result in the log")
        fake.stop()
        fake = FakeSimulator("opengolfsim", port=fake.port)
        fake.wait_for(lambda o: o.get("type") == "device", "status after the simulator's restart")
        bridge.stop()
    finally:
        if bridge is not None and bridge.proc.poll() is None:
            bridge.proc.kill()
        fake.stop()
        stop_process(sim)


def case_open_connect_resent_results(quellon, radarsim):
    """A result the radar sends again, because it did not hear the acknowledgement, is one shot."""
    sim, port = start_radarsim(radarsim, "--lose-acks", "1", "--resend-interval", "0.05", "--resend-count", "2",
                               "--delay", "0.3")
    fake = FakeSimulator("open-connect")
    bridge = Bridge([quellon, "--tcp", f"127.0.0.1:{port}", "bridge", "open-connect", f"127.0.0.1:{fake.port}"])
    try:
        found = [fake.wait_for(is_shot, "first shot")]
        for n in ("second shot", "third shot"):
            found.append(fake.wait_for(is_shot, n, found[-1] + 1))
        shots = [fake.objects[i][1] for i in found]
        assert [s["ShotNumber"] for s in shots] == [1, 2, 3], shots
        speeds = [s["BallData"]["Speed"] for s in shots]
        assert len(set(speeds)) == 3, speeds  # driver, 7-iron, wedge: each once
        bridge.stop()
    finally:
        if bridge.proc.poll() is None:
            bridge.proc.kill()
        fake.stop()
        stop_process(sim)


def case_usage(quellon, radarsim):
    for words in (["bridge"], ["bridge", "golfsim"], ["bridge", "open-connect", "host:0"],
                  ["bridge", "open-connect", "::1:921"], ["bridge", "opengolfsim", "a", "b"]):
        run([quellon, "--sim", *words], expect=2)
    assert "bridge" in run([quellon, "--help"]).stdout
    help_text = run([quellon, "bridge", "--help"]).stdout
    assert "open-connect" in help_text and "opengolfsim" in help_text, help_text
    help_text = run([quellon, "bridge", "opengolfsim", "--help"]).stdout
    for option in ("--once", "--json", "--flip-azimuth", "--flip-side-spin", "HOST[:PORT]"):
        assert option in help_text, (option, help_text)


if __name__ == "__main__":
    {"open_connect_shot": case_open_connect_shot,
     "open_connect_heartbeats": case_open_connect_heartbeats,
     "open_connect_radar_lost": case_open_connect_radar_lost,
     "open_connect_radar_late": case_open_connect_radar_late,
     "open_connect_resent_results": case_open_connect_resent_results,
     "opengolfsim": case_opengolfsim,
     "usage": case_usage}[sys.argv[1]](sys.argv[2], sys.argv[3])
