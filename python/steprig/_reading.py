"""Reading an answer off a connection: progress to the script's callback,
silence and Ctrl+C watched."""

from __future__ import annotations

import signal
import threading
import time
import steprig  # the package, for its timing constants (tests shorten them)

from . import _wire
from ._endpoint import Channel
from ._errors import Error, NotReachable
from ._progress import ProgressCallback, ProgressTracker

NO_ANSWER = "The running Steprig does not answer."
# How often a call that waits for a move's answer looks for a Ctrl+C.
SLICE = 0.1


class InterruptGuard:
    """While a move's answer is awaited in the main thread, Ctrl+C only
    counts (``hits``) instead of raising wherever the thread stands, so no
    byte of the answer is lost: the reading loop looks at the count between
    reads and raises KeyboardInterrupt there. The script's own progress
    callback stays interruptible. A handler the script installed is left
    alone, as is every thread but the main one."""

    def __init__(self, wanted: bool) -> None:
        self.hits = 0
        self.seen = 0
        self.in_callback = False
        self._before: object = None
        self._active = (
            wanted
            and threading.current_thread() is threading.main_thread()
            and signal.getsignal(signal.SIGINT) is signal.default_int_handler
        )

    def __enter__(self) -> InterruptGuard:
        if self._active:
            self._before = signal.signal(signal.SIGINT, self._hit)
        return self

    def __exit__(self, *exc: object) -> None:
        if self._active:
            signal.signal(signal.SIGINT, signal.default_int_handler)

    def _hit(self, signum: int, frame: object) -> None:
        self.hits += 1
        if self.in_callback:
            raise KeyboardInterrupt

    def check(self) -> None:
        """KeyboardInterrupt when Ctrl+C came since the last look."""
        if self.hits > self.seen:
            self.seen = self.hits
            raise KeyboardInterrupt


class Failed(Exception):
    """A call failed; ``error`` says how, as steprig-cmd would."""

    def __init__(self, error: Error) -> None:
        super().__init__(str(error))
        self.error = error


class CallbackFailed(Exception):
    """The script's progress callback raised ``error``."""

    def __init__(self, error: BaseException) -> None:
        super().__init__(str(error))
        self.error = error


def read(
    channel: Channel,
    reader: _wire.AnswerReader,
    progress: ProgressCallback | None,
    silence: float | None = None,
    guard: InterruptGuard | None = None,
    tracker: ProgressTracker | None = None,
) -> _wire.Answer:
    """Reads the answer to its end. Any byte (``alive`` too) shows the server
    lives; ``silence`` seconds without one (SILENCE_LIMIT by default) is
    a server that does not answer."""
    limit = steprig.SILENCE_LIMIT if silence is None else silence
    tracker = tracker or ProgressTracker()
    heard = time.monotonic()
    # Bytes already come but not yet read (after Ctrl+C) go first.
    data: bytes | None = b""
    while True:
        if data:
            heard = time.monotonic()
        try:
            reports = reader.feed(data or b"")
        except _wire.OtherMajor as e:
            raise Failed(
                NotReachable(
                    "The running Steprig speaks version %s, this one %d.%d."
                    % (e.version, _wire.MAJOR, _wire.MINOR)
                )
            ) from None
        except _wire.Malformed as e:
            raise Failed(NotReachable(str(e))) from None
        for report in reports:
            record = tracker.take(report)
            if progress is None or record is None:
                continue
            try:
                if guard:
                    guard.in_callback = True
                progress(record)
            except KeyboardInterrupt:
                raise
            except BaseException as e:
                raise CallbackFailed(e) from None
            finally:
                if guard:
                    guard.in_callback = False
        if reader.answer is not None:
            return reader.answer
        if guard:
            guard.check()
        left = heard + limit - time.monotonic()
        if left <= 0:
            raise Failed(NotReachable(NO_ANSWER))
        try:
            # In slices, so that a counted Ctrl+C is seen soon.
            data = channel.receive(min(left, SLICE) if guard else left)
        except OSError as e:
            raise Failed(NotReachable("The running Steprig's answer broke off: %s" % (e.strerror or e)))
        if data is not None and not data:
            raise Failed(NotReachable("The running Steprig closed the connection before its answer ended."))
