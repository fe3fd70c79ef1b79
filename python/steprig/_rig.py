"""The Rig: one connection to the running Steprig, carrying the same
requests steprig-cmd sends, with ``--json``."""

from __future__ import annotations

import os
import threading
from typing import Iterable, Sequence

import steprig  # the package, for its timing constants (tests shorten them)

from . import _wire
from ._endpoint import Absent, Channel, Full, Refused, describe, open_channel, rig_name_problem
from ._errors import BadRequest, Busy, Error, NotReachable, Stopped, error_for
from ._files import CantCreate, read_positions, write_durably
from ._errors import PROGRAM as _PROGRAM
from ._reading import CallbackFailed as _CallbackFailed
from ._reading import Failed as _Failed
from ._reading import InterruptGuard as _InterruptGuard
from ._reading import Progress
from ._reading import read as _read
from ._records import NotStatus, Status, parse_status

_JSON = b"--json"

# Commands that may move the actuators: Ctrl+C during one stops the move.
_MOVING = {b"move", b"home", b"set", b"read", b"run"}


def _no_server(rig: str, why: str) -> NotReachable:
    return NotReachable(
        "No %s is running for this user (%s): start the %s window or \"steprig-cmd serve\"."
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


class Rig:
    """One rig's running Steprig (its window, or ``steprig-cmd serve``), over
    one connection; made by :func:`connect`.

    Every call blocks until the request has ended and returns the
    :class:`Status` the running Steprig reports, or raises an
    :class:`Error` by the exit code steprig-cmd would give. The calls of one
    Rig run one at a time; :meth:`stop` is the exception and may be called
    from any thread while another call moves. Ctrl+C during a move stops it
    after the chunk in flight and raises Stopped. Use it as a context
    manager, or call :meth:`close`."""

    def __init__(self, rig: str, channel: Channel, timeout: float) -> None:
        self.rig = rig
        self._timeout = timeout
        self._channel: Channel | None = channel
        self._lock = threading.Lock()
        self._closed = False

    def __enter__(self) -> Rig:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<steprig.Rig %r%s>" % (self.rig, " closed" if self._closed else "")

    def close(self) -> None:
        """Closes the connection; a call that runs meanwhile fails with
        NotReachable, and the running Steprig finishes its move."""
        self._closed = True
        self._drop()

    # -- the calls -------------------------------------------------------

    def status(self) -> Status:
        """The four actuators; during a move, where the moving one has got."""
        return self._status_call(b"status")

    def move(
        self,
        n: int,
        amount: float,
        *,
        to: bool = False,
        units: bool = False,
        speed: int | None = None,
        progress: Progress | None = None,
    ) -> Status:
        """Moves actuator ``n`` (1 ... 4) by ``amount`` steps, as GO
        "Incremental". ``to``: ``amount`` is a target ("Absolute");
        ``units``: it is in the actuator's units; ``speed`` 1 ... 100 instead
        of the stored one (the window's slider). ``progress(actuator,
        steps)`` is called with each chunk's position as the chunk ends."""
        args = [b"--to"] if to else []
        args += [b"--units"] if units else []
        args += [_word(n), _amount(amount, units)]
        return self._status_call(b"move", args, speed=speed, progress=progress)

    def home(self) -> Status:
        """All four actuators to their homes, as Reset (no question)."""
        return self._status_call(b"home")

    def set(self, p1: int, p2: int, p3: int, p4: int) -> Status:
        """All four actuators to these positions in steps, clamped to their
        limits, as Read."""
        return self._status_call(b"set", [_word(p) for p in (p1, p2, p3, p4)])

    def save(self, path: str | os.PathLike[str]) -> Status:
        """Writes the four positions to the position file ``path`` (relative
        to the working folder), as Save: the running Steprig sends the file's
        content and the module writes it durably beside, synced, in place."""
        name = os.fspath(path)
        if not name:
            raise BadRequest(_PROGRAM + "an empty file name")
        answer = self._answer(b"save", [os.fsencode(name)])
        if answer.exit_code == 0 and not answer.files:
            raise NotReachable(_PROGRAM + "the running Steprig's answer to save holds no file")
        return self._finish(answer, [name])

    def read(self, path: str | os.PathLike[str]) -> Status:
        """Drives the actuators to the positions in the file ``path``, as
        Read (no question); a line the file lacks leaves its actuator where
        it stands."""
        name = os.fspath(path)
        if not name:
            raise BadRequest(_PROGRAM + "an empty file name")
        return self._status_call(b"read", [os.fsencode(name)], positions=[_positions_of(name)])

    def run(self, lines: Iterable[str | bytes] | str | os.PathLike[str]) -> Status:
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
                    text = f.read(_wire.MAX_REQUEST_BYTES + 1)
            except OSError as e:
                raise BadRequest("%s%s: cannot be read: %s" % (_PROGRAM, name, e.strerror or e)) from None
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
                raise BadRequest("%s%s: a line holds a line break" % (_PROGRAM, name))
        # The files of the sequence's read and save lines are the script's:
        # read here before, written here after.
        reads = [_positions_of(f) for f in _files_of(raw, b"read")]
        answer = self._answer(b"run", [os.fsencode(name)], lines=raw, positions=reads)
        return self._finish(answer, _files_of(raw, b"save"))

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
            raise error_for(answer.exit_code, _text(answer.err).rstrip("\n"), None)
        return True

    # -- the exchange ----------------------------------------------------

    def _status_call(
        self,
        command: bytes,
        args: Sequence[bytes] = (),
        *,
        speed: int | None = None,
        progress: Progress | None = None,
        positions: Sequence[Sequence[int]] = (),
    ) -> Status:
        return self._check(self._answer(command, args, speed=speed, progress=progress, positions=positions))

    def _answer(
        self,
        command: bytes,
        args: Sequence[bytes],
        *,
        speed: int | None = None,
        progress: Progress | None = None,
        lines: Sequence[bytes] = (),
        positions: Sequence[Sequence[int]] = (),
    ) -> _wire.Answer:
        with self._lock:
            return self._exchange(command, args, speed, lines, positions, progress)

    def _finish(self, answer: _wire.Answer, saved: Sequence[str]) -> Status:
        """Writes the files of the answer's saves to the names the request
        gave them, as steprig-cmd does (also after a move that ended early),
        then gives the status or raises."""
        for name, content in zip(saved, answer.files):
            try:
                write_durably(name, content)
            except CantCreate:
                raise BadRequest("%s%s: Can't create file" % (_PROGRAM, name)) from None
            except OSError:
                raise BadRequest("%s%s: Can't write file" % (_PROGRAM, name)) from None
        return self._check(answer)

    def _check(self, answer: _wire.Answer) -> Status:
        """The status of a done answer; the error of any other, and Stopped
        for any that Ctrl+C interrupted."""
        status = None
        out = _text(answer.out)
        if out.strip():
            try:
                status = parse_status(out)
            except NotStatus as e:
                if answer.exit_code == 0 and not answer.interrupted:
                    raise NotReachable(_PROGRAM + "the running Steprig's answer is not a status: %s" % e) from None
        if answer.interrupted and answer.exit_code in (0, 3):
            message = _text(answer.err).rstrip("\n")
            raise Stopped(message or "Interrupted after the move had ended.", status)
        if answer.exit_code != 0:
            raise error_for(answer.exit_code, _text(answer.err).rstrip("\n"), status)
        if status is None:
            raise NotReachable(_PROGRAM + "the running Steprig's answer holds no status")
        return status

    def _request(
        self,
        command: bytes,
        args: Sequence[bytes],
        speed: int | None,
        lines: Sequence[bytes],
        positions: Sequence[Sequence[int]],
    ) -> bytes:
        options = [b"--speed", _word(speed), _JSON] if speed is not None else [_JSON]
        request = _wire.encode_request(_folder(), options, command, args, lines, positions)
        if len(request) > _wire.MAX_REQUEST_BYTES:
            raise BadRequest(
                "%sthe request is longer than %d KB (%d bytes)"
                % (_PROGRAM, _wire.MAX_REQUEST_BYTES // 1024, len(request))
            )
        return request

    def _connected(self) -> Channel:
        """The connection, made again when the server has closed it between
        requests (its idle limit): only then, so a request is never sent twice."""
        if self._closed:
            raise NotReachable("This Rig is closed.")
        channel = self._channel
        if channel is not None:
            try:
                stale = channel.receive(0.0)
            except OSError:
                stale = b""
            if stale is None:
                return channel
            # The end, or bytes no request asked for: a connection out of step.
            channel.close()
            self._channel = None
        self._channel = _open(self.rig, self._timeout)
        return self._channel

    def _drop(self) -> None:
        channel, self._channel = self._channel, None
        if channel:
            channel.close()

    def _exchange(
        self,
        command: bytes,
        args: Sequence[bytes],
        speed: int | None,
        lines: Sequence[bytes],
        positions: Sequence[Sequence[int]],
        progress: Progress | None,
    ) -> _wire.Answer:
        request = self._request(command, args, speed, lines, positions)
        channel = self._connected()
        with _InterruptGuard(command in _MOVING) as guard:
            try:
                channel.send(request, steprig.SILENCE_LIMIT)
            except KeyboardInterrupt:
                self._drop()
                raise
            except OSError as e:
                self._drop()
                raise NotReachable(_PROGRAM + "cannot send to the running Steprig: %s" % (e.strerror or e)) from None
            reader = _wire.AnswerReader()
            try:
                answer = _read(channel, reader, progress, None, guard)
                if reader.rest:
                    # Bytes no request asked for: the connection is out of step.
                    self._drop()
                return answer
            except KeyboardInterrupt:
                if command not in _MOVING:
                    self._drop()
                    raise
                return self._after_interrupt(channel, reader, guard)
            except _Failed as failure:
                self._drop()
                raise failure.error from None
            except _CallbackFailed as failure:
                # The script's own fault: the move ends, then the script hears it.
                self._send_stop()
                try:
                    _read(channel, reader, None, steprig.STOP_GRACE, guard)
                except (_Failed, KeyboardInterrupt):
                    self._drop()
                raise failure.error

    def _after_interrupt(
        self, channel: Channel, reader: _wire.AnswerReader, guard: _InterruptGuard
    ) -> _wire.Answer:
        """Ctrl+C during a move: stops it and gives the answer that says where
        the actuators stand (which then raises Stopped), or raises Stopped
        after STOP_GRACE without one, or at a second Ctrl+C."""
        guard.seen = guard.hits
        self._send_stop()
        try:
            answer = _read(channel, reader, None, steprig.STOP_GRACE, guard)
        except (_Failed, KeyboardInterrupt):
            self._drop()
            raise Stopped(_PROGRAM + "stop sent; the running Steprig did not confirm it") from None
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
            raise NotReachable(_PROGRAM + "cannot send to the running Steprig: %s" % (e.strerror or e)) from None
        except _Failed as failure:
            raise failure.error from None
        finally:
            channel.close()


def _check_rig(rig: str) -> None:
    problem = rig_name_problem(rig)
    if problem is not None:
        raise BadRequest(_PROGRAM + problem)


def _open(rig: str, timeout: float) -> Channel:
    _check_rig(rig)
    try:
        return open_channel(rig, timeout)
    except Absent as e:
        raise _no_server(rig, str(e)) from None
    except Full as e:
        raise Busy(_PROGRAM + str(e)) from None
    except Refused as e:
        raise NotReachable(_PROGRAM + str(e)) from None


def _positions_of(name: str) -> list[int]:
    try:
        return read_positions(name)
    except OSError:
        raise BadRequest("%s%s: Can't open file" % (_PROGRAM, name)) from None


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


def connect(rig: str = "Steprig", timeout: float = 1.0) -> Rig:
    """A :class:`Rig` over one connection to the running Steprig of ``rig``
    (the program's name) for this user: its window, or ``steprig-cmd
    serve``. Where nothing serves yet, looks again for up to ``timeout``
    seconds (a server just started), then raises NotReachable. A ``rig``
    that is no rig name (as ``steprig-cmd --rig`` refuses it) raises
    BadRequest. The module never opens the serial port itself."""
    return Rig(rig, _open(rig, timeout), timeout)


def where(rig: str = "Steprig") -> str:
    """The endpoint the module looks for: the Unix socket's path on Linux,
    the named pipe's name on Windows. BadRequest for a name that is no rig
    name."""
    _check_rig(rig)
    return describe(rig)
