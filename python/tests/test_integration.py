"""The steprig module against the real ``steprig-cmd serve`` on steprig-sim,
and once against the window: every call puts the same bytes on the
controller line as the same steprig-cmd call, the exceptions come from the
real program, a stop from a thread and Ctrl+C end a real move, and a server
killed mid-move leaves the journal in doubt.

Needs the built programs (``$STEPRIG_BUILD_DIR``, default build/); every
test here is skipped, saying why, when they are missing or when the built
steprig-cmd does not speak the endpoint's wire 3."""

from __future__ import annotations

import json
import os
import signal
import socket
import subprocess
import threading
import time
from pathlib import Path

import pytest

import steprig

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("STEPRIG_BUILD_DIR", ROOT / "build"))
CMD = BUILD / "cmd" / "steprig-cmd"
SIM = BUILD / "sim" / "steprig-sim"
WINDOW = BUILD / "app" / "Steprig"
CONFIG = '1.pos:"X stage";-25;25;"mm";50000;0;0\n'
CONNECT = "40 52 C0 D2"
START_TIMEOUT = 15.0

pytestmark = pytest.mark.skipif(
    not (CMD.exists() and SIM.exists()), reason="steprig-cmd and steprig-sim are not built in %s" % BUILD
)


class Session:
    """A simulator on a link of its own and private settings, state and
    endpoint folders, as the program's end-to-end tests make them."""

    def __init__(self, root: Path) -> None:
        self.root = root
        self.work = root / "work"
        self.runtime = root / "runtime"
        for folder in (self.work, root / "sim", root / "state",
                       root / "config" / "Local AppWizard-Generated Applications"):
            folder.mkdir(parents=True)
        self.runtime.mkdir(mode=0o700)
        (self.work / "config.txt").write_text(CONFIG)
        self.link = root / "sim" / "COM1"
        self.log = root / "sim" / "sim.log"
        self.processes: list[subprocess.Popen[bytes]] = []
        self.sim = self._spawn([str(SIM), "--link", str(self.link), "--log", str(self.log),
                                "--state", str(root / "sim" / "sim.state"), "--quiet"], "sim")
        wait_for(lambda: self.link.is_symlink(), "steprig-sim to make its link")
        (root / "config" / "Local AppWizard-Generated Applications" / "Steprig.conf").write_text(
            "[Device%%20setup]\nport=0\nspeed=100\n\n[Ports]\nCOM1=%s\n" % self.link)
        self.server: subprocess.Popen[bytes] | None = None

    @property
    def env(self) -> dict[str, str]:
        env = dict(os.environ)
        env.update(XDG_CONFIG_HOME=str(self.root / "config"), XDG_STATE_HOME=str(self.root / "state"),
                   XDG_RUNTIME_DIR=str(self.runtime))
        return env

    def _spawn(self, argv: list[str], name: str, **kw) -> subprocess.Popen[bytes]:
        out = open(self.root / (name + ".out"), "ab")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, cwd=self.work, **kw)
        out.close()
        self.processes.append(p)
        return p

    def serve(self) -> None:
        """Starts steprig-cmd serve and waits until it has connected."""
        self.server = self._spawn([str(CMD), "serve"], "serve", env=self.env)
        socket_path = self.runtime / "Steprig" / "control"
        seen = len(self.received())
        wait_for(lambda: socket_path.exists() and CONNECT in fold(self.received()[seen:]),
                 "steprig-cmd serve to connect", self.server)

    def cmd(self, *args: str) -> subprocess.CompletedProcess[str]:
        return subprocess.run([str(CMD), *args], cwd=self.work, env=self.env, capture_output=True,
                              text=True, timeout=60)

    def received(self) -> list[int]:
        """The bytes the controller received, in order."""
        if not self.log.exists():
            return []
        return [int(w[2], 16) for w in (line.split() for line in self.log.read_text().splitlines())
                if len(w) == 3 and w[1] == "rx"]

    def wait_quiet(self) -> None:
        """Until no byte has come for half a second: the move has ended."""
        size = -1
        while size != self.log.stat().st_size:
            size = self.log.stat().st_size
            time.sleep(0.5)

    def use(self, monkeypatch) -> None:
        """Points this process's module at the session's endpoint."""
        monkeypatch.setenv("XDG_RUNTIME_DIR", str(self.runtime))
        monkeypatch.chdir(self.work)

    def close(self) -> None:
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def wait_for(ready, what: str, process: subprocess.Popen[bytes] | None = None) -> None:
    end = time.monotonic() + START_TIMEOUT
    while not ready():
        if time.monotonic() > end or (process is not None and process.poll() is not None):
            pytest.fail("waited in vain for " + what)
        time.sleep(0.02)


