"""Where the running Steprig serves its user, and the connection to it.

On Linux a Unix socket in a folder of the user's own (``_socket_posix``); on
Windows a named pipe named by the user's SID (``_pipe_win32``). Either way
only a server of this user is believed."""

from __future__ import annotations

import sys
import time
from typing import Protocol


class Absent(Exception):
    """Nothing serves there (no socket, or a stale one nobody listens on)."""


class Full(Exception):
    """The server is there but takes no more connections now."""


class Refused(Exception):
    """Something is there that must not be used; the message says why."""


class Channel(Protocol):
    def send(self, data: bytes, timeout: float) -> None:
        """All of ``data``; TimeoutError when the server takes none of it
        for ``timeout`` seconds."""

    def receive(self, timeout: float) -> bytes | None:
        """Bytes that came within ``timeout`` seconds, None for none, b"" at
        the end of the connection."""

    def close(self) -> None: ...


def describe(rig: str) -> str:
    """Where the endpoint of ``rig`` is, for messages."""
    if sys.platform == "win32":
        from . import _pipe_win32

        return _pipe_win32.pipe_name(rig)
    from . import _socket_posix

    return _socket_posix.socket_path(rig)


def open_channel(rig: str, timeout: float) -> Channel:
    """A connection to the endpoint of ``rig``. While none is there, looks
    again until ``timeout`` seconds have passed, so that a server just
    started is found, or one that is busy accepts. Absent, Full or Refused."""
    end = time.monotonic() + timeout
    while True:
        try:
            left = max(end - time.monotonic(), 0.0)
            if sys.platform == "win32":
                from . import _pipe_win32

                return _pipe_win32.PipeChannel(_pipe_win32.pipe_name(rig), left)
            from . import _socket_posix

            return _socket_posix.SocketChannel(_socket_posix.socket_path(rig), left)
        except (Absent, Full):
            if time.monotonic() >= end:
                raise
            time.sleep(0.02)
