"""steprig-tango: one Tango device per actuator of a running Steprig (its
window, or ``steprig-cmd serve``), spoken to only through the ``steprig``
module, so the serial port keeps one owner and the position journal stays
the one record.

Device properties: ``rig`` (empty: $STEPRIG_RIG, else "Steprig", as
steprig-cmd) and ``actuator`` (1 ... 4).
Attributes: ``Position`` (double, in the table's units, its limits as min
and max; writing it is an absolute move), ``Steps``, ``Certain``, ``Unit``.
States: ON idle, MOVING, ALARM positions in doubt (writes refused), FAULT
Steprig not reachable. Commands: ``Stop``, ``Home`` (this actuator to its
home), ``Define`` (says where it stands now, in units). Change events of
Position, Steps and State are pushed as the move goes.
"""

from __future__ import annotations

import sys
import threading
from typing import Any, Callable

import steprig
import tango
from tango import AttrWriteType, DevState
from tango.server import Device, attribute, command, device_property

# How often an idle device asks where the actuators stand: the window or
# another script may move them too.
POLL_SECONDS = 0.25
# Tango checks no user: without an address of the operator's choosing the
# server listens on this machine only.
LOOPBACK_ENDPOINT = "giop:tcp:127.0.0.1:0"


class SteprigActuator(Device):
    """One actuator of a Steprig rig."""

    rig = device_property(
        dtype=str, default_value="", doc="the rig's name, as steprig-cmd --rig; empty: $STEPRIG_RIG, else Steprig"
    )
    actuator = device_property(dtype=int, default_value=1, doc="the actuator, 1 ... 4")

    def init_device(self) -> None:
        super().init_device()
        self._lock = threading.Lock()
        self._connection: steprig.Rig | None = None
        self._record: steprig.Actuator | None = None
        self._certain = False
        self._moving = False
        # How the last move ended, shown as the status while idle.
        self._outcome = ""
        self._ending = threading.Event()
        self._wake = threading.Event()
        self._jobs: list[Callable[[], object]] = []
        if not 1 <= self.actuator <= 4:
            self._set(DevState.FAULT, "property actuator is %d, not 1 ... 4" % self.actuator)
            return
        for name in ("Position", "Steps", "Certain", "State"):
            self.set_change_event(name, True, False)
        self._set(DevState.INIT, "looking for Steprig")
        self._refresh()
        self._worker = threading.Thread(target=self._work, name="steprig-tango", daemon=True)
        self._worker.start()

    def delete_device(self) -> None:
        self._ending.set()
        self._wake.set()
        worker = getattr(self, "_worker", None)
        if worker:
            worker.join(5)
        if self._connection:
            self._connection.close()
        super().delete_device()

    # -- attributes -------------------------------------------------------

    @attribute(dtype=float, access=AttrWriteType.READ_WRITE, doc="position in the table's units")
    def Position(self) -> float:
        return self._need_record().units

    @Position.write  # type: ignore[no-redef]
    def Position(self, value: float) -> None:
        self._start_move(lambda rig, progress: rig.move(self.actuator, value, to=True, units=True, progress=progress))

    def is_Position_allowed(self, request: Any) -> bool:
        if request == tango.AttReqType.READ_REQ:
            return True
        return self.get_state() == DevState.ON

    @attribute(dtype=int, doc="position in steps")
    def Steps(self) -> int:
        return self._record.steps if self._record else 0

    @attribute(dtype=bool, doc="False while the position journal is in doubt")
    def Certain(self) -> bool:
        return self._certain

    @attribute(dtype=str, doc="the table's unit")
    def Unit(self) -> str:
        return self._record.unit if self._record else ""

    # -- commands ---------------------------------------------------------

    @command(dtype_out=bool, doc_out="True when a move was stopped")
    def Stop(self) -> bool:
        rig = self._rig()
        try:
            return rig.stop()
        except steprig.Error as e:
            raise_error(e)
        return False

    @command
    def Home(self) -> None:
        record = self._need_record()
        self._start_move(lambda rig, progress: rig.move(self.actuator, record.home, to=True, progress=progress))

    def is_Home_allowed(self) -> bool:
        return self.get_state() == DevState.ON

    @command(dtype_in=float, doc_in="where the actuator stands now, in units")
    def Define(self, value: float) -> None:
        try:
            status = self._rig().define(self.actuator, value, units=True)
        except steprig.Error as e:
            raise_error(e)
        self._take(status)

    def is_Define_allowed(self) -> bool:
        return self.get_state() in (DevState.ON, DevState.ALARM)

    # -- the work ---------------------------------------------------------

    def _start_move(self, move: Callable[[steprig.Rig, Callable[[steprig.MoveProgress], None]], steprig.Status]) -> None:
        rig = self._rig()
        with self._lock:
            self._moving = True
            self._outcome = ""
        self._set(DevState.MOVING, "moving")

        def job() -> None:
            status: steprig.Status | None = None
            why = ""
            try:
                status = move(rig, self._progress)
            except steprig.Stopped as e:
                status, why = e.status, "stopped after the chunk in flight"
            except steprig.Error as e:
                status, why = e.status, str(e)
            with self._lock:
                self._moving = False
                self._outcome = why
            if status is None:
                self._refresh()
            else:
                self._take(status, why)

        with self._lock:
            self._jobs.append(job)
        self._wake.set()

    def _progress(self, p: steprig.MoveProgress) -> None:
        record = self._record
        if record is None or p.actuator != self.actuator:
            return
        units = record.in_units(p.position)
        self._record = _moved(record, p.position, units)
        self.push_change_event("Position", units)
        self.push_change_event("Steps", p.position)

    def _work(self) -> None:
        with tango.EnsureOmniThread():
            while not self._ending.is_set():
                self._wake.wait(POLL_SECONDS)
                self._wake.clear()
                with self._lock:
                    jobs, self._jobs = self._jobs, []
                for job in jobs:
                    job()
                if not jobs and not self._moving:
                    self._refresh()

    def _rig(self) -> steprig.Rig:
        """The connection, for a command: DevFailed when there is none."""
        try:
            return self._connected()
        except steprig.Error as e:
            self._set(DevState.FAULT, str(e))
            raise_error(e)
            raise

    def _connected(self) -> steprig.Rig:
        if self._connection is None:
            self._connection = steprig.connect(self.rig or None, timeout=0)
        return self._connection

    def _need_record(self) -> steprig.Actuator:
        if self._record is None:
            tango.Except.throw_exception("Steprig_NotReachable", "Steprig is not reachable", "SteprigActuator")
        assert self._record is not None
        return self._record

    def _refresh(self) -> None:
        try:
            status = self._connected().status()
        except steprig.PositionsInDoubt as e:
            self._take(e.status, str(e), certain=False)
            return
        except steprig.Error as e:
            if self._connection is not None:
                self._connection.close()
                self._connection = None
            self._set(DevState.FAULT, str(e))
            return
        self._take(status)

    def _take(self, status: steprig.Status | None, why: str = "", certain: bool | None = None) -> None:
        if status is not None:
            record = status.actuator(self.actuator)
            changed = self._record is None or record.steps != self._record.steps
            first = self._record is None
            self._record = record
            self._certain = status.certain if certain is None else certain
            if first:
                self._set_limits(record)
            if changed:
                self.push_change_event("Position", record.units)
                self.push_change_event("Steps", record.steps)
            self.push_change_event("Certain", self._certain)
        elif certain is not None:
            self._certain = certain
        with self._lock:
            moving = self._moving
        if moving:
            return
        if not self._certain:
            self._set(DevState.ALARM, why or "the positions are in doubt: accept or define them")
        else:
            self._set(DevState.ON, why or self._outcome or "idle")

    def _set_limits(self, record: steprig.Actuator) -> None:
        low, high = sorted((record.in_units(record.min), record.in_units(record.max)))
        written = self.get_device_attr().get_w_attr_by_name("Position")
        written.set_min_value(low)
        written.set_max_value(high)
        if getattr(tango.Util, "_UseDb", False):
            # The unit is a property kept in the database; without one it
            # stays the Unit attribute's alone.
            attr = self.get_device_attr().get_attr_by_name("Position")
            props = attr.get_properties()
            props.unit = record.unit
            attr.set_properties(props)

    def _set(self, state: DevState, why: str) -> None:
        before = self.get_state()
        self.set_state(state)
        self.set_status(why)
        if before != state:
            self.push_change_event("State", state)


def _moved(record: steprig.Actuator, steps: int, units: float) -> steprig.Actuator:
    from dataclasses import replace

    return replace(record, steps=steps, units=units)


def raise_error(error: steprig.Error) -> None:
    """The module's error as a Tango DevFailed, its class in the reason."""
    tango.Except.throw_exception("Steprig_" + type(error).__name__, str(error), "SteprigActuator")


def with_endpoint(args: list[str]) -> list[str]:
    """The server's arguments; without an -ORBendPoint of the operator's own,
    one on the loopback address."""
    if any(a.startswith("-ORBendPoint") for a in args):
        return args
    return args + ["-ORBendPoint", LOOPBACK_ENDPOINT]


def main(args: list[str] | None = None) -> None:
    """``steprig-tango INSTANCE [Tango options]``."""
    argv = list(sys.argv if args is None else args)
    tango.server.run((SteprigActuator,), args=[argv[0]] + with_endpoint(argv[1:]))


if __name__ == "__main__":
    main()
