"""The failures of a call, one class per exit code of steprig-cmd."""

from __future__ import annotations

from ._records import Status

# How steprig-cmd's own lines begin.
PROGRAM = "steprig-cmd: "


class Error(Exception):
    """A call to the running Steprig failed.

    The message is what steprig-cmd prints for the same call on stderr;
    ``code`` is its exit code, ``lines`` the message's lines, and ``status``
    the four actuators when the answer tells where they stand (a move that
    ended early), otherwise None."""

    code = 0

    def __init__(self, message: str, status: Status | None = None, code: int | None = None):
        super().__init__(message)
        self.lines = message.splitlines()
        self.status = status
        if code is not None:
            self.code = code


class BadRequest(Error):
    """Exit code 1: a bad request or file, or a request this Steprig cannot
    serve; nothing was sent to the controller."""

    code = 1


class NotReachable(Error):
    """Exit code 2: no Steprig runs for this user, it does not answer, or it
    cannot reach the controller (not connected, the controller stopped
    answering)."""

    code = 2


class Stopped(Error):
    """Exit code 3: the move was stopped after the chunk in flight (a stop
    from anywhere, or Ctrl+C here). ``positions`` are the four positions
    reached, in steps, when the running Steprig told them, else None."""

    code = 3

    @property
    def positions(self) -> tuple[int, int, int, int] | None:
        return self.status.positions if self.status else None


class PositionsInDoubt(Error):
    """Exit code 4: the position journal is in doubt, so nothing moves.
    ``lines`` are the journal's own lines. A move of ``steprig-cmd
    --accept-positions``, or Yes to the window's question, takes them."""

    code = 4

    def __init__(self, message: str, status: Status | None = None, code: int | None = None):
        super().__init__(message, status, code)
        self.lines = [
            line[len(PROGRAM) :] if line.startswith(PROGRAM) else line
            for line in self.lines
        ]


class Busy(Error):
    """Exit code 5: the running Steprig is busy (a move, a message box or a
    file dialog); only status and stop are served meanwhile."""

    code = 5


class NotRecorded(Error):
    """Exit code 6: the move ran, but its positions could not be recorded."""

    code = 6


BY_CODE: dict[int, type[Error]] = {
    c.code: c for c in (BadRequest, NotReachable, Stopped, PositionsInDoubt, Busy, NotRecorded)
}


def error_for(code: int, message: str, status: Status | None) -> Error:
    """The exception for an answer's exit code."""
    kind = BY_CODE.get(code)
    if kind is None:
        return Error(message or "exit %d" % code, status, code)
    return kind(message or "exit %d" % code, status)
