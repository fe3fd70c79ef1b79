"""A move's progress as a record: where the moving actuator started, where
it goes, where it stands and the time left, by the same estimate as
steprig-cmd's terminal line (the time so far, scaled by the steps left)."""

from __future__ import annotations

import time
from dataclasses import dataclass
from typing import Callable

from ._wire import Report


@dataclass(frozen=True)
class MoveProgress:
    """One chunk done. ``actuator`` 1 ... 4; ``start``, ``target`` and
    ``position`` in steps; ``fraction`` of the way done, 0 ... 1;
    ``seconds_left`` None until a first chunk has shown the pace."""

    actuator: int
    start: int
    target: int
    position: int
    fraction: float
    seconds_left: float | None


ProgressCallback = Callable[[MoveProgress], object]


class ProgressTracker:
    """Turns the answer's span and progress reports into records. A server
    that sends no span gives the first chunk's position as the start."""

    def __init__(self, clock: Callable[[], float] = time.monotonic) -> None:
        self._clock = clock
        self._spans: dict[int, tuple[int, int, float]] = {}

    def take(self, report: Report) -> MoveProgress | None:
        kind, actuator, a, b = report
        if kind == "span":
            self._spans[actuator] = (a, b, self._clock())
            return None
        position = a
        start, target, began = self._spans.setdefault(actuator, (position, position, self._clock()))
        all_steps = abs(target - start)
        done = abs(position - start)
        fraction = 1.0 if all_steps == 0 else min(done / all_steps, 1.0)
        left = None
        if done > 0:
            left = max((self._clock() - began) * (all_steps - done) / done, 0.0)
        return MoveProgress(actuator, start, target, position, fraction, left)
