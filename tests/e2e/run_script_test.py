"""scripts/run on the simulator: the line it prints reaches the running window
from another shell, and a signal to it ends Steprig and the simulator.

Run by ctest with the build folder as its argument; needs Xvfb.
"""

import os
import pathlib
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ROOT / "build").resolve()
REACH = "run: from another terminal:"


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return xvfb, ":" + number


def children(pid):
    path = pathlib.Path(f"/proc/{pid}/task/{pid}/children")
    return [int(p) for p in path.read_text().split()] if path.exists() else []


def alive(pid):
    try:
        state = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return False
    return state != "Z"


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="steprig-run-")
        base = pathlib.Path(self.scratch.name)
        runtime = base / "runtime"
        runtime.mkdir(mode=0o700)
        self.xvfb, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display, HOME=str(base / "home"),
                        XDG_CONFIG_HOME=str(base / "user-config"),
                        XDG_STATE_HOME=str(base / "user-state"),
                        XDG_RUNTIME_DIR=str(runtime), STEPRIG_BUILD_DIR=str(BUILD),
                        STEPRIG_RUN_DIR=str(base / "run ą"))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("STEPRIG_RIG", None)
        self.run_proc = None

    def tearDown(self):
        if self.run_proc and self.run_proc.poll() is None:
            os.killpg(self.run_proc.pid, signal.SIGKILL)
            self.run_proc.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        self.scratch.cleanup()

    def start_run(self):
        self.run_proc = subprocess.Popen(
            [str(ROOT / "scripts/run"), "--simulator"], env=self.env, text=True,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        said = []
        for line in self.run_proc.stdout:
            said.append(line)
            if line.startswith(REACH):
                return line[len(REACH):].strip()
        self.fail("scripts/run never said how to reach it:\n" + "".join(said))

    def reach(self, line):
        return subprocess.run(["bash", "-c", line], env=self.env, text=True,
                              capture_output=True, timeout=30)

    def wait_served(self, line):
        # The line names "status"; "rigs" through the same environment says
        # whether the window serves.
        rigs = re.sub(r" status$", " rigs", line)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            listed = self.reach(rigs).stdout
            if re.search(r"^Steprig\twindow\t", listed, re.M):
                return
            time.sleep(0.2)
        self.fail("the window never served through: " + rigs)

    def test_the_printed_line_reaches_the_window(self):
        line = self.start_run()
        self.wait_served(line)
        status = self.reach(line)
        self.assertEqual(status.returncode, 0, status.stderr)
        lines = status.stdout.splitlines()
        self.assertEqual(len(lines), 4, status.stdout)
        self.assertTrue(lines[0].startswith("1\tX stage\t"), status.stdout)

    def test_a_signal_ends_steprig_and_the_simulator(self):
        for sig, code in ((signal.SIGTERM, 143), (signal.SIGINT, 130), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig.name):
                line = self.start_run()
                self.wait_served(line)
                started = children(self.run_proc.pid)
                self.assertEqual(len(started), 2, started)
                os.kill(self.run_proc.pid, sig)
                self.assertEqual(self.run_proc.wait(timeout=20), code)
                self.run_proc.stdout.close()
                deadline = time.monotonic() + 10
                while any(alive(p) for p in started) and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertFalse([p for p in started if alive(p)], "left running")


if __name__ == "__main__":
    unittest.main()
