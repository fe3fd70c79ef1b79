"""The endpoint's wire, version 2: requests out, answers in, as lines.

Every line is ``KEY`` or ``KEY SP VALUE`` ending in LF; a value is escaped so
that any byte string fits on one line. A reader skips keys it does not know,
so a later minor version may add fields both ways.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Iterable, Sequence

MAJOR = 2
MINOR = 0
HEADER = b"steprig-control %d.%d" % (MAJOR, MINOR)

# A request that holds a run file's lines stays below this; the server
# refuses a longer one, so the client does before sending.
MAX_REQUEST_BYTES = 64 * 1024
# What the client buffers of one answer before it takes the server for broken.
MAX_ANSWER_BYTES = 1 << 20

_NEEDS_ESCAPE = re.compile(rb"[\x00-\x1f\x7f\\]")
_NAMED = {0x5C: b"\\\\", 0x0A: b"\\n", 0x0D: b"\\r", 0x09: b"\\t"}
_UNNAMED = {ord("\\"): 0x5C, ord("n"): 0x0A, ord("r"): 0x0D, ord("t"): 0x09}
_HEX = b"0123456789abcdef"
_HEADER_LINE = re.compile(rb"steprig-control (\d{1,6})(?:\.(\d{1,6}))?")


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
                raise Malformed("a control byte in a value")
            out.append(byte)
            i += 1
            continue
        if i + 1 >= len(value):
            raise Malformed("a value ends in a backslash")
        name = value[i + 1]
        if name in _UNNAMED:
            out.append(_UNNAMED[name])
            i += 2
        elif name == ord("x") and _is_hex(value[i + 2 : i + 4]):
            out.append(int(value[i + 2 : i + 4], 16))
            i += 4
        else:
            raise Malformed("an unknown escape in a value")
    return bytes(out)


def _is_hex(digits: bytes) -> bool:
    return len(digits) == 2 and all(d in _HEX for d in digits)


def _field(key: bytes, value: bytes) -> bytes:
    # An empty value is the bare key.
    return key + (b" " + escape(value) if value else b"") + b"\n"


def encode_request(
    folder: bytes,
    options: Sequence[bytes],
    command: bytes,
    args: Sequence[bytes] = (),
    lines: Iterable[bytes] = (),
    positions: Sequence[int] | None = None,
) -> bytes:
    """A whole request, its fields in the order the wire gives them."""
    parts = [HEADER + b"\n", _field(b"folder", folder)]
    parts += [_field(b"option", o) for o in options]
    parts.append(_field(b"command", command))
    parts += [_field(b"arg", a) for a in args]
    parts += [_field(b"line", line) for line in lines]
    if positions is not None:
        parts.append(_field(b"positions", b" ".join(b"%d" % p for p in positions)))
    parts.append(b"end\n")
    return b"".join(parts)


@dataclass
class Answer:
    """A whole answer: exit code, the program's stdout and stderr text, and
    for a save the position file's content."""

    exit_code: int
    out: bytes = b""
    err: bytes = b""
    file: bytes | None = None


@dataclass
class AnswerReader:
    """Reads one answer from the bytes as they arrive.

    ``feed`` returns the progress reports (actuator, steps) that the new bytes
    completed; ``answer`` is set once the end line has come. Malformed or
    OtherMajor as soon as the bytes cannot be an answer of this major."""

    answer: Answer | None = None
    size: int = 0
    _pending: bytes = b""
    _header_seen: bool = False
    _exit: int | None = None
    _out: list[bytes] = field(default_factory=list)
    _err: list[bytes] = field(default_factory=list)
    _file: list[bytes] | None = None

    def feed(self, data: bytes) -> list[tuple[int, int]]:
        self.size += len(data)
        if self.size > MAX_ANSWER_BYTES:
            raise Malformed("the answer is longer than %d bytes" % MAX_ANSWER_BYTES)
        if self.answer is not None:
            raise Malformed("bytes after the end of the answer")
        self._pending += data
        progress: list[tuple[int, int]] = []
        while self.answer is None:
            end = self._pending.find(b"\n")
            if end < 0:
                break
            line = self._pending[:end]
            self._pending = self._pending[end + 1 :]
            report = self._take(line)
            if report is not None:
                progress.append(report)
        if self.answer is not None and self._pending:
            raise Malformed("bytes after the end of the answer")
        if not self._header_seen:
            # A stranger is told apart before its first line ends.
            start = b"steprig-control "
            if self._pending[: len(start)] != start[: len(self._pending)]:
                raise Malformed("not an answer of a Steprig")
        return progress

    def _take(self, line: bytes) -> tuple[int, int] | None:
        if not self._header_seen:
            match = _HEADER_LINE.fullmatch(line)
            if not match:
                raise Malformed("not an answer of a Steprig")
            major = int(match.group(1))
            if major != MAJOR:
                raise OtherMajor(line[len(b"steprig-control ") :].decode("ascii"))
            self._header_seen = True
            return None
        key, _, value = line.partition(b" ")
        if key == b"progress":
            words = value.split(b" ")
            if len(words) != 2 or not all(_is_int(w) for w in words):
                raise Malformed("a progress line is not two numbers")
            return int(words[0]), int(words[1])
        if key == b"exit":
            if not _is_int(value):
                raise Malformed("the exit code is not a number")
            self._exit = int(value)
        elif key == b"out":
            self._out.append(unescape(value))
        elif key == b"err":
            self._err.append(unescape(value))
        elif key == b"file":
            self._file = (self._file or []) + [unescape(value)]
        elif key == b"end":
            if self._exit is None:
                raise Malformed("the answer has no exit code")
            self.answer = Answer(
                self._exit,
                b"".join(self._out),
                b"".join(self._err),
                None if self._file is None else b"".join(self._file),
            )
        # "alive" and every key a later minor adds are passed over.
        return None


def _is_int(word: bytes) -> bool:
    return re.fullmatch(rb"-?\d{1,12}", word) is not None
