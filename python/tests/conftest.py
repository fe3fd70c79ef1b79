"""A small fake of the running Steprig for the module's tests: a thread on
a Unix socket in a private XDG_RUNTIME_DIR, speaking the endpoint's wire 2
with its own decoder (none of the module's), recording every request."""

from __future__ import annotations

import json
import os
import socket
import sys
import threading
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import steprig  # noqa: E402

# The simulated rig's fixtures, for the tests against the built programs.
pytest_plugins = ["steprig.testing"]

TABLE = [
    ("X stage", 0.1, "mm", -25000, 25000, 0),
    ("Y stage", 0.1, "mm", -25000, 25000, 0),
    ("Z focus", 0.01, "mm", -1000, 1000, 0),
    ("Rotation", 1, "deg", -180, 180, 0),
]


def status_json(positions=(0, 0, 0, 0), certain=True, result=None, **extra) -> str:
    """The JSON steprig-cmd --json prints for these positions."""
    data = {
        "actuators": [
            {"actuator": k + 1, "name": n, "steps": p, "units": round(p * f, 10), "unit": u,
             "min": lo, "max": hi, "home": h, "per_step": f}
            for k, ((n, f, u, lo, hi, h), p) in enumerate(zip(TABLE, positions))
        ],
        "certain": certain,
        "journal": "/state/Steprig/positions.journal",
    }
    if result:
        data["result"] = result
    data.update(extra)
    return json.dumps(data, separators=(",", ":")) + "\n"


def esc(data: bytes) -> bytes:
    out = b""
    for b in data:
        if b == 0x5C:
            out += b"\\\\"
        elif b == 0x0A:
            out += b"\\n"
        elif b == 0x0D:
            out += b"\\r"
        elif b == 0x09:
            out += b"\\t"
        elif b < 0x20 or b == 0x7F:
            out += b"\\x%02x" % b
        else:
            out += bytes([b])
    return out


def unesc(data: bytes) -> bytes:
    out, i = b"", 0
    names = {ord("\\"): b"\\", ord("n"): b"\n", ord("r"): b"\r", ord("t"): b"\t"}
    while i < len(data):
        if data[i] != 0x5C:
            out += data[i : i + 1]
            i += 1
        elif data[i + 1] in names:
            out += names[data[i + 1]]
            i += 2
        else:
            assert data[i + 1] == ord("x")
            out += bytes([int(data[i + 2 : i + 4], 16)])
            i += 4
    return out


def answer(exit=0, out="", err="", file=None, progress=(), header=b"steprig-control 3.0",
           extra=()) -> bytes:
    """An answer's bytes; `extra` lines go before the exit line."""
    lines = [header]
    lines += [b"progress %d %d" % p for p in progress]
    lines += list(extra)
    lines.append(b"exit %d" % exit)
    lines.append(b"out " + esc(out.encode()) if out else b"out")
    lines.append(b"err " + esc(err.encode()) if err else b"err")
    if file is not None:
        lines.append(b"file " + esc(file))  # one save's
    lines.append(b"end")
    return b"\n".join(lines) + b"\n"


@dataclass
class Request:
    raw: bytes
    connection: int
    command: str = ""  # the method
    params: dict[str, str] = field(default_factory=dict)
    param_names: list[str] = field(default_factory=list)
    lines: list[bytes] = field(default_factory=list)
    positions: list[list[int]] = field(default_factory=list)
    folder: str = ""


def parse(raw: bytes, connection: int) -> Request:
    r = Request(raw, connection)
    for line in raw.split(b"\n")[1:-1]:
        key, _, value = line.partition(b" ")
        value = unesc(value)
        if key == b"folder":
            r.folder = value.decode()
        elif key == b"method":
            r.command = value.decode()
        elif key == b"param":
            name, _, raw_value = line[len(b"param "):].partition(b" ")
            r.param_names.append(name.decode())
            r.params[name.decode()] = os.fsdecode(unesc(raw_value))
        elif key == b"line":
            r.lines.append(value)
        elif key == b"positions":
            r.positions.append([int(w) for w in value.split()])
    return r


class Connection:
    def __init__(self, sock: socket.socket, number: int) -> None:
        self.sock = sock
        self.number = number

    def send(self, data: bytes) -> None:
        try:
            self.sock.sendall(data)
        except OSError:
            pass

    def close(self) -> None:
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


Handler = Callable[[Request, Connection], None]


def default_handler(request: Request, conn: Connection) -> None:
    if request.command == "stop":
        conn.send(answer(1, err="steprig-cmd: nothing moves\n"))
    elif request.command == "positions":
        conn.send(answer(0, out="[]\n"))
    elif request.command == "limits" and "actuator" not in request.params:
        conn.send(answer(0, out='{"limits":[]}\n'))
    elif request.command == "save":
        conn.send(answer(0, out=status_json(result="done"), file=b"0\r\n0\r\n0\r\n0\r\n"))
    else:
        conn.send(answer(0, out=status_json(result=None if request.command == "status" else "done")))


class FakeServer:
    """Serves every connection on a thread of its own; `handler` answers
    each request (it may also send nothing, or close)."""

    def __init__(self, runtime: Path) -> None:
        self.folder = runtime / "Steprig"
        self.folder.mkdir(mode=0o700)
        self.path = str(self.folder / "control")
        self.handler: Handler = default_handler
        self.requests: list[Request] = []
        self.stop_seen = threading.Event()
        self.connections = 0
        self._lock = threading.Lock()
        self._open: list[Connection] = []
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(8)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self) -> None:
        while True:
            try:
                sock, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                self.connections += 1
                conn = Connection(sock, self.connections)
                self._open.append(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn: Connection) -> None:
        pending = b""
        while True:
            end = pending.find(b"\nend\n")
            if end >= 0:
                raw, pending = pending[: end + 5], pending[end + 5 :]
                request = parse(raw, conn.number)
                with self._lock:
                    self.requests.append(request)
                if request.command == "stop":
                    self.stop_seen.set()
                try:
                    self.handler(request, conn)
                except OSError:
                    return
                continue
            try:
                data = conn.sock.recv(65536)
            except OSError:
                return
            if not data:
                conn.close()
                return
            pending += data

    def commands(self) -> list[str]:
        with self._lock:
            return [r.command for r in self.requests]

    def kill(self) -> None:
        """Ends as a killed server does: every connection and the socket go."""
        self._listener.close()
        os.unlink(self.path)
        with self._lock:
            for conn in self._open:
                conn.close()


@pytest.fixture
def runtime(tmp_path, monkeypatch) -> Path:
    folder = tmp_path / "runtime"
    folder.mkdir(mode=0o700)
    monkeypatch.setenv("XDG_RUNTIME_DIR", str(folder))
    monkeypatch.delenv("STEPRIG_RIG", raising=False)
    monkeypatch.chdir(tmp_path)
    return folder


@pytest.fixture
def server(runtime) -> FakeServer:
    fake = FakeServer(runtime)
    yield fake
    try:
        fake.kill()
    except OSError:
        pass


@pytest.fixture
def quick(monkeypatch):
    """Short silence and stop limits, so the slow cases take a second."""
    monkeypatch.setattr(steprig, "SILENCE_LIMIT", 0.5)
    monkeypatch.setattr(steprig, "STOP_GRACE", 0.5)
