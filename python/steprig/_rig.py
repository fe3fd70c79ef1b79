"""The Rig: connections to the running Steprig, carrying the same requests
steprig-cmd sends, with ``--json``."""

from __future__ import annotations

import logging
import os
import threading
import time
from typing import Callable, Iterable, Literal, Sequence, overload

import steprig  # the package, for its timing constants (tests shorten them)

from . import _wire
from ._endpoint import Absent, Channel, Full, Refused, describe, open_channel, rig_name_problem
from ._errors import (
    BadRequest,
    Busy,
    Error,
    Interrupted,
    NotReachable,
    PositionsInDoubt,
    error_for,
    python_words,
)
from ._files import BadPositions, CantCreate, read_positions, write_durably
from ._motion import Motion
from ._positions import Limits, NamedPosition, parse_limits, parse_positions, parse_seconds
from ._progress import ProgressCallback, ProgressTracker
from ._reading import CallbackFailed as _CallbackFailed
from ._reading import Failed as _Failed
from ._reading import InterruptGuard as _InterruptGuard
from ._reading import read as _read
from ._records import NotStatus, Status, parse_status

_JSON: _wire.Param = (b"json", b"true")
_TRUE = b"true"
_log = logging.getLogger("steprig")

# Commands that may move the actuators: Ctrl+C during one stops the move.
_MOVING = {b"move", b"home", b"set", b"read", b"run", b"goto"}



def _no_server(rig: str, why: str) -> NotReachable:
    return NotReachable(
        "No %s is running for this user (%s): start the %s window, or "
        "\"steprig-cmd serve\" (\"steprig-cmd serve --simulator\" without hardware)."
        % (rig, why, rig)
    )


def _folder() -> bytes:
    return os.fsencode(os.getcwd())


def _word(value: object) -> bytes:
    return str(value).encode("utf-8")


def _amount(amount: float, units: bool) -> bytes:
    # As steprig-cmd sends it: steps as a whole number, units with enough
    # digits to read back as the same number.
    if not units and isinstance(amount, int):
        return b"%d" % amount
    if not units and isinstance(amount, float) and amount.is_integer():
        return b"%d" % int(amount)
    if isinstance(amount, (int, float)) and not isinstance(amount, bool):
        return b"%.17g" % float(amount)
    return _word(amount)


def _text(data: bytes) -> str:
    return data.decode("utf-8", "replace")


def _actuator(n: object) -> bytes:
    if isinstance(n, bool) or not isinstance(n, int) or not 1 <= n <= 4:
        raise BadRequest("actuator %r is not 1 ... 4" % (n,))
    return b"%d" % n


def _speed(speed: object) -> int | None:
    if speed is None:
        return None
    if isinstance(speed, bool) or not isinstance(speed, int) or not 1 <= speed <= 100:
        raise BadRequest("speed=%r is not 1 ... 100" % (speed,))
    return speed


def _clamp(clamp: bool) -> list[_wire.Param]:
    return [(b"clamp", _TRUE)] if clamp else []


def _said(command: bytes, params: Sequence[_wire.Param]) -> str:
    """The request as its steprig-cmd command line reads, for the log."""
    flags = [b"--" + name for name, value in params if value == _TRUE or name == b"units"]
    values = [value for name, value in params if value != _TRUE]
    return b" ".join([command, *flags, *values]).decode("utf-8", "replace")


def _amount_param(amount: float, units: bool) -> _wire.Param:
    return (b"units" if units else b"steps", _amount(amount, units))


