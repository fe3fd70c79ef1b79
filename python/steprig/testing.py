"""A simulated rig for tests and first tries: ``steprig-cmd serve
--simulator`` in a private folder (its own runtime, settings and state
folders), so it touches none of the user's rigs, and a Rig connected to it.

In a test, with ``pytest_plugins = ["steprig.testing"]`` in conftest.py::

    def test_scan(steprig_rig):
        steprig_rig.move(1, 500)
        assert steprig_rig.status().actuator(1).steps == 500

Outside pytest::

    import steprig.testing

    with steprig.testing.SimulatedRig() as sim, sim.connect() as rig:
        rig.move(1, 500)
        print(rig.status().positions, sim.motors())
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import tempfile
import time
from typing import Any, Iterator

from . import _rig
from ._errors import NotReachable

RIG = "Steprig-simulator"
# What steprig-cmd serve --simulator says on its start.
_MOTORS = re.compile(r"its motors in (\S+)")


def _program(program: str | None) -> str:
    found = program or os.environ.get("STEPRIG_CMD") or shutil.which("steprig-cmd")
    if not found:
        raise FileNotFoundError("steprig-cmd is neither on the PATH nor named by $STEPRIG_CMD")
    return found


class SimulatedRig:
    """``steprig-cmd serve --simulator`` in ``folder`` (a new temporary one
    by default). While it runs, XDG_RUNTIME_DIR of this process names its
    runtime folder, so :func:`steprig.connect` finds it."""

    def __init__(self, program: str | None = None, folder: str | None = None, timeout: float = 10.0) -> None:
        self.program = _program(program)
        self._own = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="steprig-test-")
        self.timeout = timeout
        self.process: subprocess.Popen[bytes] | None = None
        self.motors_file = ""
        self._saved_runtime: str | None = None
        self.env = dict(os.environ)
        for name in ("runtime", "config", "state", "home", "work"):
            os.makedirs(os.path.join(self.folder, name), mode=0o700, exist_ok=True)
        self.env.update(
            XDG_RUNTIME_DIR=os.path.join(self.folder, "runtime"),
            XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
            XDG_STATE_HOME=os.path.join(self.folder, "state"),
            HOME=os.path.join(self.folder, "home"),
        )
        self.env.pop("STEPRIG_RIG", None)

    def __enter__(self) -> SimulatedRig:
        self.start()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def start(self) -> None:
        """Starts the server and waits until it serves."""
        self._saved_runtime = os.environ.get("XDG_RUNTIME_DIR")
        os.environ["XDG_RUNTIME_DIR"] = self.env["XDG_RUNTIME_DIR"]
        self._log = open(os.path.join(self.folder, "serve.log"), "wb")
        self.process = subprocess.Popen(
            [self.program, "serve", "--simulator"],
            env=self.env,
            cwd=os.path.join(self.folder, "work"),
            stdin=subprocess.DEVNULL,
            stdout=self._log,
            stderr=subprocess.STDOUT,
        )
        end = time.monotonic() + self.timeout
        while True:
            if self.process.poll() is not None:
                raise NotReachable("steprig-cmd serve --simulator ended at its start: " + self.log())
            try:
                _rig.connect(RIG, timeout=0).close()
                break
            except NotReachable:
                if time.monotonic() > end:
                    raise NotReachable("steprig-cmd serve --simulator does not serve: " + self.log()) from None
                time.sleep(0.02)
        found = _MOTORS.search(self.log())
        self.motors_file = found.group(1) if found else ""
        # The endpoint listens a moment before the simulator it serves runs.
        while self.motors_file and not os.path.exists(self.motors_file):
            if self.process.poll() is not None:
                raise NotReachable("steprig-cmd serve --simulator ended at its start: " + self.log())
            if time.monotonic() > end:
                raise NotReachable("steprig-cmd serve --simulator started no simulator: " + self.log())
            time.sleep(0.02)

    def log(self) -> str:
        """What the server has said so far."""
        with open(os.path.join(self.folder, "serve.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def connect(self, timeout: float = 1.0) -> _rig.Rig:
        return _rig.connect(RIG, timeout)

    def motors(self) -> tuple[int, int, int, int]:
        """The simulator's four motor positions, in steps."""
        values = {}
        with open(self.motors_file) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                values[key] = value
        return (int(values["pos1"]), int(values["pos2"]), int(values["pos3"]), int(values["pos4"]))

    def kill(self) -> None:
        """Ends the server as a crash does (SIGKILL on Linux): its journal stays as it
        was in the middle of whatever it did."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close(self) -> None:
        """Ends the server (SIGTERM, as Ctrl+C) and restores XDG_RUNTIME_DIR."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self._log.close()
        if self._saved_runtime is None:
            os.environ.pop("XDG_RUNTIME_DIR", None)
        else:
            os.environ["XDG_RUNTIME_DIR"] = self._saved_runtime
        if self._own:
            shutil.rmtree(self.folder, ignore_errors=True)


try:
    import pytest
except ImportError:  # pragma: no cover - the fixtures need pytest, the rest does not
    pass
else:

    @pytest.fixture
    def steprig_simulator(tmp_path: Any) -> Iterator[SimulatedRig]:
        """A :class:`SimulatedRig` in the test's own folder."""
        with SimulatedRig(folder=str(tmp_path / "steprig")) as sim:
            yield sim

    @pytest.fixture
    def steprig_rig(steprig_simulator: SimulatedRig) -> Iterator[_rig.Rig]:
        """A Rig connected to a :class:`SimulatedRig`."""
        with steprig_simulator.connect() as rig:
            yield rig
