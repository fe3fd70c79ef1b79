"""Position files on the client's side: the running Steprig opens no file
of a client, so the module reads the file for ``read`` and writes the
content the server answers for ``save``, by the program's own rules."""

from __future__ import annotations

import os
import re
import secrets

# More than any position file holds: four lines of a sign and ten digits.
MAX_FILE_BYTES = 4096
_INT_MIN = -(2**31)
_INT_MAX = 2**31 - 1
_POSITION = re.compile(rb"[ \t\r\f\v]*([+-]?[0-9]+)[ \t\r\f\v]*")


class CantCreate(OSError):
    """The file cannot be made or opened for writing."""


class CantWrite(OSError):
    """Writing, syncing or replacing the file failed."""


class BadPositions(ValueError):
    """The file is no position file; the message names its line."""


def parse_positions(text: bytes, name: str) -> list[int]:
    """Up to four positions, one a line: an optional sign and digits, white
    space around. A script's file is read strictly, so a typo never moves an
    actuator to 0: anything else is BadPositions with ``NAME:LINE:``."""
    lines = text.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    if len(lines) > 4:
        raise BadPositions("%s:5: more than four positions" % name)
    positions = []
    for number, line in enumerate(lines, 1):
        match = _POSITION.fullmatch(line)
        if not match:
            shown = line.strip().decode("utf-8", "replace")
            raise BadPositions('%s:%d: "%s" is not a whole number of steps' % (name, number, shown))
        value = int(match.group(1))
        if not _INT_MIN <= value <= _INT_MAX:
            raise BadPositions("%s:%d: %d is beyond every limit" % (name, number, value))
        positions.append(value)
    return positions


def read_positions(path: str | os.PathLike[str]) -> list[int]:
    """The positions of the file at ``path`` (up to four; a line it lacks is
    missing from the list). OSError when it cannot be opened or read,
    BadPositions when it is no position file."""
    name = os.fspath(path)
    with open(name, "rb") as f:
        text = f.read(MAX_FILE_BYTES + 1)
    if len(text) > MAX_FILE_BYTES:
        raise BadPositions("%s:1: longer than a position file (%d bytes)" % (name, MAX_FILE_BYTES))
    return parse_positions(text, name)


def write_durably(path: str | os.PathLike[str], data: bytes) -> None:
    """Makes ``data`` the whole content of the file at ``path``, as the
    program saves: into a temporary file beside it, synced, moved over the
    target and the folder synced, so that a failed save leaves the old file
    whole. A symbolic link is followed; an existing file keeps its mode bits.
    Written in place instead: a file with several hard links (so they stay
    one file), and a writable file in a folder closed to new files."""
    target = os.path.realpath(path) if os.path.islink(path) else os.fspath(path)
    mode = None
    try:
        st = os.stat(target)
    except FileNotFoundError:
        st = None
    except OSError as e:
        raise CantCreate(str(e)) from None
    if st is not None:
        if not os.path.isfile(target) or not os.access(target, os.W_OK):
            raise CantCreate("not a writable file")
        if st.st_nlink > 1:
            return _write_in_place(target, data)
        mode = st.st_mode & 0o7777
    folder = os.path.dirname(os.path.abspath(target))
    try:
        fd, temp = _make_temporary(folder, os.path.basename(target), mode)
    except PermissionError:
        if st is not None:
            return _write_in_place(target, data)
        raise CantCreate("the folder takes no new file") from None
    except OSError as e:
        raise CantCreate(str(e)) from None
    try:
        if mode is not None:
            try:
                os.chmod(temp, mode)
            except OSError:
                pass  # no mode bits here (a FAT stick): the content counts
        _write_all(fd, data)
        os.fsync(fd)
    except OSError as e:
        os.close(fd)
        _unlink_quietly(temp)
        raise CantWrite(str(e)) from None
    try:
        os.close(fd)
        os.replace(temp, target)
    except OSError as e:
        _unlink_quietly(temp)
        raise CantWrite(str(e)) from None
    _sync_folder(folder)


def _make_temporary(folder: str, name: str, mode: int | None) -> tuple[int, str]:
    # Made with the mode a plain new file gets (the umask applies), so a
    # first save gives what an open for writing would.
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_BINARY", 0)
    for _ in range(100):
        temp = os.path.join(folder, ".%s.%s" % (name, secrets.token_hex(4)))
        try:
            return os.open(temp, flags, 0o666 if mode is None else 0o600), temp
        except FileExistsError:
            continue
    raise FileExistsError("no free temporary name beside " + name)


def _write_in_place(target: str, data: bytes) -> None:
    try:
        fd = os.open(target, os.O_WRONLY | getattr(os, "O_BINARY", 0))
    except OSError as e:
        raise CantCreate(str(e)) from None
    try:
        _write_all(fd, data)
        os.ftruncate(fd, len(data))
        os.fsync(fd)
    except OSError as e:
        raise CantWrite(str(e)) from None
    finally:
        os.close(fd)


def _write_all(fd: int, data: bytes) -> None:
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view) :]


def _sync_folder(folder: str) -> None:
    # The rename is on the disk once the folder is; Windows has no such call
    # for a folder and the file system keeps the rename in its own journal.
    if os.name != "posix":
        return
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    except OSError as e:
        raise CantWrite(str(e)) from None
    finally:
        os.close(fd)


def _unlink_quietly(path: str) -> None:
    try:
        os.unlink(path)
    except OSError:
        pass
