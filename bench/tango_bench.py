#!/usr/bin/python3
"""Steprig through Tango, beside the module and in-process, on one
"steprig-cmd serve" on steprig-sim pacing its line like 57600 baud, 8N2, in
the same bench run:

  1. a Position write of 100 steps through steprig-tango (a DeviceTestContext
     on 127.0.0.1, no database), from the write to the state ON again,
     beside the same move through the module and in-process (cmd_bench);
  2. the module's status() round trip;
  3. 25 moves with wait=False, each overlapped with a "measurement" (a wait
     as long as the move's floor), beside the blocking loop of move, then
     measure.

    tango_bench.py BUILD [--in-process CMD_BENCH_OUTPUT]
"""

from __future__ import annotations

import argparse
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "tango"), str(ROOT / "bench")]

import steprig  # noqa: E402
from module_bench import BYTE_MS, MOVES, OPEN_WAIT_MS, in_process_ms, move_floor_ms, serving, wait_for  # noqa: E402

WRITES = 20
OVERLAPPED = 25
STATUS_CALLS = 501


def tango_writes(count: int) -> list[float]:
    """`count` Position writes of 100 steps (0.01 units on the default
    table's first actuator, whatever its factor), each from the write to ON."""
    import tango
    from tango.test_context import DeviceTestContext

    from steprig_tango import SteprigActuator

    with steprig.connect() as rig:
        per_step = rig.status().actuator(1).in_units(1)
    times = []
    with DeviceTestContext(SteprigActuator, properties={"actuator": 1}, host="127.0.0.1", process=True,
                           timeout=30) as proxy:
        wait_for(lambda: proxy.state() == tango.DevState.ON, "the device to be ON")
        for i in range(count):
            target = proxy.Position + (100 if i % 2 == 0 else -100) * per_step
            begin = time.perf_counter()
            proxy.Position = target
            # Polled at 1 ms: a poll without a pause would crowd the device's
            # own thread out of the interpreter it shares with the calls.
            while proxy.state() != tango.DevState.ON:
                time.sleep(0.001)
            times.append((time.perf_counter() - begin) * 1000)
    return times


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--in-process", help="cmd_bench's output of the same bench run")
    options = parser.parse_args()

    with serving(Path(options.build).resolve(), "tango_bench."):
        with steprig.connect(timeout=5) as rig:
            rig.status()
            trips = []
            for _ in range(STATUS_CALLS):
                begin = time.perf_counter()
                rig.status()
                trips.append((time.perf_counter() - begin) * 1000)
            # The request the device sends: a target in units.
            module = []
            per_step = rig.status().actuator(1).in_units(1)
            for i in range(WRITES):
                target = rig.status().actuator(1).units + (100 if i % 2 == 0 else -100) * per_step
                begin = time.perf_counter()
                rig.move(1, target, to=True, units=True)
                module.append((time.perf_counter() - begin) * 1000)
            measure = move_floor_ms(100) / 1000
            begin = time.perf_counter()
            for i in range(OVERLAPPED):
                rig.move(1, 100 if i % 2 == 0 else -100)
                time.sleep(measure)
            blocking = (time.perf_counter() - begin) * 1000
            begin = time.perf_counter()
            for i in range(OVERLAPPED):
                motion = rig.move(1, 100 if i % 2 == 0 else -100, wait=False)
                time.sleep(measure)
                motion.wait()
            overlapped = (time.perf_counter() - begin) * 1000
        tango_ms = tango_writes(WRITES)

    trips.sort()
    floor = move_floor_ms(100)
    print("status() round trip (%d calls): median %.3f ms, 90th percentile %.3f ms (target under 1 ms)"
          % (STATUS_CALLS, statistics.median(trips), trips[int(len(trips) * 0.9)]))
    print("%-52s %12s %10s %8s" % ("a move of 100 steps (median of %d)" % WRITES, "measured ms", "floor ms", "ratio"))
    through_tango = statistics.median(tango_ms)
    through_module = statistics.median(module)
    print("%-52s %12.2f %10.2f %8.4f" % ("a Position write through steprig-tango", through_tango, floor,
                                         through_tango / floor))
    print("%-52s %12.2f %10.2f %8.4f" % ("the same move through the module", through_module, floor,
                                         through_module / floor))
    base = in_process_ms(options.in_process)
    if base is not None:
        alone = (base - OPEN_WAIT_MS - 8 * BYTE_MS) / MOVES
        print("%-52s %12.2f %10.2f %8.4f" % ("the same move in-process (cmd_bench, moves only)", alone, floor,
                                             alone / floor))
        print("the Tango write beside the in-process move: %.4f (goal at most 1.01)" % (through_tango / alone))
    else:
        print("the in-process move: no cmd_bench output given (--in-process)")
    print("the Tango write beside the module's move: %.4f" % (through_tango / through_module))
    print("%d moves, each with a measurement of %.1f ms: blocking %.1f ms, wait=False overlapped %.1f ms, "
          "ratio %.4f" % (OVERLAPPED, measure * 1000, blocking, overlapped, overlapped / blocking))
    return 0


if __name__ == "__main__":
    sys.exit(main())
