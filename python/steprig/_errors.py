"""The failures of a call, one class per exit code of steprig-cmd, and the
Ctrl+C that ends a script during a move."""

from __future__ import annotations

from ._records import Status

# How steprig-cmd's own lines begin; the module's messages drop it.
PROGRAM = "steprig-cmd: "


def python_words(text: str) -> str:
    """The running Steprig's error text as a Python caller reads it: without
    the command line's prefix and its pointer to --help."""
    lines = [line[len(PROGRAM) :] if line.startswith(PROGRAM) else line for line in text.splitlines()]
    return "\n".join(line for line in lines if not line.startswith("Try 'steprig-cmd"))


class Error(Exception):
    """A call to the running Steprig failed.

    The message is the running Steprig's, worded for Python; ``code`` is its exit code, ``lines`` the message's lines, and ``status``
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


class NotConnected(NotReachable):
    """Exit code 2: Steprig runs but is not connected to the controller (the
    window's Connect not pressed, or ``serve`` could not open the port)."""


class ControllerLost(NotReachable):
    """Exit code 2: the controller stopped answering during the request; the
    move was given up. ``status`` tells where the actuators stand."""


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
    ``lines`` are the journal's own lines. ``rig.accept_positions()``, or
    Yes to the window's question, takes them."""

    code = 4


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


class Interrupted(KeyboardInterrupt):
    """Ctrl+C during a move: the stop was sent and the script ends as a
    Ctrl+C ends it (``except Stopped`` and ``except Exception`` pass it by).
    ``status`` and ``positions`` tell where the actuators stopped, when the
    running Steprig confirmed the stop, else None."""

    def __init__(self, message: str, status: Status | None = None) -> None:
        super().__init__(message)
        self.status = status

    @property
    def positions(self) -> tuple[int, int, int, int] | None:
        return self.status.positions if self.status else None


def error_for(code: int, text: str, status: Status | None) -> Error:
    """The exception for the exit code of the running Steprig's answer. Of
    exit 2, an answer that tells where the actuators stand reached them, so
    the controller was lost on the way; one that does not never reached them."""
    message = python_words(text) or "exit %d" % code
    if code == NotReachable.code:
        return (ControllerLost if status is not None else NotConnected)(message, status)
    kind = BY_CODE.get(code)
    if kind is None:
        return Error(message, status, code)
    return kind(message, status)
