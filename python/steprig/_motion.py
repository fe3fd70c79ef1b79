"""A moving call that runs on while the script does something else."""

from __future__ import annotations

import concurrent.futures
import threading
from typing import Callable

import steprig  # the package, for its timing constants (tests shorten them)

from ._errors import Error, Interrupted, Stopped
from ._records import Status


class Motion:
    """A request of ``wait=False``: it runs on a thread of its own, over a
    connection of its own, while the script goes on. ``wait()`` gives its
    Status or raises what the blocking call would have raised."""

    def __init__(self, what: str, call: Callable[[], Status], stop: Callable[[], bool]) -> None:
        self.what = what
        self._stop = stop
        self._future: concurrent.futures.Future[Status] = concurrent.futures.Future()
        self._future.set_running_or_notify_cancel()
        threading.Thread(target=self._run, args=(call,), name="steprig " + what, daemon=True).start()

    def __repr__(self) -> str:
        return "<steprig.Motion %s%s>" % (self.what, " done" if self.done else "")

    def _run(self, call: Callable[[], Status]) -> None:
        try:
            self._future.set_result(call())
        except BaseException as e:
            self._future.set_exception(e)

    @property
    def done(self) -> bool:
        """True once the request has ended, however it ended."""
        return self._future.done()

    def wait(self, timeout: float | None = None) -> Status:
        """The final Status, or the call's error. TimeoutError when it has
        not ended within ``timeout`` seconds (the move goes on). Ctrl+C
        meanwhile stops the move and raises Interrupted."""
        try:
            return self._future.result(timeout)
        except concurrent.futures.TimeoutError:
            raise TimeoutError("%s has not ended within %s s" % (self.what, timeout)) from None
        except KeyboardInterrupt:
            raise self._interrupted() from None

    def exception(self) -> BaseException | None:
        """The error it ended with, None for success; only once done."""
        return self._future.exception(0)

    def add_callback(self, fn: Callable[[Motion], object]) -> None:
        """Calls ``fn(motion)`` once it has ended (at once if it has)."""
        self._future.add_done_callback(lambda _: fn(self))

    def stop(self) -> bool:
        """Ends the move after the chunk in flight (``wait()`` then raises
        Stopped); False when nothing moved."""
        return self._stop()

    def _interrupted(self) -> Interrupted:
        try:
            self._stop()
        except Error:
            pass
        try:
            status = self._future.result(steprig.STOP_GRACE + steprig.SILENCE_LIMIT)
        except Stopped as e:
            return Interrupted(str(e), e.status)
        except (Error, concurrent.futures.TimeoutError, KeyboardInterrupt):
            return Interrupted("stop sent; the running Steprig did not confirm it")
        return Interrupted("Interrupted after the move had ended.", status)
