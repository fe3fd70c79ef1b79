"""A move's progress as a record: where the moving actuator started, where
it goes, where it stands and the time left, by the same estimate as
steprig-cmd's terminal line: with the call's speed known, the protocol's
time for the steps left; else the time so far, scaled by the steps left."""

from __future__ import annotations

import time
from dataclasses import dataclass
from typing import Callable

from ._wire import Report


# The line's timing as the program's estimate counts it: 57600 baud with 11
# bits a byte, the answer's gap after a 0, a status query and its answer.
_BYTE_MS = 11 * 1000.0 / 57600
_ANSWER_GAP_MS = 0.6
_QUERY_MS = 3 * _BYTE_MS
_CHUNK = 100


def send_move_ms(delta: int, speed: int) -> float:
    """Milliseconds one transmitted move of ``delta`` steps takes at
    ``speed`` (1 ... 100): its three commands, then per chunk of at most 100
    steps the step command, the longer of the fixed wait and the motor's
    time, and the query that finds it done."""
    k = 124 // min(max(speed, 1), 100) + 2

    def chunk(steps: int, wait: int) -> float:
        motor = steps * k
        late = _QUERY_MS / 2 if motor > wait else 0.0
        return 3 * _BYTE_MS + max(wait, motor) + late + _QUERY_MS + _ANSWER_GAP_MS

    full, rest = divmod(abs(delta), _CHUNK)
    ms = 7 * _BYTE_MS + full * chunk(_CHUNK, 90 * k)
    return ms + (chunk(rest, rest * k) if rest else 0.0)


@dataclass(frozen=True)
class MoveProgress:
    """One chunk done. ``actuator`` 1 ... 4; ``start``, ``target`` and
    ``position`` in steps; ``fraction`` of the way done, 0 ... 1;
    ``seconds_left`` by the protocol's timing when the call gave its speed,
    else from the pace so far (None until a first chunk has shown it)."""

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

    def __init__(self, clock: Callable[[], float] = time.monotonic, speed: int | None = None) -> None:
        self._clock = clock
        self._speed = speed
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
        if self._speed is not None:
            left = send_move_ms(target - position, self._speed) / 1000.0 if target != position else 0.0
        elif done > 0:
            left = max((self._clock() - began) * (all_steps - done) / done, 0.0)
        return MoveProgress(actuator, start, target, position, fraction, left)
