"""SteprigActuator in a DeviceTestContext (no database, 127.0.0.1) against a
simulated rig: moves, stops, doubt, absence and events."""

from __future__ import annotations

import json
import os
import subprocess
import threading

import pytest
import tango
from tango.test_context import DeviceTestContext

import steprig.testing
from conftest import CMD, wait_for
from steprig_tango import SteprigActuator, with_endpoint

ON, MOVING, ALARM, FAULT = tango.DevState.ON, tango.DevState.MOVING, tango.DevState.ALARM, tango.DevState.FAULT


def device(actuator: int = 1, rig: str = steprig.testing.RIG) -> DeviceTestContext:
    # A process of its own per context: Tango serves one server per process.
    return DeviceTestContext(SteprigActuator, properties={"rig": rig, "actuator": actuator},
                             host="127.0.0.1", process=True, timeout=20)


def cmd_status(sim: steprig.testing.SimulatedRig) -> dict:
    done = subprocess.run([str(CMD), "--rig", steprig.testing.RIG, "--json", "status"], env=sim.env,
                          capture_output=True, text=True, timeout=20)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_a_position_write_moves_and_every_record_agrees(steprig_simulator):
    with device(3) as proxy:
        wait_for(lambda: proxy.state() == ON, "ON")
        assert proxy.Unit == "mm" and proxy.Certain
        config = proxy.get_attribute_config("Position")
        assert (float(config.min_value), float(config.max_value)) == (-5.0, 5.0)
        proxy.Position = 0.25
        wait_for(lambda: proxy.state() == ON, "the move's end")
        assert proxy.Position == pytest.approx(0.25) and proxy.Steps == 500
        status = cmd_status(steprig_simulator)
        assert status["actuators"][2]["steps"] == 500 and status["certain"]
        assert steprig_simulator.motors() == (0, 0, 500, 0)
        # Beyond the limit: Tango refuses it before Steprig hears of it.
        with pytest.raises(tango.DevFailed):
            proxy.Position = 6.0
        assert steprig_simulator.motors() == (0, 0, 500, 0)


def test_stop_ends_a_move_mid_way(steprig_simulator):
    with device(1) as proxy:
        wait_for(lambda: proxy.state() == ON, "ON")
        proxy.Position = 20.0  # 20000 steps: long enough to stop
        wait_for(lambda: proxy.Steps >= 200, "the move to begin")
        assert proxy.state() == MOVING
        with pytest.raises(tango.DevFailed):
            proxy.Position = 1.0  # one move at a time
        assert proxy.Stop() is True
        wait_for(lambda: proxy.state() == ON, "the stop")
        steps = proxy.Steps
        assert 200 <= steps < 20000
        assert steprig_simulator.motors()[0] == steps == cmd_status(steprig_simulator)["actuators"][0]["steps"]
        assert "stopped" in proxy.status()


def test_a_server_killed_mid_move_leaves_alarm_and_refuses_writes(steprig_simulator, tmp_path):
    with device(1) as proxy:
        wait_for(lambda: proxy.state() == ON, "ON")
        proxy.Position = 20.0
        wait_for(lambda: proxy.Steps >= 200, "the move to begin")
        steprig_simulator.kill()
        wait_for(lambda: proxy.state() == FAULT, "FAULT while nothing serves")
        # The same rig served again: its journal is in doubt.
        again = steprig.testing.SimulatedRig(folder=steprig_simulator.folder)
        again.start()
        try:
            # The new simulator's motors start where the journal's counters stand.
            standing = again.motors()
            wait_for(lambda: proxy.state() == ALARM, "ALARM")
            assert proxy.Certain is False
            with pytest.raises(tango.DevFailed):
                proxy.Position = 1.0
            with pytest.raises(tango.DevFailed):
                proxy.Home()
            assert again.motors() == standing
        finally:
            again.close()


def test_fault_with_no_server(tmp_path, monkeypatch):
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    monkeypatch.setenv("XDG_RUNTIME_DIR", str(runtime))
    with device(2) as proxy:
        wait_for(lambda: proxy.state() == FAULT, "FAULT")
        assert "No Steprig-simulator is running" in proxy.status()
        with pytest.raises(tango.DevFailed):
            proxy.Position = 1.0
        with pytest.raises(tango.DevFailed) as caught:
            proxy.Stop()
        assert caught.value.args[0].reason == "Steprig_NotReachable"


def test_a_client_gets_events_during_a_move(steprig_simulator):
    with device(4) as proxy:  # the rotation: 0.005 deg a step, no backlash
        wait_for(lambda: proxy.state() == ON, "ON")
        positions, states = [], []
        lock = threading.Lock()

        def keep(into):
            def callback(event):
                if not event.err:
                    with lock:
                        into.append(event.attr_value.value)
            return callback

        ids = [proxy.subscribe_event("Position", tango.EventType.CHANGE_EVENT, keep(positions)),
               proxy.subscribe_event("State", tango.EventType.CHANGE_EVENT, keep(states))]
        proxy.Position = 2.5  # 500 steps: five chunks
        wait_for(lambda: proxy.state() == ON and ON in states[1:], "the move's end")
        for i in ids:
            proxy.unsubscribe_event(i)
        with lock:
            # The subscription's first value, then each chunk's.
            assert positions[0] == pytest.approx(0.0)
            assert positions[1:] == pytest.approx([0.5, 1.0, 1.5, 2.0, 2.5])
            assert MOVING in states


@pytest.mark.parametrize("args,expected", [
    (["lab"], ["lab", "-ORBendPoint", "giop:tcp:127.0.0.1:0"]),
    (["lab", "-ORBendPoint", "giop:tcp:10.0.0.5:10000"], ["lab", "-ORBendPoint", "giop:tcp:10.0.0.5:10000"]),
])
def test_the_server_listens_on_loopback_unless_told_an_address(args, expected):
    assert with_endpoint(args) == expected
