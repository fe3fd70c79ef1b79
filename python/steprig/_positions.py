"""The records of a rig's named positions and sample limits, as the
running Steprig answers them with --json."""

from __future__ import annotations

import json
from dataclasses import dataclass
from typing import TypeVar

from ._errors import NotReachable


@dataclass(frozen=True)
class NamedPosition:
    """One entry of the list: its ``name``, the four positions in
    ``steps`` and in ``units``, and the ``order`` the actuators move in
    (1 ... 4, the first first)."""

    name: str
    steps: tuple[int, int, int, int]
    units: tuple[float, float, float, float]
    order: tuple[int, int, int, int]


@dataclass(frozen=True)
class Limits:
    """Where actuator ``actuator`` (1 ... 4) may go, in steps: the table's
    limits, narrowed by its sample limits when ``sample`` is True."""

    actuator: int
    low: int
    high: int
    sample: bool


def _json(text: str) -> object:
    try:
        return json.loads(text)
    except ValueError as e:
        raise NotReachable("The running Steprig's answer is not JSON: %s" % e) from None


_T = TypeVar("_T", int, float)


def _four(values: object, kind: type[_T]) -> tuple[_T, _T, _T, _T]:
    if not isinstance(values, (list, tuple)) or len(values) != 4:
        raise TypeError("not four values: %r" % (values,))
    a, b, c, d = (kind(v) for v in values)
    return (a, b, c, d)


def parse_positions(text: str) -> list[NamedPosition]:
    entries = _json(text)
    if not isinstance(entries, list):
        raise NotReachable("The running Steprig's answer holds no list of positions.")
    try:
        return [
            NamedPosition(str(e["name"]), _four(e["steps"], int), _four(e["units"], float), _four(e["order"], int))
            for e in entries
        ]
    except (KeyError, TypeError, ValueError) as e:
        raise NotReachable("The running Steprig's list of positions lacks %s" % e) from None


def parse_limits(text: str) -> list[Limits]:
    answer = _json(text)
    try:
        return [
            Limits(int(x["actuator"]), int(x["low"]), int(x["high"]), bool(x["sample"]))
            for x in answer["limits"]  # type: ignore[index]
        ]
    except (KeyError, TypeError) as e:
        raise NotReachable("The running Steprig's limits lack %s" % e) from None


def parse_seconds(text: str) -> float:
    answer = _json(text)
    try:
        return float(answer["seconds"])  # type: ignore[index]
    except (KeyError, TypeError, ValueError) as e:
        raise NotReachable("The running Steprig's estimate lacks %s" % e) from None
