"""Where the running Steprig serves its user, and the connection to it.

On Linux a Unix socket in a folder of the user's own (``_socket_posix``); on
Windows a named pipe named by the user's SID (``_pipe_win32``). Either way
only a server of this user is believed."""

from __future__ import annotations

import re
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


RIG_NAME_MAX = 64
_RIG_CHARACTERS = re.compile(r"[A-Za-z0-9 ._-]*")
_DEVICE_STEM = re.compile(r"(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])")


def rig_name_problem(rig: str) -> str | None:
    """Why ``rig`` is no rig name, in steprig-cmd's words; None when it is
    one. A rig's settings, state folder and endpoint are named after it, so
    the same rule holds here as in the programs: 1 ... 64 letters, digits,
    spaces, "-", "_" and ".", not starting with ".", not ending with a space
    or ".", and no Windows device name."""

    def refuse(reason: str) -> str:
        return 'rig name "%s" %s' % (rig, reason)

    if not rig:
        return refuse("is empty")
    if len(rig.encode("utf-8", "surrogateescape")) > RIG_NAME_MAX:
        return refuse("is longer than %d characters" % RIG_NAME_MAX)
    if rig.startswith("."):
        return refuse('starts with "."')
    if not _RIG_CHARACTERS.fullmatch(rig):
        return refuse('may hold only letters, digits, spaces, "-", "_" and "."')
    if rig.endswith((" ", ".")):
        return refuse('ends with a space or "."')
    if _DEVICE_STEM.fullmatch(rig.split(".", 1)[0].rstrip(" ").upper()):
        return refuse("is a device name on Windows")
    return None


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