def fold(received: list[int]) -> str:
    """The bytes as hex, commands apart, a run of status queries of one
    channel as one "A?" or "B?": how often a chunk is polled is timing."""
    parts: list[str] = []
    i = 0
    while i < len(received):
        b = received[i]
        if b in (0x40, 0xC0) and i + 1 < len(received):
            letter = chr(received[i + 1] & 0x7F)
            length = 3 if letter in "Vs" and i + 2 < len(received) else 2
            if letter == "S":
                part = "A?" if b == 0x40 else "B?"
                if parts and parts[-1] == part:
                    i += 2
                    continue
            else:
                part = " ".join("%02X" % x for x in received[i : i + length])
        else:
            part, length = "%02X" % b, 1
        parts.append(part)
        i += length
    return " ".join(parts)


def speaks_wire_3(session: Session) -> bool:
    """Asks the running server for a status in wire 3 and reads its header."""
    sock = socket.socket(socket.AF_UNIX)
    sock.settimeout(5)
    try:
        sock.connect(str(session.runtime / "Steprig" / "control"))
        sock.sendall(b"steprig-control 3.0\nfolder /\nmethod status\nparam json true\nend\n")
        first = b""
        while b"\n" not in first:
            data = sock.recv(4096)
            if not data:
                break
            first += data
        return first.startswith(b"steprig-control 3.")
    except OSError:
        return False
    finally:
        sock.close()


@pytest.fixture
def session(tmp_path, monkeypatch):
    s = Session(tmp_path / "a")
    try:
        s.serve()
        if not speaks_wire_3(s):
            pytest.skip("the built steprig-cmd does not speak the endpoint's wire 3")
        s.use(monkeypatch)
        yield s
    finally:
        s.close()


def test_every_call_puts_the_same_bytes_on_the_line_as_steprig_cmd(session, tmp_path):
    module_side = session
    (module_side.work / "back.txt").write_bytes(b"-200\r\n0\r\n0\r\n0\r\n")
    with steprig.connect() as rig:
        results = [
            rig.status(),
            rig.move(1, 300),
            rig.move(1, 2.5, to=True, units=True, speed=50),
            rig.move(1, -0.125, units=True),
            rig.home(),
            rig.set(100, 0, 0, 0),
            rig.save("pos.txt"),
            rig.read("back.txt"),
            rig.run(["move 1 100", "# a comment", "move --to 1 0"]),
        ]
    module_bytes = fold(module_side.received())

    cmd_side = Session(tmp_path / "b")
    try:
        cmd_side.serve()
        (cmd_side.work / "back.txt").write_bytes(b"-200\r\n0\r\n0\r\n0\r\n")
        (cmd_side.work / "seq.txt").write_text("move 1 100\n# a comment\nmove --to 1 0\n")
        calls = [["status"], ["move", "1", "300"], ["--speed", "50", "move", "--to", "--units", "1", "2.5"],
                 ["move", "--units", "1", "-0.125"], ["home"], ["set", "100", "0", "0", "0"],
                 ["save", "pos.txt"], ["read", "back.txt"], ["run", "seq.txt"]]
        printed = []
        for args in calls:
            done = cmd_side.cmd("--json", *args)
            assert done.returncode == 0, (args, done.stderr)
            printed.append(json.loads(done.stdout))
        cmd_bytes = fold(cmd_side.received())
        assert (cmd_side.work / "pos.txt").read_bytes() == (module_side.work / "pos.txt").read_bytes()
    finally:
        cmd_side.close()
    assert module_bytes == cmd_bytes
    assert [r.positions for r in results] == [
        tuple(a["steps"] for a in p["actuators"]) for p in printed]


