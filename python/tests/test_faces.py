"""The module's other faces against the fake server: Motion, asyncio,
bluesky's protocols, logging and the tiny command line."""

from __future__ import annotations

import asyncio
import json
import logging
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import steprig
import steprig.aio
import steprig.bluesky
from conftest import FakeServer, answer, default_handler, status_json

PYTHON = Path(__file__).resolve().parents[1]


def moving_server(server: FakeServer, chunks: int = 10, pause: float = 0.03, code: int = 0):
    """A move of `chunks` chunks of 100 steps, stopped early by a stop; status
    is served meanwhile on another connection, as the real server does."""
    state = {"position": 0, "moving": threading.Event(), "stop": threading.Event()}

    def handle(req, conn):
        if req.command == "stop":
            was = state["moving"].is_set()
            state["stop"].set()
            return conn.send(answer(0 if was else 1, err="" if was else "steprig-cmd: nothing moves\n"))
        if req.command == "status":
            p = state["position"]
            return conn.send(answer(0, out=status_json((p, 0, 0, 0))))
        if req.command not in ("move", "home", "set"):
            return default_handler(req, conn)
        state["stop"].clear()
        state["moving"].set()
        start = state["position"]
        target = start + 100 * chunks
        conn.send(b"steprig-control 3.0\nspan 1 %d %d\n" % (start, target))
        for _ in range(chunks):
            if state["stop"].is_set():
                break
            time.sleep(pause)
            state["position"] += 100
            conn.send(b"progress 1 %d\n" % state["position"])
        state["moving"].clear()
        p = (state["position"], 0, 0, 0)
        if state["stop"].is_set():
            conn.send(answer(3, out=status_json(p, result="stopped"),
                             err="steprig-cmd: stopped after the chunk in flight\n")[20:])
        else:
            conn.send(answer(code, out=status_json(p, result="done" if code == 0 else "gave up"),
                             err="" if code == 0 else "steprig-cmd: The controller does not answer.\n")[20:])

    server.handler = handle
    return state


# -- Motion ---------------------------------------------------------------------


def test_a_motion_runs_while_the_script_reads_status_and_ends_with_the_status(server):
    state = moving_server(server)
    ended = []
    with steprig.connect() as rig:
        motion = rig.move(1, 1000, wait=False)
        assert state["moving"].wait(5)
        # The script goes on: a status meanwhile, on a connection of its own.
        assert not motion.done
        during = rig.status().positions[0]
        motion.add_callback(ended.append)
        final = motion.wait(5)
        assert motion.done and motion.exception() is None
        assert 0 <= during < 1000 and final.positions == (1000, 0, 0, 0)
        # A callback added after the end runs at once.
        motion.add_callback(ended.append)
    assert ended == [motion, motion]


def test_a_motion_raises_as_the_blocking_call_would(server):
    state = moving_server(server, chunks=50)
    with steprig.connect() as rig:
        motion = rig.move(1, 5000, wait=False)
        state["moving"].wait(5)
        with pytest.raises(TimeoutError):
            motion.wait(0.01)
        assert motion.stop() is True
        with pytest.raises(steprig.Stopped) as caught:
            motion.wait(5)
        assert 0 < caught.value.positions[0] < 5000
        assert isinstance(motion.exception(), steprig.Stopped)
        # Nothing moves now.
        assert motion.stop() is False


def test_a_refused_argument_is_raised_before_anything_is_sent(server):
    with steprig.connect() as rig:
        for call, message in [
            (lambda: rig.move(5, 1), "actuator 5 is not 1 ... 4"),
            (lambda: rig.move(1, 1, speed=0, wait=False), "speed=0 is not 1 ... 100"),
            (lambda: rig.home(speed=101), "speed=101 is not 1 ... 100"),
            (lambda: rig.define(True, 1), "actuator True is not 1 ... 4"),
        ]:
            with pytest.raises(steprig.BadRequest) as caught:
                call()
            assert str(caught.value) == message
    assert server.commands() == []


# -- asyncio --------------------------------------------------------------------


def test_asyncio_calls_overlap_and_a_cancelled_move_is_stopped(server):
    state = moving_server(server, chunks=50)

    async def scenario():
        async with await steprig.aio.connect() as rig:
            task = asyncio.create_task(rig.move(1, 5000))
            while not state["moving"].is_set():
                await asyncio.sleep(0.01)
            during = await rig.status()
            task.cancel()
            with pytest.raises(asyncio.CancelledError):
                await task
            after = await rig.status()
            return during, after

    during, after = asyncio.run(scenario())
    assert "stop" in server.commands()
    # The cancellation returned only once the move had ended.
    assert not state["moving"].is_set()
    assert 0 <= during.positions[0] <= after.positions[0] < 5000


def test_asyncio_move_returns_its_status(server):
    moving_server(server, chunks=3)

    async def scenario():
        async with await steprig.aio.connect() as rig:
            seen = []
            status = await rig.move(1, 300, progress=seen.append)
            return status, seen

    status, seen = asyncio.run(scenario())
    assert status.positions == (300, 0, 0, 0)
    assert [p.position for p in seen] == [100, 200, 300]


# -- bluesky's face ---------------------------------------------------------------


