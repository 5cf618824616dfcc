#!/usr/bin/env python3
"""Runs a C host program against radarsim: it must identify the radar, arm it
and print two shots.

    c_host_test.py [--runner RUNNER] [--com N] QUELLON_C_HOST RADARSIM

Over loopback TCP by default. --com N: over COM port N, which is Wine's link
$WINEPREFIX/dosdevices/comN to radarsim's pty (the host then takes "COMN").
--runner: how to start the host (run-under-wine for a Windows host).
"""
import os
import subprocess
import sys
import threading


def first_line(sim):
    first = []
    reader = threading.Thread(target=lambda: first.append(sim.stdout.readline()), daemon=True)
    reader.start()
    reader.join(10)
    return first[0] if first else ""


def main(argv):
    runner, com = [], None
    while argv and argv[0].startswith("--"):
        option = argv.pop(0)
        if option == "--runner":
            runner = [argv.pop(0)]
        elif option == "--com":
            com = int(argv.pop(0))
    host, radarsim = argv
    link = ["--pty"] if com is not None else ["--tcp", "127.0.0.1:0"]
    sim = subprocess.Popen([radarsim] + link + ["--delay", "0.05", "--auto-shot", "0.1"],
                           stdout=subprocess.PIPE, text=True)
    dos_link = None
    try:
        line = first_line(sim)
        if com is not None:
            if not line.startswith("pty "):
                print("radarsim did not report its pty:", line)
                return 1
            dos_link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % com)
            if os.path.lexists(dos_link):
                os.unlink(dos_link)
            os.symlink(line.strip()[len("pty "):], dos_link)
            args = ["COM%d" % com, "2"]
        else:
            if not line.startswith("listening on "):
                print("radarsim did not report its port:", line)
                return 1
            args = ["127.0.0.1", line.strip().rsplit(":", 1)[1], "2"]
        run = subprocess.run(runner + [host] + args, capture_output=True, text=True, timeout=60)
        print(run.stdout, run.stderr, sep="")
        lines = run.stdout.splitlines()
        ok = (run.returncode == 0 and any(l.startswith("radar: firmware 2.17") for l in lines)
              and any(l.startswith("shot 2: ball ") and " m/s" in l for l in lines))
        return 0 if ok else 1
    finally:
        if dos_link is not None and os.path.lexists(dos_link):
            os.unlink(dos_link)
        sim.terminate()
        try:
            sim.wait(10)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
