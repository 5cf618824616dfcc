#!/usr/bin/env python3
"""Runs the C host program against radarsim on loopback: it must identify the
radar, arm it and print two shots.

    c_host_test.py QUELLON_C_HOST RADARSIM
"""
import subprocess
import sys
import threading


def main(host, radarsim):
    sim = subprocess.Popen([radarsim, "--tcp", "127.0.0.1:0", "--delay", "0.05", "--auto-shot", "0.1"],
                           stdout=subprocess.PIPE, text=True)
    try:
        first = []
        reader = threading.Thread(target=lambda: first.append(sim.stdout.readline()), daemon=True)
        reader.start()
        reader.join(10)
        if not first or not first[0].startswith("listening on "):
            print("radarsim did not report its port:", first)
            return 1
        port = first[0].strip().rsplit(":", 1)[1]
        run = subprocess.run([host, "127.0.0.1", port, "2"], capture_output=True, text=True, timeout=60)
        print(run.stdout, run.stderr, sep="")
        lines = run.stdout.splitlines()
        ok = (run.returncode == 0 and any(l.startswith("radar: firmware 2.17") for l in lines)
              and any(l.startswith("shot 2: ball ") and " m/s" in l for l in lines))
        return 0 if ok else 1
    finally:
        sim.terminate()
        try:
            sim.wait(10)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
