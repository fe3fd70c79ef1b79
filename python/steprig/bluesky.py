"""bluesky's face: one actuator as a movable and readable device, in the
terms of bluesky's hardware protocols (``set`` returns a status; ``read``,
``describe``, ``read_configuration``, ``describe_configuration``,
``locate``, ``stop``, ``name``, ``parent``, ``hints``). Positions are in the
actuator's units. bluesky itself is not needed to use it::

    from bluesky import RunEngine
    from bluesky.plans import scan
    import steprig, steprig.bluesky

    rig = steprig.connect()
    x = steprig.bluesky.Actuator(rig, 1)
    RunEngine()(scan([detector], x, 0, 5, 11))
"""

from __future__ import annotations

import re
import threading
import time
from typing import Any, Callable

from ._motion import Motion
from ._progress import MoveProgress
from ._records import Actuator as _Record
from ._rig import Rig


def _name_of(record: _Record) -> str:
    # A data key: letters, digits and "_" only.
    return re.sub(r"[^0-9A-Za-z_]+", "_", record.name).strip("_").lower() or "actuator%d" % record.number


class MoveStatus:
    """The status of a ``set``: ``done``, ``success``, ``add_callback(fn)``
    (``fn(status)`` once done, at once if it is), ``wait(timeout)`` (raises
    the move's error), ``exception()``, and ``watch(fn)`` for progress, with
    bluesky's keywords."""

    def __init__(self, motion: Motion, name: str, unit: str, initial: float, target: float,
                 factor: float) -> None:
        self._motion = motion
        self._name = name
        self._unit = unit
        self._initial = initial
        self._target = target
        self._factor = factor
        self._began = time.monotonic()
        self._watchers: list[Callable[..., object]] = []
        self._lock = threading.Lock()

    @property
    def done(self) -> bool:
        return self._motion.done

    @property
    def success(self) -> bool:
        return self._motion.done and self._motion.exception() is None

    def exception(self, timeout: float | None = None) -> BaseException | None:
        if not self._motion.done:
            try:
                self._motion.wait(timeout)
            except BaseException:
                pass
        return self._motion.exception()

    def wait(self, timeout: float | None = None) -> None:
        self._motion.wait(timeout)

    def add_callback(self, fn: Callable[[MoveStatus], object]) -> None:
        self._motion.add_callback(lambda _: fn(self))

    def watch(self, fn: Callable[..., object]) -> None:
        with self._lock:
            self._watchers.append(fn)

    def _progress(self, p: MoveProgress) -> None:
        with self._lock:
            watchers = list(self._watchers)
        for fn in watchers:
            fn(
                name=self._name,
                current=p.position * self._factor,
                initial=self._initial,
                target=self._target,
                unit=self._unit,
                fraction=p.fraction,
                time_elapsed=time.monotonic() - self._began,
                time_remaining=p.seconds_left,
            )


class Actuator:
    """Actuator ``n`` (1 ... 4) of a :class:`steprig.Rig`, as bluesky's
    movable, readable, locatable and stoppable device. ``name`` defaults to
    the table's name as a data key ("X stage" gives "x_stage")."""

    def __init__(self, rig: Rig, n: int, name: str | None = None, parent: Any = None) -> None:
        self.rig = rig
        self.number = n
        record = rig.status().actuator(n)
        self.name = name or _name_of(record)
        self.parent = parent
        self._setpoint: float | None = None

    def __repr__(self) -> str:
        return "<steprig.bluesky.Actuator %r: %r #%d>" % (self.name, self.rig.rig, self.number)

    @property
    def hints(self) -> dict[str, list[str]]:
        return {"fields": [self.name]}

    def _record(self) -> _Record:
        return self.rig.status().actuator(self.number)

    def set(self, value: float) -> MoveStatus:
        """Moves to ``value`` in units; the status is done when the move has
        ended, its success False when it failed or was stopped."""
        record = self._record()
        self._setpoint = float(value)
        factor = record.in_units(1)
        holder: list[MoveStatus] = []

        def progress(p: MoveProgress) -> None:
            if holder:
                holder[0]._progress(p)

        motion = self.rig.move(self.number, value, to=True, units=True, progress=progress, wait=False)
        status = MoveStatus(motion, self.name, record.unit, record.units, float(value), factor)
        holder.append(status)
        return status

    def read(self) -> dict[str, dict[str, Any]]:
        record = self._record()
        now = time.time()
        return {
            self.name: {"value": record.units, "timestamp": now},
            self.name + "_steps": {"value": record.steps, "timestamp": now},
        }

    def describe(self) -> dict[str, dict[str, Any]]:
        record = self._record()
        factor = record.in_units(1)
        source = "steprig:%s/%d" % (self.rig.rig, self.number)
        return {
            self.name: {
                "source": source,
                "dtype": "number",
                "shape": [],
                "units": record.unit,
                "lower_ctrl_limit": record.min * factor,
                "upper_ctrl_limit": record.max * factor,
            },
            self.name + "_steps": {"source": source, "dtype": "integer", "shape": []},
        }

    def read_configuration(self) -> dict[str, dict[str, Any]]:
        record = self._record()
        factor = record.in_units(1)
        now = time.time()
        values = {"min": record.min * factor, "max": record.max * factor, "home": record.home * factor,
                  "unit": record.unit}
        return {"%s_%s" % (self.name, k): {"value": v, "timestamp": now} for k, v in values.items()}

    def describe_configuration(self) -> dict[str, dict[str, Any]]:
        source = "steprig:%s/%d" % (self.rig.rig, self.number)
        out = {"%s_%s" % (self.name, k): {"source": source, "dtype": "number", "shape": []}
               for k in ("min", "max", "home")}
        out[self.name + "_unit"] = {"source": source, "dtype": "string", "shape": []}
        return out

    def locate(self) -> dict[str, float]:
        """Where it was last sent (``setpoint``) and where it stands
        (``readback``), in units."""
        readback = self._record().units
        return {"setpoint": readback if self._setpoint is None else self._setpoint, "readback": readback}

    def stop(self, *, success: bool = False) -> None:
        """Ends a move after the chunk in flight; nothing when none runs."""
        self.rig.stop()