class Rig:
    """One rig's running Steprig (its window, or ``steprig-cmd serve``);
    made by :func:`connect`.

    Every call blocks until the request has ended and returns the
    :class:`Status` the running Steprig reports, or raises an
    :class:`Error` by the exit code steprig-cmd would give. A moving call
    with ``wait=False`` returns a :class:`Motion` at once instead. Calls may
    come from several threads: each runs on a connection of its own while
    another is busy, and :meth:`stop` always does. Ctrl+C during a move
    stops it after the chunk in flight and raises :class:`Interrupted`. Use
    it as a context manager, or call :meth:`close`."""

    def __init__(self, rig: str, channel: Channel, timeout: float) -> None:
        self.rig = rig
        self._timeout = timeout
        self._lock = threading.Lock()
        self._idle: list[Channel] = [channel]
        self._open: set[Channel] = {channel}
        self._closed = False

    def __enter__(self) -> Rig:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<steprig.Rig %r%s>" % (self.rig, " closed" if self._closed else "")

    def close(self) -> None:
        """Closes the connections; a call that runs meanwhile fails with
        NotReachable, and the running Steprig finishes its move."""
        with self._lock:
            self._closed = True
            channels, self._open, self._idle = self._open, set(), []
        for channel in channels:
            channel.close()

    # -- the calls -------------------------------------------------------

    def status(self) -> Status:
        """The four actuators; during a move, where the moving one has got.
        Positions in doubt are a status too, with ``certain`` False: the
        running Steprig answers it with exit 4."""
        try:
            return self._status_call(b"status")
        except PositionsInDoubt as e:
            if e.status is None:
                raise
            return e.status

    @overload
    def move(self, n: int, amount: float, *, to: bool = ..., units: bool = ..., speed: int | None = ...,
             clamp: bool = ..., progress: ProgressCallback | None = ..., wait: Literal[True] = ...) -> Status: ...
    @overload
    def move(self, n: int, amount: float, *, to: bool = ..., units: bool = ..., speed: int | None = ...,
             clamp: bool = ..., progress: ProgressCallback | None = ..., wait: Literal[False]) -> Motion: ...

    def move(
        self,
        n: int,
        amount: float,
        *,
        to: bool = False,
        units: bool = False,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
        wait: bool = True,
    ) -> Status | Motion:
        """Moves actuator ``n`` (1 ... 4) by ``amount`` steps, as GO
        "Incremental". ``to``: ``amount`` is a target ("Absolute");
        ``units``: it is in the actuator's units; ``speed`` 1 ... 100 instead
        of the stored one (the window's slider); ``clamp``: a target beyond
        a limit goes to the limit instead of being refused. ``progress`` is
        called with a :class:`MoveProgress` as each chunk ends."""
        params = [(b"actuator", _actuator(n)), _amount_param(amount, units)]
        params += [(b"to", _TRUE)] if to else []
        params += _clamp(clamp)
        return self._moving(b"move", params, speed, progress, wait)

    @overload
    def home(self, *, speed: int | None = ..., progress: ProgressCallback | None = ...,
             wait: Literal[True] = ...) -> Status: ...
    @overload
    def home(self, *, speed: int | None = ..., progress: ProgressCallback | None = ...,
             wait: Literal[False]) -> Motion: ...

    def home(
        self, *, speed: int | None = None, progress: ProgressCallback | None = None, wait: bool = True
    ) -> Status | Motion:
        """All four actuators to their homes, as Reset (no question)."""
        return self._moving(b"home", [], speed, progress, wait)

    @overload
    def set(self, p1: int, p2: int, p3: int, p4: int, *, speed: int | None = ..., clamp: bool = ...,
            progress: ProgressCallback | None = ..., wait: Literal[True] = ...) -> Status: ...
    @overload
    def set(self, p1: int, p2: int, p3: int, p4: int, *, speed: int | None = ..., clamp: bool = ...,
            progress: ProgressCallback | None = ..., wait: Literal[False]) -> Motion: ...

    def set(
        self,
        p1: int,
        p2: int,
        p3: int,
        p4: int,
        *,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
        wait: bool = True,
    ) -> Status | Motion:
        """All four actuators to these positions in steps, as Read;
        ``clamp`` takes a target beyond a limit to the limit."""
        targets = (b"targets", b" ".join(_word(p) for p in (p1, p2, p3, p4)))
        return self._moving(b"set", [targets] + _clamp(clamp), speed, progress, wait)

    def define(self, n: int, value: float, units: bool = False) -> Status:
        """Says where actuator ``n`` stands now (in steps, or in its units):
        nothing is sent to the controller, the journal records it and the
        actuator's doubt is cleared."""
        return self._status_call(b"define", [(b"actuator", _actuator(n)), _amount_param(value, units)])

    def accept_positions(self) -> Status:
        """Takes the positions in doubt as they are, as Yes to the window's
        question does."""
        return self._status_call(b"accept")

    def save(self, path: str | os.PathLike[str]) -> Status:
        """Writes the four positions to the position file ``path`` (relative
        to the working folder), as Save: the running Steprig sends the file's
        content and the module writes it durably beside, synced, in place."""
        name = os.fspath(path)
        if not name:
            raise BadRequest("an empty file name")
        answer = self._answer(b"save", [(b"file", os.fsencode(name))])
        if answer.exit_code == 0 and not answer.files:
            raise NotReachable("The running Steprig's answer to save holds no file.")
        return self._finish(answer, [name])

    @overload
    def read(self, path: str | os.PathLike[str], *, speed: int | None = ..., clamp: bool = ...,
             progress: ProgressCallback | None = ..., wait: Literal[True] = ...) -> Status: ...
    @overload
    def read(self, path: str | os.PathLike[str], *, speed: int | None = ..., clamp: bool = ...,
             progress: ProgressCallback | None = ..., wait: Literal[False]) -> Motion: ...

    def read(
        self,
        path: str | os.PathLike[str],
        *,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
        wait: bool = True,
    ) -> Status | Motion:
        """Drives the actuators to the positions in the file ``path``, as
        Read (no question); a line the file lacks leaves its actuator where
        it stands. Each line is an optional sign and digits (white space
        around); any other is BadRequest naming the file and line."""
        name = os.fspath(path)
        if not name:
            raise BadRequest("an empty file name")
        positions = [_positions_of(name)]
        return self._moving(b"read", [(b"file", os.fsencode(name))] + _clamp(clamp), speed, progress, wait, positions=positions)

    @overload
    def run(self, lines: Iterable[str | bytes] | str | os.PathLike[str], *, speed: int | None = ...,
            progress: ProgressCallback | None = ..., wait: Literal[True] = ...) -> Status: ...
    @overload
    def run(self, lines: Iterable[str | bytes] | str | os.PathLike[str], *, speed: int | None = ...,
            progress: ProgressCallback | None = ..., wait: Literal[False]) -> Motion: ...

    def run(
        self,
        lines: Iterable[str | bytes] | str | os.PathLike[str],
        *,
        speed: int | None = None,
        progress: ProgressCallback | None = None,
        wait: bool = True,
    ) -> Status | Motion:
        """Carries out a sequence of commands on one request, as
        ``steprig-cmd run``: one command a line (``move 1 500``, ``move --to
        --units 2 1.5``, ``home``, ``set 0 0 0 0``, ``wait 0.5``; ``#``
        comments and blank lines are skipped). ``lines`` is a list of lines,
        one text of lines, or the path of a sequence file (a
        ``pathlib.Path``). The running Steprig checks every line before
        anything moves; a bad one is BadRequest naming it."""
        if isinstance(lines, os.PathLike):
            name = os.fspath(lines)
            try:
                with open(name, "rb") as f:
                    text = f.read()
            except OSError as e:
                raise BadRequest("%s: cannot be read: %s" % (name, e.strerror or e)) from None
            raw = _split_lines(text)
        else:
            name = "<lines>"
            given: Iterable[str | bytes] = lines
            if isinstance(lines, str):
                given = _split_lines(lines.encode("utf-8"))
            elif isinstance(lines, (bytes, bytearray)):
                given = _split_lines(bytes(lines))
            raw = []
            for line in given:
                if not isinstance(line, (str, bytes, bytearray)):
                    raise TypeError("a line of run() is %s, not text" % type(line).__name__)
                raw.append(line.encode("utf-8") if isinstance(line, str) else bytes(line))
            if any(b"\n" in line for line in raw):
                raise BadRequest("%s: a line holds a line break" % name)
        # The files of the sequence's read and save lines are the script's:
        # read here before, written here after.
        reads = [_positions_of(f) for f in _files_of(raw, b"read")]
        saves = _files_of(raw, b"save")
        speed_value = _speed(speed)

        def call() -> Status:
            answer = self._answer(
                b"run", [(b"file", os.fsencode(name))], speed=speed_value, progress=progress, lines=raw, positions=reads
            )
            return self._finish(answer, saves)

        return call() if wait else self._motion("run", call)

    def stop(self) -> bool:
        """Ends the running Steprig's move after the chunk in flight, on a
        short connection of its own, so it may be called from another thread
        while a call of this Rig moves (that call raises Stopped). True when
        a move was stopped, False when nothing moved."""
        answer = self._one_off(b"stop")
        # "nothing moves": exit 0 with the note from 2.1 on, exit 1 before.
        if answer.exit_code == 1 or (answer.exit_code == 0 and answer.err):
            return False
        if answer.exit_code != 0:
            raise error_for(answer.exit_code, _text(answer.err), None)
        return True

    # -- named positions, sample limits, estimates ----------------------

    def positions(self) -> list[NamedPosition]:
        """The rig's named positions, in the list's order."""
        return parse_positions(self._out_call(b"positions"))

    def mark(self, name: str, order: str | None = None) -> Status:
        """Adds the positions where the actuators stand under ``name``;
        ``order`` ("3124") says which actuator goes first on a goto. A name
        that is there already is BadRequest; the list stays as it was."""
        params = [(b"name", os.fsencode(name))] + ([(b"order", order.encode())] if order else [])
        return self._status_call(b"mark", params)

    def unmark(self, name: str) -> Status:
        """Removes the entry ``name``; a name not there is BadRequest."""
        return self._status_call(b"unmark", [(b"name", os.fsencode(name))])

    def goto(
        self,
        name: str,
        *,
        speed: int | None = None,
        progress: ProgressCallback | None = None,
        wait: bool = True,
    ) -> Status | Motion:
        """Drives the actuators to the named position, in its order, as a
        set of the same four numbers. A name not there, or a position beyond
        a limit, is BadRequest with nothing sent."""
        return self._moving(b"goto", [(b"name", os.fsencode(name))], speed, progress, wait)

    def limits(
        self,
        n: int | None = None,
        low: float | None = None,
        high: float | None = None,
        *,
        units: bool = False,
        clear: bool = False,
    ) -> list[Limits]:
        """The four actuators' limits. With ``n``, ``low`` and ``high`` (in
        steps, or with ``units`` in its units) first sets actuator ``n``'s
        sample limits; with ``n`` and ``clear`` removes them. Every move
        beyond them is then refused, as one beyond the table's."""
        if n is not None:
            params: list[_wire.Param] = [(b"actuator", _actuator(n))]
            if clear:
                params.append((b"clear", _TRUE))
            elif low is None or high is None:
                raise BadRequest("limits(n, low, high) or limits(n, clear=True)")
            else:
                suffix = b"_units" if units else b""
                params += [(b"low" + suffix, _amount(low, units)), (b"high" + suffix, _amount(high, units))]
            self._status_call(b"limits", params)
        return parse_limits(self._out_call(b"limits"))

    def estimate(self, lines: Iterable[str] | str, *, speed: int | None = None) -> float:
        """Seconds the commands would take (one, as "move 1 500", or the
        lines of a sequence, as run() takes them), by the protocol's timing;
        nothing is sent. A command that would be refused is BadRequest."""
        given = [lines] if isinstance(lines, str) else list(lines)
        raw = [line.encode("utf-8") for text in given for line in text.splitlines()]
        reads = [_positions_of(f) for f in _files_of(raw, b"read")]
        answer = self._answer(
            b"run", [(b"file", b"<estimate>")], speed=_speed(speed), lines=raw, positions=reads, estimate=True
        )
        if answer.exit_code != 0:
            raise error_for(answer.exit_code, _text(answer.err), None)
        return parse_seconds(_text(answer.out))

    def _out_call(self, command: bytes) -> str:
        """The JSON a listing answers with; the error of any other ending."""
        answer = self._answer(command, [])
        if answer.exit_code != 0:
            raise error_for(answer.exit_code, _text(answer.err), None)
        return _text(answer.out)

    # -- the exchange ----------------------------------------------------

    def _moving(
        self,
        command: bytes,
        params: Sequence[_wire.Param],
        speed: int | None,
        progress: ProgressCallback | None,
        wait: bool,
        positions: Sequence[Sequence[int]] = (),
    ) -> Status | Motion:
        speed = _speed(speed)

        def call() -> Status:
            return self._status_call(command, params, speed=speed, progress=progress, positions=positions)

        return call() if wait else self._motion(command.decode(), call)

    def _motion(self, what: str, call: Callable[[], Status]) -> Motion:
        if self._closed:
            raise NotReachable("This Rig is closed.")
        return Motion(what, call, self.stop)

    def _status_call(
        self,
        command: bytes,
        params: Sequence[_wire.Param] = (),
        *,
        speed: int | None = None,
        progress: ProgressCallback | None = None,
        positions: Sequence[Sequence[int]] = (),
    ) -> Status:
        return self._check(self._answer(command, params, speed=speed, progress=progress, positions=positions))

    def _answer(
        self,
        command: bytes,
        params: Sequence[_wire.Param],
        *,
        speed: int | None = None,
        progress: ProgressCallback | None = None,
        lines: Sequence[bytes] = (),
        positions: Sequence[Sequence[int]] = (),
        estimate: bool = False,
    ) -> _wire.Answer:
        request = self._request(command, params, speed, lines, positions, estimate)
        what = _said(command, params)
        _log.info("%s: %s", self.rig, what)
        began = time.monotonic()
        try:
            answer = self._exchange(command, request, progress, speed)
        except BaseException as e:
            _log.info("%s: %s: %s: %s", self.rig, what, type(e).__name__, e)
            raise
        why = python_words(_text(answer.err)).replace("\n", " ")
        _log.info(
            "%s: %s: exit %d after %.3f s%s",
            self.rig, what, answer.exit_code, time.monotonic() - began, ": " + why if why else "",
        )
        return answer

    def _finish(self, answer: _wire.Answer, saved: Sequence[str]) -> Status:
        """Writes the files of the answer's saves to the names the request
        gave them, as steprig-cmd does (also after a move that ended early),
        then gives the status or raises."""
        for name, content in zip(saved, answer.files):
            try:
                write_durably(name, content)
            except CantCreate:
                raise BadRequest("%s: Can't create file" % name) from None
            except OSError:
                raise BadRequest("%s: Can't write file" % name) from None
        return self._check(answer)

    def _check(self, answer: _wire.Answer) -> Status:
        """The status of a done answer; the error of any other, and
        Interrupted for any that Ctrl+C interrupted."""
        status = None
        out = _text(answer.out)
        if out.strip():
            try:
                status = parse_status(out)
            except NotStatus as e:
                if answer.exit_code == 0 and not answer.interrupted:
                    raise NotReachable("The running Steprig's answer is not a status: %s" % e) from None
        if answer.interrupted and answer.exit_code in (0, 3):
            message = python_words(_text(answer.err))
            raise Interrupted(message or "Interrupted after the move had ended.", status)
        if answer.exit_code != 0:
            raise error_for(answer.exit_code, _text(answer.err), status)
        if status is None:
            raise NotReachable("The running Steprig's answer holds no status.")
        return status

    def _request(
        self,
        command: bytes,
        params: Sequence[_wire.Param],
        speed: int | None,
        lines: Sequence[bytes],
        positions: Sequence[Sequence[int]],
        estimate: bool = False,
    ) -> bytes:
        common = [(b"speed", _word(speed)), _JSON] if speed is not None else [_JSON]
        if estimate:
            common.append((b"estimate", b"true"))
        try:
            parts = _wire.encode_request_parts(_folder(), command, [*params, *common], lines, positions)
        except ValueError as e:
            raise BadRequest(str(e)) from None
        request = b"".join(parts)
        return request

    def _take(self) -> Channel:
        """An idle connection, or a new one while all are busy. One the
        server closed between requests (its idle limit) is dropped and made
        again: only then, so a request is never sent twice."""
        while True:
            with self._lock:
                if self._closed:
                    raise NotReachable("This Rig is closed.")
                channel = self._idle.pop() if self._idle else None
            if channel is None:
                break
            try:
                stale = channel.receive(0.0)
            except OSError:
                stale = b""
            if stale is None:
                return channel
            # The end, or bytes no request asked for: a connection out of step.
            self._forget(channel)
        channel = _open(self.rig, self._timeout)
        with self._lock:
            if self._closed:
                channel.close()
                raise NotReachable("This Rig is closed.")
            self._open.add(channel)
        return channel

    def _give_back(self, channel: Channel) -> None:
        with self._lock:
            if channel in self._open and not self._closed:
                self._idle.append(channel)

    def _forget(self, channel: Channel) -> None:
        with self._lock:
            self._open.discard(channel)
        channel.close()

    def _exchange(
        self, command: bytes, request: bytes, progress: ProgressCallback | None, speed: int | None = None
    ) -> _wire.Answer:
        channel = self._take()
        tracker = ProgressTracker(speed=speed)
        with _InterruptGuard(command in _MOVING) as guard:
            try:
                channel.send(request, steprig.SILENCE_LIMIT)
            except KeyboardInterrupt:
                self._forget(channel)
                raise
            except OSError as e:
                self._forget(channel)
                raise NotReachable("Cannot send to the running Steprig: %s" % (e.strerror or e)) from None
            reader = _wire.AnswerReader()
            try:
                answer = _read(channel, reader, progress, None, guard, tracker)
            except KeyboardInterrupt:
                if command not in _MOVING:
                    self._forget(channel)
                    raise
                return self._after_interrupt(channel, reader, guard, tracker)
            except _Failed as failure:
                self._forget(channel)
                raise failure.error from None
            except _CallbackFailed as failure:
                # The script's own fault: the move ends, then the script hears it.
                self._send_stop()
                try:
                    _read(channel, reader, None, steprig.STOP_GRACE, guard, tracker)
                    self._give_back(channel)
                except (_Failed, KeyboardInterrupt):
                    self._forget(channel)
                raise failure.error
            if reader.rest:
                # Bytes no request asked for: the connection is out of step.
                self._forget(channel)
            else:
                self._give_back(channel)
            return answer

    def _after_interrupt(
        self, channel: Channel, reader: _wire.AnswerReader, guard: _InterruptGuard, tracker: ProgressTracker
    ) -> _wire.Answer:
        """Ctrl+C during a move: stops it and gives the answer that says where
        the actuators stand (which then raises Interrupted), or raises
        Interrupted after STOP_GRACE without one, or at a second Ctrl+C."""
        guard.seen = guard.hits
        self._send_stop()
        try:
            answer = _read(channel, reader, None, steprig.STOP_GRACE, guard, tracker)
        except (_Failed, KeyboardInterrupt):
            self._forget(channel)
            raise Interrupted("stop sent; the running Steprig did not confirm it") from None
        self._give_back(channel)
        answer.interrupted = True
        return answer

    def _send_stop(self) -> None:
        try:
            self._one_off(b"stop", steprig.STOP_GRACE)
        except (Error, KeyboardInterrupt):
            pass  # the answer to the move says how it ended

    def _one_off(self, command: bytes, silence: float | None = None) -> _wire.Answer:
        """One request on a connection of its own."""
        request = self._request(command, [], None, (), ())
        channel = _open(self.rig, self._timeout)
        try:
            channel.send(request, steprig.SILENCE_LIMIT)
            return _read(channel, _wire.AnswerReader(), None, silence)
        except OSError as e:
            raise NotReachable("Cannot send to the running Steprig: %s" % (e.strerror or e)) from None
        except _Failed as failure:
            raise failure.error from None
        finally:
            channel.close()

