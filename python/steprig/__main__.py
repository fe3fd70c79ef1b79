"""``python3 -m steprig status [--rig NAME] [--json]``: where the actuators
stand, from the running Steprig; exit codes as steprig-cmd's."""

from __future__ import annotations

import argparse
import dataclasses
import json
import sys

from . import _rig
from ._errors import Error


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m steprig", description="Asks the running Steprig.")
    parser.add_argument("command", choices=["status"], help="status: the four actuators")
    parser.add_argument("--rig", help="the rig (default: $STEPRIG_RIG, else Steprig)")
    parser.add_argument("--json", action="store_true", help="one JSON object")
    args = parser.parse_args(argv)
    try:
        with _rig.connect(args.rig) as rig:
            status = rig.status()
    except Error as e:
        print("steprig: %s" % e, file=sys.stderr)
        return e.code or 1
    if args.json:
        print(json.dumps({"actuators": [dataclasses.asdict(a) for a in status.actuators], "certain": status.certain}))
        return 0
    for a in status.actuators:
        print("%d  %-12s %10d steps  %12.6g %s" % (a.number, a.name, a.steps, a.units, a.unit))
    if not status.certain:
        print("steprig: the positions are in doubt", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
