"""The endpoint's wire, version 3: requests out, answers in, as lines.

A request names a method and its typed, named parameters, as the method
table of steprig-cmd has them (docs/wire.md is the contract).

Every line is ``KEY`` or ``KEY SP VALUE`` ending in LF; a value is escaped so
that any byte string fits on one line. A reader skips keys it does not know,
so a later minor version may add fields both ways.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Iterable, Sequence

MAJOR = 3
MINOR = 0
HEADER = b"steprig-control %d.%d" % (MAJOR, MINOR)

# Each part of a request stays below this; a longer request goes in parts,
# every one but the last ending in "more".
MAX_REQUEST_BYTES = 64 * 1024
# What the client buffers of one answer before it takes the server for broken.
MAX_ANSWER_BYTES = 1 << 20

_NEEDS_ESCAPE = re.compile(rb"[\x00-\x1f\x7f\\]")
_NAMED = {0x5C: b"\\\\", 0x0A: b"\\n", 0x0D: b"\\r", 0x09: b"\\t"}
_UNNAMED = {ord("\\"): 0x5C, ord("n"): 0x0A, ord("r"): 0x0D, ord("t"): 0x09}
_HEX = b"0123456789abcdef"
_HEADER_LINE = re.compile(rb"steprig-control (\d{1,6})(?:\.(\d{1,6}))?")


# ("span", actuator, from, to) or ("progress", actuator, steps, 0).
Report = tuple[str, int, int, int]


class Malformed(Exception):
    """The bytes are not a message of this wire."""


class OtherMajor(Exception):
    """The answer is in another major version; ``version`` names it."""

    def __init__(self, version: str) -> None:
        super().__init__(version)
        self.version = version


def escape(value: bytes) -> bytes:
    """The value as it goes on a line: backslash, LF, CR and TAB by name,
    every other control byte and DEL as ``\\xHH``; bytes >= 0x80 as they are."""

    def one(match: re.Match[bytes]) -> bytes:
        byte = match.group()[0]
        return _NAMED.get(byte) or b"\\x%02x" % byte

    return _NEEDS_ESCAPE.sub(one, value)


def unescape(value: bytes) -> bytes:
    """The bytes a value stands for; Malformed for an unknown escape or a
    control byte that should have been escaped."""
    if not _NEEDS_ESCAPE.search(value):
        return value
    out = bytearray()
    i = 0
    while i < len(value):
        byte = value[i]
        if byte != 0x5C:
            if byte < 0x20 or byte == 0x7F:
                raise Malformed("control character in the line")
            out.append(byte)
            i += 1
            continue
        if i + 1 >= len(value):
            raise Malformed("a malformed escape")
        name = value[i + 1]
        if name in _UNNAMED:
            out.append(_UNNAMED[name])
            i += 2
        elif name == ord("x") and _is_hex(value[i + 2 : i + 4]):
            out.append(int(value[i + 2 : i + 4], 16))
            i += 4
        else:
            raise Malformed("a malformed escape")
    return bytes(out)


def _is_hex(digits: bytes) -> bool:
    return len(digits) == 2 and all(d in _HEX for d in digits)


def _field(key: bytes, value: bytes) -> bytes:
    return key + b" " + escape(value) + b"\n"


# One named parameter: its name and its value as the method table types it
# (int, real, bool, text or ints), already written as bytes.
Param = tuple[bytes, bytes]


def _param(param: Param) -> bytes:
    name, value = param
    return b"param " + name + b" " + escape(value) + b"\n"


def _start(folder: bytes, method: bytes, params: Sequence[Param]) -> list[bytes]:
    return [HEADER + b"\n", _field(b"folder", folder), _field(b"method", method)] + [
        _param(p) for p in params
    ]


def _body(lines: Iterable[bytes], positions: Iterable[Sequence[int]]) -> list[bytes]:
    body = [_field(b"line", line) for line in lines]
    body += [b"positions" + b"".join(b" %d" % p for p in read) + b"\n" for read in positions]
    return body


def encode_request(
    folder: bytes,
    method: bytes,
    params: Sequence[Param] = (),
    lines: Iterable[bytes] = (),
    positions: Iterable[Sequence[int]] = (),
) -> bytes:
    """A whole request, its fields in the order the wire gives them; one
    ``positions`` line per position file read, with as many numbers as the
    file has lines."""
    return b"".join(_start(folder, method, params) + _body(lines, positions) + [b"end\n"])


def encode_request_parts(
    folder: bytes,
    method: bytes,
    params: Sequence[Param] = (),
    lines: Iterable[bytes] = (),
    positions: Iterable[Sequence[int]] = (),
) -> list[bytes]:
    """The request as the parts it is sent in, each at most
    MAX_REQUEST_BYTES: the whole request when it fits, else a first part with
    everything but the lines and positions, and parts that carry only those.
    ValueError when one field alone cannot fit a part."""
    end, more = b"end\n", b"more\n"
    parts: list[bytes] = []
    part = b"".join(_start(folder, method, params))
    if len(part) + len(end) > MAX_REQUEST_BYTES:
        raise ValueError("the request's parameters alone are longer than %d KB" % (MAX_REQUEST_BYTES // 1024))
    for field_bytes in _body(lines, positions):
        if len(part) + len(field_bytes) + len(end) > MAX_REQUEST_BYTES:
            parts.append(part + more)
            part = HEADER + b"\n"
            if len(part) + len(field_bytes) + len(end) > MAX_REQUEST_BYTES:
                raise ValueError("a line of the request is longer than %d KB" % (MAX_REQUEST_BYTES // 1024))
        part += field_bytes
    parts.append(part + end)
    return parts


@dataclass
class Answer:
    """A whole answer: exit code, the program's stdout and stderr text, and
    the content of each position file saved, in order."""

    exit_code: int
    out: bytes = b""
    err: bytes = b""
    files: list[bytes] = field(default_factory=list)
    # Set by the client: Ctrl+C came while the request ran.
    interrupted: bool = False


@dataclass
class AnswerReader:
    """Reads one answer from the bytes as they arrive.

    ``feed`` returns the reports the new bytes completed: ``("span",
    actuator, from, to)`` as an actuator starts and ``("progress", actuator,
    steps)`` as a chunk ends; ``answer`` is set once the end line has come, and ``rest``
    holds what came after it. Malformed or OtherMajor as soon as the bytes
    cannot be an answer of this major."""

    answer: Answer | None = None
    size: int = 0
    _pending: bytes = b""
    _header_seen: bool = False
    _exit: int | None = None
    _out: bytes = b""
    _err: bytes = b""
    _files: list[bytes] = field(default_factory=list)

    @property
    def rest(self) -> bytes:
        """Bytes that came after the end of the answer."""
        return self._pending if self.answer is not None else b""

    def feed(self, data: bytes) -> list[Report]:
        snapshot = (self._pending, self._header_seen, self._exit, self._out, self._err, self.answer)
        files = len(self._files)
        try:
            return self._feed(data)
        except KeyboardInterrupt:
            # Ctrl+C in the middle of the bytes: they stay, to be read again.
            self._pending, self._header_seen, self._exit, self._out, self._err, self.answer = snapshot
            del self._files[files:]
            self._pending += data
            raise

    def _feed(self, data: bytes) -> list[Report]:
        self.size += len(data)
        if self.size > MAX_ANSWER_BYTES:
            raise Malformed("the running Steprig's answer is too long")
        self._pending += data
        progress: list[Report] = []
        while self.answer is None:
            end = self._pending.find(b"\n")
            if end < 0:
                break
            line = self._pending[:end]
            self._pending = self._pending[end + 1 :]
            report = self._take(line)
            if report is not None:
                progress.append(report)
        if self.answer is not None:
            return progress
        if not self._header_seen:
            # A stranger is told apart before its first line ends.
            start = b"steprig-control "
            if self._pending[: len(start)] != start[: len(self._pending)]:
                raise Malformed("the answer is not a Steprig control answer")
        return progress

    def _take(self, line: bytes) -> Report | None:
        if not self._header_seen:
            match = _HEADER_LINE.fullmatch(line)
            if not match:
                raise Malformed("the answer is not a Steprig control answer")
            major = int(match.group(1))
            if major != MAJOR:
                raise OtherMajor(line[len(b"steprig-control ") :].decode("ascii"))
            self._header_seen = True
            return None
        key, _, value = line.partition(b" ")
        if not key:
            raise Malformed("the answer is malformed: a line without a key")
        try:
            value = unescape(value)
        except Malformed as e:
            raise Malformed("the answer is malformed: %s" % e) from None
        if key == b"progress":
            words = value.split(b" ")
            if len(words) != 2 or not all(_is_int(w) for w in words):
                raise Malformed("the answer is malformed: a bad progress line")
            return ("progress", int(words[0]), int(words[1]), 0)
        if key == b"span":
            words = value.split(b" ")
            if len(words) != 3 or not all(_is_int(w) for w in words):
                raise Malformed("the answer is malformed: a bad span line")
            return ("span", int(words[0]), int(words[1]), int(words[2]))
        if key == b"exit":
            if not re.fullmatch(rb"\d{1,3}", value) or int(value) > 255:
                raise Malformed("the answer has no exit code")
            self._exit = int(value)
        elif key == b"out":
            self._out = value
        elif key == b"err":
            self._err = value
        elif key == b"file":
            self._files.append(value)
        elif key == b"end":
            if self._exit is None:
                raise Malformed("the answer has no exit code")
            self.answer = Answer(self._exit, self._out, self._err, self._files)
        # "alive" and every key a later minor adds are passed over.
        return None


def _is_int(word: bytes) -> bool:
    return re.fullmatch(rb"-?\d{1,12}", word) is not None