def _check_rig(rig: str) -> None:
    problem = rig_name_problem(rig)
    if problem is not None:
        raise BadRequest(problem)


def _open(rig: str, timeout: float) -> Channel:
    _check_rig(rig)
    try:
        return open_channel(rig, timeout)
    except Absent as e:
        raise _no_server(rig, str(e)) from None
    except Full as e:
        raise Busy(str(e)) from None
    except Refused as e:
        raise NotReachable(str(e)) from None


def _positions_of(name: str) -> list[int]:
    try:
        return read_positions(name)
    except BadPositions as e:
        raise BadRequest(str(e)) from None
    except OSError:
        raise BadRequest("%s: Can't open file" % name) from None


def _files_of(lines: Sequence[bytes], verb: bytes) -> list[str]:
    """The files a sequence's lines of ``verb`` name, in order: the rest of
    such a line, so that a name may hold spaces."""
    names = []
    for line in lines:
        words = line.split()
        if len(words) > 1 and words[0] == verb:
            names.append(os.fsdecode(line.strip(b" \t")[len(verb) :].strip(b" \t")))
    return names


def _split_lines(text: bytes) -> list[bytes]:
    """The lines of a text as a reader takes them: without the LF and a CR
    before it; a last line without LF counts."""
    lines = text.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line[:-1] if line.endswith(b"\r") else line for line in lines]


def _rig_of(rig: str | None) -> str:
    # As steprig-cmd: the name given, else $STEPRIG_RIG, else "Steprig".
    return rig if rig is not None else os.environ.get("STEPRIG_RIG") or "Steprig"


def connect(rig: str | None = None, timeout: float = 1.0) -> Rig:
    """A :class:`Rig` over one connection to the running Steprig of ``rig``
    (the program's name; without one $STEPRIG_RIG, else "Steprig", as
    steprig-cmd) for this user: its window, or ``steprig-cmd serve``. Where nothing serves yet, looks again for up to ``timeout``
    seconds (a server just started), then raises NotReachable. A ``rig``
    that is no rig name (as ``steprig-cmd --rig`` refuses it) raises
    BadRequest. The module never opens the serial port itself."""
    name = _rig_of(rig)
    return Rig(name, _open(name, timeout), timeout)


def where(rig: str | None = None) -> str:
    """The endpoint the module looks for: the Unix socket's path on Linux,
    the named pipe's name on Windows. BadRequest for a name that is no rig
    name."""
    name = _rig_of(rig)
    _check_rig(name)
    return describe(name)