def test_the_real_programs_refusals_raise_their_exceptions(session):
    with steprig.connect() as rig:
        # The module refuses what it can check; the server what it alone can.
        with pytest.raises(steprig.BadRequest, match="^actuator 7 is not 1 ... 4$"):
            rig.move(7, 1)
        with pytest.raises(steprig.BadRequest, match='^move: parameter \'steps\' is int, not "1e"$'):
            rig.move(1, "1e")
        with pytest.raises(steprig.BadRequest, match="missing.txt: Can't open file"):
            rig.read("missing.txt")
        with pytest.raises(steprig.BadRequest, match="<lines>:2: "):
            rig.run(["move 1 10", "jump 1 10"])
        assert rig.stop() is False
        # A move of one client makes the server busy for the other.
        def move_elsewhere():
            with steprig.connect() as other:
                other.move(1, 2000)

        mover = threading.Thread(target=move_elsewhere)
        mover.start()
        wait_for(lambda: rig.status().positions[0] > 0, "the other client's move to begin")
        with pytest.raises(steprig.Busy, match="Steprig is busy."):
            rig.move(1, 10)
        mover.join(30)
        assert rig.status().positions[0] == 2000
    session.close()
    with pytest.raises(steprig.NotReachable, match="steprig-cmd serve"):
        steprig.connect()


def test_a_stop_from_a_thread_ends_the_real_move(session):
    seen = []
    with steprig.connect() as rig:
        def stop_when_moving():
            wait_for(lambda: len(seen) >= 3, "three chunks")
            assert rig.stop() is True

        threading.Thread(target=stop_when_moving).start()
        with pytest.raises(steprig.Stopped) as caught:
            rig.move(1, 5000, progress=lambda p: seen.append(p.position))
        reached = caught.value.positions[0]
        assert 300 <= reached < 5000 and reached % 100 == 0
        assert seen == list(range(100, reached + 1, 100))
        assert rig.status().positions[0] == reached


def test_ctrl_c_stops_the_real_move(session):
    main = threading.main_thread().ident
    with steprig.connect() as rig:
        def interrupt():
            wait_for(lambda: rig_status_moving(), "the move to begin")
            signal.pthread_kill(main, signal.SIGINT)

        def rig_status_moving():
            with steprig.connect() as other:
                return other.status().positions[0] >= 200

        threading.Thread(target=interrupt).start()
        with pytest.raises(steprig.Interrupted) as caught:
            rig.move(1, 5000)
        assert 200 <= caught.value.positions[0] < 5000
    session.wait_quiet()
    assert steprig.connect().status().positions == caught.value.positions


def test_a_server_killed_mid_move_leaves_the_journal_in_doubt(session):
    with steprig.connect() as rig:
        threading.Timer(1.0, session.server.kill).start()
        with pytest.raises(steprig.NotReachable, match="broke off|before its answer ended"):
            rig.move(1, 5000)
    session.server.wait()
    # The new server replaces the socket the killed one left.
    session.serve()
    with steprig.connect() as rig:
        assert rig.status().certain is False
        with pytest.raises(steprig.PositionsInDoubt) as caught:
            rig.move(1, 100)
        assert any("was moving" in line for line in caught.value.lines), caught.value.lines


@pytest.mark.skipif(not WINDOW.exists(), reason="the window is not built in %s" % BUILD)
def test_the_window_serves_the_module(tmp_path, monkeypatch):
    s = Session(tmp_path / "w")
    try:
        env = s.env
        env["QT_QPA_PLATFORM"] = "offscreen"
        window = s._spawn([str(WINDOW)], "window", env=env)
        wait_for(lambda: (s.runtime / "Steprig" / "control").exists(), "the window to serve", window)
        if not speaks_wire_3(s):
            pytest.skip("the built window does not speak the endpoint's wire 3")
        s.use(monkeypatch)
        with steprig.connect() as rig:
            assert rig.status().actuator(1).name == "X stage"
            # The window has not been connected to the controller.
            with pytest.raises(steprig.NotReachable, match="not connected to the controller"):
                rig.move(1, 100)
    finally:
        s.close()


