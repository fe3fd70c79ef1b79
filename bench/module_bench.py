#!/usr/bin/python3
"""The steprig Python module against a running "steprig-cmd serve" on
steprig-sim pacing its line like 57600 baud, 8N2: the round trip of
status() on one connection, and 100 moves of 100 steps through the module
beside the same 100 moves as one run() through the same server and beside
the same moves through a rig in cmd_bench's process, in the same bench run.

    module_bench.py BUILD [--in-process CMD_BENCH_OUTPUT]

The in-process figure of cmd_bench runs from the port's opening to its
closing: its fixed waits (600 ms, nothing on the line) and the connect and
disconnect bytes are taken off, so that it counts the moves alone, as the
module's figure does on a server that is connected already.

Prints a line saying so and exits 0 when the built steprig-cmd does not
speak the endpoint's wire 3, whose client the module is."""

from __future__ import annotations

import argparse
import contextlib
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Iterator

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))

import steprig  # noqa: E402

SPEED = 100
MOVES = 100
STATUS_CALLS = 501
BYTE_MS = 11.0 * 1000.0 / 57600.0
OPEN_WAIT_MS = 600.0


def move_floor_ms(steps: int) -> float:
    """Motor time plus the line time of the bytes a move must send and
    receive, as cmd_bench counts it."""
    chunks = -(-steps // 100)
    return steps * (124 // SPEED + 2) + (7 + chunks * 6) * BYTE_MS


def wait_for(ready, what: str, timeout: float = 15.0) -> None:
    end = time.monotonic() + timeout
    while not ready():
        if time.monotonic() > end:
            sys.exit("module_bench: waited in vain for " + what)
        time.sleep(0.02)


def speaks_wire_3(path: str) -> bool:
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(5)
        s.connect(path)
        s.sendall(b"steprig-control 3.0\nfolder /\nmethod status\nparam json true\nend\n")
        first = b""
        while b"\n" not in first:
            data = s.recv(4096)
            if not data:
                break
            first += data
    return first.startswith(b"steprig-control 3.")


def in_process_ms(path: str | None) -> float | None:
    if not path or not os.path.exists(path):
        return None
    match = re.search(r"the same 100 moves in-process\s+([0-9.]+)", Path(path).read_text())
    return float(match.group(1)) if match else None


@contextlib.contextmanager
def serving(build: Path, prefix: str) -> Iterator[Path]:
    """A "steprig-cmd serve" of BUILD on steprig-sim pacing its line, in a
    scratch folder of its own: yields the endpoint's path once it serves,
    with this process's XDG folders and working folder on that rig. Ends
    both programs and removes the folder after."""
    cmd, sim = build / "cmd" / "steprig-cmd", build / "sim" / "steprig-sim"
    root = Path(tempfile.mkdtemp(prefix=prefix))
    settings = root / "config" / "Local AppWizard-Generated Applications"
    for folder in (root / "work", root / "state", settings):
        folder.mkdir(parents=True)
    (root / "runtime").mkdir(mode=0o700)
    (root / "work" / "config.txt").write_text("")
    link = root / "COM1"
    log = open(root / "processes.out", "wb")
    processes = [subprocess.Popen([str(sim), "--link", str(link), "--line-rate", "--quiet"],
                                  stdout=log, stderr=log)]
    try:
        wait_for(link.is_symlink, "steprig-sim")
        (settings / "Steprig.conf").write_text(
            "[Device%%20setup]\nport=0\nspeed=%d\n\n[Ports]\nCOM1=%s\n" % (SPEED, link))
        # The whole environment: a Tango device started in a process of its
        # own finds the rig through it too.
        os.environ.update(XDG_CONFIG_HOME=str(root / "config"), XDG_STATE_HOME=str(root / "state"),
                          XDG_RUNTIME_DIR=str(root / "runtime"))
        os.environ.pop("STEPRIG_RIG", None)
        processes.append(subprocess.Popen([str(cmd), "serve"], cwd=root / "work", stdout=log, stderr=log))
        endpoint = root / "runtime" / "Steprig" / "control"
        wait_for(endpoint.exists, "steprig-cmd serve")
        os.chdir(root / "work")
        yield endpoint
    finally:
        for p in reversed(processes):
            p.terminate()
            p.wait(15)
        log.close()
        shutil.rmtree(root, ignore_errors=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--in-process", help="cmd_bench's output of the same bench run")
    options = parser.parse_args()

    with serving(Path(options.build).resolve(), "module_bench.") as endpoint:
        if not speaks_wire_3(str(endpoint)):
            print("module_bench: skipped: the built steprig-cmd does not speak the endpoint's wire 3 yet")
            return 0
        with steprig.connect(timeout=5) as rig:
            rig.status()
            trips = []
            for _ in range(STATUS_CALLS):
                begin = time.perf_counter()
                rig.status()
                trips.append((time.perf_counter() - begin) * 1000)
            begin = time.perf_counter()
            for i in range(MOVES):
                rig.move(1, 100 if i % 2 == 0 else -100)
            moves = (time.perf_counter() - begin) * 1000
            begin = time.perf_counter()
            rig.run(["move 1 100" if i % 2 == 0 else "move 1 -100" for i in range(MOVES)])
            run = (time.perf_counter() - begin) * 1000
        with steprig.connect() as rig:
            begin = time.perf_counter()
            rig.status()
            first = (time.perf_counter() - begin) * 1000

    trips.sort()
    floor = MOVES * move_floor_ms(100)
    print("status() round trip on one connection (%d calls): median %.3f ms, 90th percentile "
          "%.3f ms, fastest %.3f ms (target under 1 ms); the first call of a new connection %.3f ms"
          % (STATUS_CALLS, statistics.median(trips), trips[int(len(trips) * 0.9)], trips[0], first))
    print("%-46s %12s %12s %8s" % ("", "measured ms", "floor ms", "ratio"))
    print("%-46s %12.1f %12.1f %8.4f" % ("100 moves of 100 steps through the module", moves, floor,
                                         moves / floor))
    print("%-46s %12.1f %12.1f %8.4f" % ("the same as one run() through the module", run, floor,
                                         run / floor))
    print("the module's moves beside its run(): %.4f, %.2f ms a move" % (moves / run, (moves - run) / MOVES))
    base = in_process_ms(options.in_process)
    if base is None:
        print("the in-process moves: no cmd_bench output given (--in-process)")
    else:
        alone = base - OPEN_WAIT_MS - 8 * BYTE_MS
        print("%-46s %12.1f %12.1f %8.4f" % ("the same moves in-process (cmd_bench, moves only)", alone,
                                             floor, alone / floor))
        print("the module's moves beside the in-process moves: %.4f (target at most 1.01)" % (moves / alone))
    return 0


if __name__ == "__main__":
    sys.exit(main())