def run_plan(device, points, detector):
    """A scan as bluesky's RunEngine drives one: set, wait on the status,
    read; on any failure, stop the device and raise."""
    rows = []
    try:
        for x in points:
            status = device.set(x)
            status.wait(5)
            assert status.done and status.success
            reading = device.read()
            rows.append({**reading, "detector": detector(reading[device.name]["value"])})
    except BaseException:
        device.stop()
        raise
    return rows


def unit_server(server: FakeServer, fail_at: float | None = None):
    """Moves actuator 1 to a target in units (X stage: 0.1 mm a step);
    gives up at `fail_at`."""
    state = {"steps": 0}

    def handle(req, conn):
        if req.command == "move":
            assert (req.params["to"], req.params["actuator"]) == ("true", "1")
            target = float(req.params["units"])
            if fail_at is not None and target >= fail_at:
                return conn.send(answer(2, out=status_json((state["steps"], 0, 0, 0), result="gave up"),
                                        err="steprig-cmd: The controller does not answer.\n"))
            new = round(target / 0.1)
            conn.send(b"steprig-control 3.0\nspan 1 %d %d\nprogress 1 %d\n" % (state["steps"], new, new))
            state["steps"] = new
            return conn.send(answer(0, out=status_json((new, 0, 0, 0), result="done"))[20:])
        if req.command == "stop":
            return conn.send(answer(1, err="steprig-cmd: nothing moves\n"))
        conn.send(answer(0, out=status_json((state["steps"], 0, 0, 0))))

    server.handler = handle
    return state


def test_a_plan_scans_an_actuator_in_units(server):
    unit_server(server)
    with steprig.connect() as rig:
        x = steprig.bluesky.Actuator(rig, 1)
        assert x.name == "x_stage" and x.parent is None and x.hints == {"fields": ["x_stage"]}
        rows = run_plan(x, [0.5, 1.0, 1.5], detector=lambda v: v * 2)
        assert [r["x_stage"]["value"] for r in rows] == pytest.approx([0.5, 1.0, 1.5])
        assert [r["x_stage_steps"]["value"] for r in rows] == [5, 10, 15]
        assert [r["detector"] for r in rows] == pytest.approx([1.0, 2.0, 3.0])
        assert x.locate() == pytest.approx({"setpoint": 1.5, "readback": 1.5})
        described = x.describe()
        assert set(described) == set(x.read())
        assert described["x_stage"]["units"] == "mm" and described["x_stage"]["dtype"] == "number"
        assert described["x_stage"]["lower_ctrl_limit"] == pytest.approx(-2500.0)
        assert described["x_stage"]["upper_ctrl_limit"] == pytest.approx(2500.0)
        config = x.read_configuration()
        assert set(config) == set(x.describe_configuration())
        assert config["x_stage_max"]["value"] == pytest.approx(2500.0)
        assert config["x_stage_unit"]["value"] == "mm"


def test_a_plan_stops_the_device_when_a_move_fails(server):
    unit_server(server, fail_at=1.0)
    watched = []
    with steprig.connect() as rig:
        x = steprig.bluesky.Actuator(rig, 1, name="x")
        status = x.set(0.5)
        status.watch(lambda **kw: watched.append(kw))
        status.wait(5)
        called = []
        status.add_callback(called.append)
        assert called == [status]
        with pytest.raises(steprig.ControllerLost):
            run_plan(x, [1.0], detector=lambda v: v)
        failed = x.set(2.0)
        with pytest.raises(steprig.ControllerLost):
            failed.wait(5)
        assert failed.done and not failed.success
        assert isinstance(failed.exception(), steprig.ControllerLost)
    assert server.commands().count("stop") == 1


# -- logging and the command line ---------------------------------------------------


def test_each_request_and_its_end_are_logged(server, caplog):
    caplog.set_level(logging.INFO, logger="steprig")
    server.handler = lambda req, conn: conn.send(
        answer(5, err="steprig-cmd: busy: the window is asking a question\n") if req.command == "move"
        else answer(0, out=status_json()))
    with steprig.connect() as rig:
        rig.status()
        with pytest.raises(steprig.Busy):
            rig.move(2, -30)
    messages = [r.getMessage() for r in caplog.records if r.name == "steprig"]
    assert messages[0] == "Steprig: status"
    assert messages[1].startswith("Steprig: status: exit 0 after ")
    assert messages[2] == "Steprig: move 2 -30"
    assert re.fullmatch(r"Steprig: move 2 -30: exit 5 after [0-9.]+ s: busy: the window is asking a question",
                        messages[3])


def test_python_m_steprig_status(server, runtime):
    server.handler = lambda req, conn: conn.send(answer(0, out=status_json((1200, -5, 7, 90))))
    env = {"XDG_RUNTIME_DIR": str(runtime), "PYTHONPATH": str(PYTHON), "PATH": "/usr/bin:/bin"}
    shown = subprocess.run([sys.executable, "-m", "steprig", "status"], env=env, capture_output=True, text=True)
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.splitlines()[0].split() == ["1", "X", "stage", "1200", "steps", "120", "mm"]
    as_json = subprocess.run([sys.executable, "-m", "steprig", "status", "--json"], env=env,
                             capture_output=True, text=True)
    assert [a["steps"] for a in json.loads(as_json.stdout)["actuators"]] == [1200, -5, 7, 90]
    nobody = subprocess.run([sys.executable, "-m", "steprig", "status", "--rig", "Lab"], env=env,
                            capture_output=True, text=True)
    assert nobody.returncode == 2 and nobody.stderr.startswith("steprig: No Lab is running")
