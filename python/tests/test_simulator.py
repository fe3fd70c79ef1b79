"""``steprig-cmd serve --simulator`` through steprig.testing: the module's
examples run as printed against it, and it touches none of the user's rigs.
Needs the built programs (``$STEPRIG_BUILD_DIR``, default build/)."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import steprig
import steprig.aio
import steprig.testing
from steprig._progress import send_move_ms

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("STEPRIG_BUILD_DIR", ROOT / "build"))
CMD = BUILD / "cmd" / "steprig-cmd"

pytestmark = pytest.mark.skipif(
    not (CMD.exists() and (BUILD / "sim" / "steprig-sim").exists()),
    reason="steprig-cmd and steprig-sim are not built in %s" % BUILD,
)


@pytest.fixture(autouse=True)
def program(monkeypatch):
    monkeypatch.setenv("STEPRIG_CMD", str(CMD))
    monkeypatch.delenv("STEPRIG_RIG", raising=False)


def test_the_simulated_rig_moves_and_counts_as_the_simulator_does(steprig_simulator, steprig_rig):
    status = steprig_rig.status()
    assert status.certain and [a.name for a in status.actuators] == ["X stage", "Y stage", "Z focus", "Rotation"]
    assert status.actuator(3).per_step == pytest.approx(0.0005)
    steprig_rig.move(1, 120, speed=100)
    steprig_rig.move(3, -0.1, to=True, units=True, speed=100)
    assert steprig_rig.status().positions == (120, 0, -200, 0) == steprig_simulator.motors()
    # No other rig: the settings and state of its folder are the simulator rig's alone.
    folder = Path(steprig_simulator.folder)
    assert os.listdir(folder / "state") == ["Steprig-simulator"]
    assert not [p for p in (folder / "config").rglob("*") if "Steprig-simulator" not in p.name and p.is_file()]


def test_named_positions_limits_and_estimates(steprig_simulator, steprig_rig):
    rig = steprig_rig
    rig.move(1, 120, speed=100)
    rig.mark("sample 3", order="2134")
    [entry] = rig.positions()
    assert (entry.name, entry.steps, entry.order) == ("sample 3", (120, 0, 0, 0), (2, 1, 3, 4))
    with pytest.raises(steprig.BadRequest, match="already"):
        rig.mark("sample 3")
    rig.home(speed=100)
    assert rig.goto("sample 3", speed=100).positions == (120, 0, 0, 0) == steprig_simulator.motors()
    with pytest.raises(steprig.BadRequest, match="no position is named"):
        rig.goto("nowhere")
    rig.unmark("sample 3")
    assert rig.positions() == []

    assert rig.limits(1, 0, 200)[0] == steprig.Limits(1, 0, 200, True)
    with pytest.raises(steprig.BadRequest, match="sample limit"):
        rig.move(1, 100)
    with pytest.raises(steprig.BadRequest, match="sample limit"):
        rig.set(-1, 0, 0, 0)
    assert steprig_simulator.motors() == (120, 0, 0, 0)
    assert rig.limits(1, clear=True)[0].sample is False

    # Nothing is sent: the counters stay; a longer move takes longer. At
    # speed 50 a step takes 4 ms; the backlash adds its steps.
    short = rig.estimate("move 1 100", speed=50)
    assert 0.4 < short < 0.6
    assert rig.estimate(["move 1 1000", "wait 1"], speed=50) > 8 * short
    assert rig.status().positions == (120, 0, 0, 0)
    # The progress's time left counts as the program's estimate does.
    assert rig.estimate("move 4 250", speed=30) == pytest.approx(send_move_ms(250, 30) / 1000, abs=1e-3)


def test_serve_refuses_what_the_simulator_picks_itself(tmp_path):
    for args, word in [(["--rig", "Lab"], "--rig"), (["--port", "2"], "--port"), (["--config", "x.txt"], "--config")]:
        done = subprocess.run([str(CMD), *args, "serve", "--simulator"], capture_output=True, text=True,
                              env={**os.environ, "XDG_RUNTIME_DIR": str(tmp_path)})
        assert done.returncode == 1 and word in done.stderr, done.stderr
    done = subprocess.run([str(CMD), "--simulator", "status"], capture_output=True, text=True)
    assert done.returncode == 1 and "--simulator goes with serve alone" in done.stderr


def docstring_example(module) -> str:
    """The last ``::`` block of a module's docstring."""
    text = module.__doc__.rsplit("::\n", 1)[1]
    block = re.match(r"\n((?:    .*\n|\n)+)", text).group(1)
    return textwrap.dedent(block)


@pytest.mark.parametrize("module", [steprig, steprig.aio, steprig.testing], ids=lambda m: m.__name__)
def test_the_modules_examples_run_as_printed(steprig_simulator, tmp_path, module):
    example = docstring_example(module)
    env = {**os.environ, "STEPRIG_RIG": steprig.testing.RIG, "PYTHONPATH": str(ROOT / "python"),
           "XDG_RUNTIME_DIR": steprig_simulator.env["XDG_RUNTIME_DIR"]}
    done = subprocess.run([sys.executable, "-c", example], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr


def test_a_new_start_puts_the_motors_where_the_journal_left_them(tmp_path):
    with steprig.testing.SimulatedRig(folder=str(tmp_path)) as sim, sim.connect() as rig:
        rig.move(1, 120, speed=100)
        rig.move(4, -30, speed=100)
    with steprig.testing.SimulatedRig(folder=str(tmp_path)) as sim, sim.connect() as rig:
        status = rig.status()
        assert status.certain and status.positions == (120, 0, 0, -30) == sim.motors()
        rig.move(1, -120, speed=100)
        assert rig.status().positions == (0, 0, 0, -30) == sim.motors()
