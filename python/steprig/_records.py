"""What a call answers: the four actuators and whether their positions are
certain, read from the JSON that ``steprig-cmd --json`` prints."""

from __future__ import annotations

import json
from dataclasses import dataclass
from typing import Any


@dataclass(frozen=True)
class Actuator:
    """One actuator as the running Steprig counts it.

    ``number`` 1 ... 4; ``name`` and ``unit`` from config.txt; ``steps`` the
    position in steps and ``units`` the same in the actuator's units; ``min``
    and ``max`` its limits and ``home`` its home, in steps; ``per_step`` its
    units per step (None from a Steprig that does not tell it)."""

    number: int
    name: str
    steps: int
    units: float
    unit: str
    min: int
    max: int
    home: int
    per_step: float | None = None

    def in_units(self, steps: int) -> float:
        """``steps`` in the actuator's units."""
        if self.per_step is not None:
            return steps * self.per_step
        if self.steps:
            return steps * self.units / self.steps
        raise ValueError("this Steprig does not tell the units of a step")


@dataclass(frozen=True)
class Status:
    """The four actuators, and whether their positions are ``certain``
    (False while the position journal is in doubt).

    ``result`` says how a move ended ("done", "stopped", "gave up", ...; None
    for a plain status), ``journal`` where the positions are recorded, when
    the running Steprig says."""

    actuators: tuple[Actuator, Actuator, Actuator, Actuator]
    certain: bool
    result: str | None = None
    journal: str | None = None

    @property
    def positions(self) -> tuple[int, int, int, int]:
        """The four positions in steps, actuator 1 first."""
        a = self.actuators
        return (a[0].steps, a[1].steps, a[2].steps, a[3].steps)

    def actuator(self, number: int) -> Actuator:
        """Actuator ``number`` (1 ... 4)."""
        if not 1 <= number <= 4:
            raise IndexError("actuator %r is not 1 ... 4" % (number,))
        return self.actuators[number - 1]


class NotStatus(ValueError):
    """The text is not the status JSON."""


def _get(record: dict[str, Any], key: str, kind: type | tuple[type, ...]) -> Any:
    value = record.get(key)
    # JSON true is no number here.
    if not isinstance(value, kind) or isinstance(value, bool) and kind is not bool:
        raise NotStatus("%r is missing or of the wrong kind" % key)
    return value


def _per_step(record: dict[str, Any]) -> float | None:
    value = record.get("per_step")
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value)
    return None


def parse_status(text: str) -> Status:
    """The Status in ``text``; keys it does not know are passed over."""
    try:
        data = json.loads(text)
    except ValueError as e:
        raise NotStatus("not JSON: %s" % e) from None
    if not isinstance(data, dict):
        raise NotStatus("not a JSON object")
    records = data.get("actuators")
    if not isinstance(records, list) or len(records) != 4:
        raise NotStatus("not four actuators")
    actuators = []
    for record in records:
        if not isinstance(record, dict):
            raise NotStatus("an actuator is not an object")
        actuators.append(
            Actuator(
                number=_get(record, "actuator", int),
                name=_get(record, "name", str),
                steps=_get(record, "steps", int),
                units=float(_get(record, "units", (int, float))),
                unit=_get(record, "unit", str),
                min=_get(record, "min", int),
                max=_get(record, "max", int),
                home=_get(record, "home", int),
                per_step=_per_step(record),
            )
        )
    result = data.get("result")
    journal = data.get("journal")
    return Status(
        actuators=(actuators[0], actuators[1], actuators[2], actuators[3]),
        certain=_get(data, "certain", bool),
        result=result if isinstance(result, str) else None,
        journal=journal if isinstance(journal, str) else None,
    )