# Names both sides must judge alike: the module finds a rig's endpoint only
# by the name the programs would use.
RIG_NAMES = ["Steprig", "Bench B", "rig_2.v-1", "x" * 64, "x" * 65, "", ".hidden", "a/b", "../x",
             "tail ", "tail.", "COM1", "nul.txt", "COM10", "Stage\u00e9", "tab\there"]


def test_the_module_judges_rig_names_as_steprig_cmd_does(tmp_path):
    env = dict(os.environ, XDG_CONFIG_HOME=str(tmp_path / "c"), XDG_STATE_HOME=str(tmp_path / "s"))
    for name in RIG_NAMES:
        cmd = subprocess.run([str(CMD), "--rig", name, "--help"], env=env, capture_output=True,
                             text=True, timeout=30)
        try:
            steprig.where(rig=name)
            module_took_it = True
        except steprig.BadRequest as e:
            module_took_it = False
            assert str(e).strip() in cmd.stderr, (name, str(e), cmd.stderr)
        assert module_took_it == (cmd.returncode == 0), (name, cmd.returncode, cmd.stderr)
    assert not (tmp_path / "s").exists() and not (tmp_path / "c").exists()


@pytest.mark.skipif(not WINDOW.exists(), reason="the window is not built in %s" % BUILD)
def test_a_window_of_another_rig_serves_that_rig_alone(tmp_path, monkeypatch):
    s = Session(tmp_path / "w")
    try:
        env = s.env
        env["QT_QPA_PLATFORM"] = "offscreen"
        window = s._spawn([str(WINDOW), "--rig", "Bench B"], "window", env=env)
        endpoint = s.runtime / "Bench B" / "control"
        wait_for(lambda: endpoint.exists(), "the window of rig Bench B to serve", window)
        s.use(monkeypatch)
        assert steprig.where(rig="Bench B") == str(endpoint)
        with steprig.connect(rig="Bench B") as rig:
            assert rig.status().actuator(1).name == "X stage"
        # Its journal is the rig's own; the default rig has no server.
        assert (s.root / "state" / "Bench B" / "positions.lock").exists()
        assert not (s.root / "state" / "Steprig").exists()
        with pytest.raises(steprig.NotReachable):
            steprig.connect(timeout=0.2)
        listed = json.loads(s.cmd("--json", "rigs").stdout)
        servers = {r["rig"]: r["server"] for r in listed}
        assert servers == {"Bench B": "window", "Steprig": "nobody"}, listed
        assert s.cmd("--rig", "Bench B", "status").returncode == 0
        assert "no running Steprig" in s.cmd("stop").stderr
    finally:
        s.close()


@pytest.mark.skipif(not WINDOW.exists(), reason="the window is not built in %s" % BUILD)
def test_a_window_asking_its_start_question_answers_busy(session):
    # A server killed mid-move: the window that starts next asks about the journal.
    with steprig.connect() as rig:
        threading.Timer(1.0, session.server.kill).start()
        with pytest.raises(steprig.NotReachable):
            rig.move(1, 5000)
    session.server.wait()
    env = session.env
    env["QT_QPA_PLATFORM"] = "offscreen"
    window = session._spawn([str(WINDOW)], "window", env=env)

    def serving():
        try:
            steprig.connect(timeout=0).close()
            return True
        except steprig.NotReachable:
            return False

    wait_for(serving, "the window to serve", window)
    with steprig.connect() as rig:
        # Nobody answers the question offscreen: every request hears why.
        for call in (rig.status, lambda: rig.move(1, 10), lambda: rig.save("pos.txt")):
            with pytest.raises(steprig.Busy) as caught:
                call()
            assert str(caught.value) == "busy: the window is asking a question"
        assert rig.stop() is False
