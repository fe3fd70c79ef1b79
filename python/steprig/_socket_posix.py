"""The endpoint on Linux: a Unix socket in a folder of the user's own, served
by a process of the user (SO_PEERCRED), found by the same rule as
steprig-cmd's."""

from __future__ import annotations

import os
import socket
import stat
import struct
import sys
from typing import Mapping

from ._endpoint import Absent, Full, Refused

assert sys.platform != "win32"


def socket_path(
    rig: str,
    environ: Mapping[str, str] | None = None,
    uid: int | None = None,
    run_user: str = "/run/user",
) -> str:
    """The socket's path for ``rig``: in $XDG_RUNTIME_DIR, else in
    /run/user/<uid> when that is the user's own folder closed to others (a
    login session's, for cron and ssh sessions without the variable), else in the state
    folder ($XDG_STATE_HOME, by default ~/.local/state). Only absolute
    values of the variables count."""
    env = os.environ if environ is None else environ
    uid = os.geteuid() if uid is None else uid

    def absolute(name: str) -> str:
        value = env.get(name, "")
        return value if value.startswith("/") else ""

    runtime = absolute("XDG_RUNTIME_DIR")
    if runtime:
        return "%s/%s/control" % (runtime, rig)
    own = "%s/%d" % (run_user, uid)
    try:
        info = os.lstat(own)
        if stat.S_ISDIR(info.st_mode) and info.st_uid == uid and not info.st_mode & 0o077:
            return "%s/%s/control" % (own, rig)
    except OSError:
        pass
    state = absolute("XDG_STATE_HOME")
    if not state:
        home = absolute("HOME")
        if not home:
            raise Refused("neither XDG_RUNTIME_DIR, XDG_STATE_HOME nor HOME is set")
        state = home + "/.local/state"
    return "%s/%s/control/control" % (state, rig)


def check_folder(folder: str, uid: int) -> None:
    """Refused unless ``folder`` is a real folder of this user that no one
    else may enter: anyone else could otherwise put a socket in its place."""
    try:
        info = os.lstat(folder)
    except FileNotFoundError:
        raise Absent(folder + " does not exist") from None
    except OSError as e:
        raise Refused("cannot use %s: %s" % (folder, e.strerror)) from None
    if stat.S_ISLNK(info.st_mode):
        raise Refused(folder + " is a symbolic link, not a folder of its own")
    if not stat.S_ISDIR(info.st_mode):
        raise Refused(folder + " is not a folder")
    if info.st_uid != uid:
        raise Refused(folder + " belongs to another user")
    if info.st_mode & 0o077:
        raise Refused("%s is open to other users (mode %03o, needs 700)" % (folder, info.st_mode & 0o777))


class SocketChannel:
    """A connection to the Unix socket, checked to be served by this user."""

    def __init__(self, path: str, timeout: float) -> None:
        uid = os.geteuid()
        check_folder(os.path.dirname(path), uid)
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.settimeout(max(timeout, 0.05))
            sock.connect(path)
        except BlockingIOError:
            sock.close()
            # The folder is this user's own, so the socket in it is too: a
            # server of this user with a full backlog.
            raise Full("the running Steprig at %s takes no more connections now" % path) from None
        except (FileNotFoundError, ConnectionRefusedError, NotADirectoryError, socket.timeout) as e:
            sock.close()
            raise Absent("%s: %s" % (path, getattr(e, "strerror", None) or e)) from None
        except OSError as e:
            sock.close()
            raise Refused("cannot reach the running Steprig at %s: %s" % (path, e.strerror or e)) from None
        creds = sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
        _, peer_uid, _ = struct.unpack("3i", creds)
        if peer_uid != uid:
            sock.close()
            raise Refused("the endpoint at %s is served by another user; not used" % path)
        self._sock = sock

    def send(self, data: bytes, timeout: float) -> None:
        self._sock.settimeout(timeout)
        try:
            self._sock.sendall(data)
        except socket.timeout:
            raise TimeoutError("the running Steprig takes no request") from None

    def receive(self, timeout: float) -> bytes | None:
        self._sock.settimeout(max(timeout, 0.0))
        try:
            return self._sock.recv(65536)
        except (socket.timeout, BlockingIOError):
            return None

    def close(self) -> None:
        try:
            self._sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._sock.close()


