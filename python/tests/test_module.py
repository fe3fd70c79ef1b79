"""The steprig module against the fake server of conftest.py."""

from __future__ import annotations

import json
import os
import re
import signal
import socket
import stat
import subprocess
import threading
import time
from pathlib import Path

import pytest

import steprig
from steprig import _files, _rig, _socket_posix, _wire
from conftest import FakeServer, answer, default_handler, esc, status_json

ROOT = Path(__file__).resolve().parents[2]


def request(folder: str, *fields: bytes) -> bytes:
    lines = [b"steprig-control 3.0", b"folder " + esc(os.fsencode(folder))]
    return b"\n".join(lines + list(fields) + [b"end"]) + b"\n"


# -- what goes on the wire ----------------------------------------------------

J = b"param json true"

REQUESTS = [
    ("status", lambda r: r.status(), [b"method status", J]),
    ("move", lambda r: r.move(1, -250),
     [b"method move", b"param actuator 1", b"param steps -250", J]),
    ("move float steps", lambda r: r.move(3, 40.0),
     [b"method move", b"param actuator 3", b"param steps 40", J]),
    ("move every option", lambda r: r.move(2, 12.5, to=True, units=True, speed=20),
     [b"method move", b"param actuator 2", b"param units 12.5", b"param to true", b"param speed 20", J]),
    ("move units exact", lambda r: r.move(1, 0.1, units=True),
     [b"method move", b"param actuator 1", b"param units 0.10000000000000001", J]),
    ("home", lambda r: r.home(), [b"method home", J]),
    ("set", lambda r: r.set(1, -2, 30000, 4),
     [b"method set", b"param targets 1 -2 30000 4", J]),
    ("save", lambda r: r.save("pos file.txt"),
     [b"method save", b"param file pos file.txt", J]),
    ("run", lambda r: r.run(["move 1 100", "", "# back", "wait\t0.5", "move --to 1 0"]),
     [b"method run", b"param file <lines>", J, b"line move 1 100", b"line ",
      b"line # back", b"line wait\\t0.5", b"line move --to 1 0"]),
    ("run text", lambda r: r.run("home\r\nmove 2 5\r\n"),
     [b"method run", b"param file <lines>", J, b"line home", b"line move 2 5"]),
    ("run bytes", lambda r: r.run(b"home\nmove 2 \xb5"),
     [b"method run", b"param file <lines>", J, b"line home", b"line move 2 \xb5"]),
    ("read", lambda r: r.read("four.txt"),
     [b"method read", b"param file four.txt", J, b"positions 10 -20 30 2147483647"]),
    # Speed on every moving call, a clamp where a target may lie beyond a limit.
    ("home speed", lambda r: r.home(speed=100),
     [b"method home", b"param speed 100", J]),
    ("set clamp speed", lambda r: r.set(1, 2, 3, 4, speed=5, clamp=True),
     [b"method set", b"param targets 1 2 3 4", b"param clamp true", b"param speed 5", J]),
    ("move clamp", lambda r: r.move(1, 90000, to=True, clamp=True),
     [b"method move", b"param actuator 1", b"param steps 90000", b"param to true", b"param clamp true", J]),
    ("read clamp speed", lambda r: r.read("four.txt", speed=1, clamp=True),
     [b"method read", b"param file four.txt", b"param clamp true", b"param speed 1", J,
      b"positions 10 -20 30 2147483647"]),
    ("run speed", lambda r: r.run(["home"], speed=60),
     [b"method run", b"param file <lines>", b"param speed 60", J, b"line home"]),
    ("move no wait", lambda r: r.move(2, 7, wait=False).wait(5),
     [b"method move", b"param actuator 2", b"param steps 7", J]),
    ("define", lambda r: r.define(3, -40),
     [b"method define", b"param actuator 3", b"param steps -40", J]),
    ("define units", lambda r: r.define(1, 2.5, units=True),
     [b"method define", b"param actuator 1", b"param units 2.5", J]),
    ("accept", lambda r: r.accept_positions(), [b"method accept", J]),
    ("stop", lambda r: r.stop(), [b"method stop", J]),
    ("positions", lambda r: r.positions(), [b"method positions", J]),
    ("mark order", lambda r: r.mark("load", "3124"), [b"method mark", b"param name load", b"param order 3124", J]),
    ("unmark", lambda r: r.unmark("load"), [b"method unmark", b"param name load", J]),
    ("goto speed", lambda r: r.goto("load", speed=7), [b"method goto", b"param name load", b"param speed 7", J]),
    ("limits", lambda r: r.limits(), [b"method limits", J]),
]


@pytest.mark.parametrize("name,call,fields", REQUESTS, ids=[c[0] for c in REQUESTS])
def test_requests_are_the_bytes_steprig_cmd_sends(tmp_path, runtime, name, call, fields):
    # A working folder whose name needs escaping: tab, backslash, LF, UTF-8.
    work = tmp_path / "scan\t\\a\nb é"
    work.mkdir()
    os.chdir(work)
    (work / "four.txt").write_bytes(b"10\r\n-20\r\n  +30 \r\n2147483647\r\n")
    server = FakeServer(runtime)
    try:
        with steprig.connect() as rig:
            call(rig)
        assert [r.raw for r in server.requests] == [request(str(work), *fields)]
        assert server.requests[0].folder == str(work)
    finally:
        server.kill()


WIRE_METHODS = Path(os.environ.get("STEPRIG_BUILD_DIR", ROOT / "build")) / "tests/unit/cmd/steprig-wire-methods"
# What a value of each of the table's types looks like.
TYPES = {
    "int": r"-?[0-9]+",
    "real": r"[-+]?[0-9.]+([eE][-+]?[0-9]+)?",
    "bool": r"true|false",
    "text": r"(?s).*",
    "ints": r"-?[0-9]+( -?[0-9]+)*",
}
# The methods the module offers no call for: quit ends a steprig-cmd serve
# from its own command line.
NOT_OFFERED = {"quit"}


@pytest.mark.skipif(not WIRE_METHODS.exists(), reason="the method table is not built in %s" % WIRE_METHODS.parent)
def test_every_request_is_a_method_of_steprig_cmds_table(tmp_path, runtime):
    table = json.loads(subprocess.run([str(WIRE_METHODS)], check=True, capture_output=True).stdout)
    assert table["wire"] == "%d.%d" % (_wire.MAJOR, _wire.MINOR)
    methods = {m["name"]: m for m in table["methods"]}
    os.chdir(tmp_path)
    (tmp_path / "four.txt").write_bytes(b"1\n2\n3\n4\n")
    server = FakeServer(runtime)
    try:
        with steprig.connect() as rig:
            for _, call, _ in REQUESTS:
                call(rig)
    finally:
        server.kill()
    sent = set()
    for r in server.requests:
        method = methods[r.command]
        sent.add(r.command)
        params = {p["name"]: p for p in method["params"]}
        for name in r.param_names:
            assert name in params, "%s sends %s" % (r.command, name)
            assert re.fullmatch(TYPES[params[name]["type"]], r.params[name]), (r.command, name, r.params[name])
        assert len(set(r.param_names)) == len(r.param_names), r.param_names
        for p in method["params"]:
            given = p["name"] in r.params
            instead = p["unless"] and p["unless"] in r.params
            assert not (given and instead), (r.command, p["name"])
            assert given or instead or not (p["required"] or p["unless"]), (r.command, p["name"])
    assert sent == set(methods) - NOT_OFFERED
    # Ctrl+C during a call that may move stops the move.
    assert {m.encode() for m, entry in methods.items() if entry["moves"]} == _rig._MOVING


def test_run_from_a_file_names_it_and_sends_its_lines(server, tmp_path):
    (tmp_path / "scan.txt").write_bytes(b"move 1 100\r\n\nmove 1 -100")
    with steprig.connect() as rig:
        rig.run(tmp_path / "scan.txt")
    r = server.requests[0]
    assert r.params["file"] == str(tmp_path / "scan.txt")
    assert r.lines == [b"move 1 100", b"", b"move 1 -100"]


def test_a_run_of_any_length_goes_in_parts(server):
    with steprig.connect() as rig:
        rig.run(["wait 0"] * 10000)
        with pytest.raises(steprig.BadRequest, match=r"^a line of the request is longer than 64 KB$"):
            rig.run(["wait 0", "#" * (70 * 1024)])
    raw = server.requests[0].raw
    assert raw.startswith(b"steprig-control 3.0\n") and raw.count(b"\nmore\n") >= 1
    assert all(len(part) <= 64 * 1024 for part in raw.split(b"\nmore\n"))
    assert server.requests[0].lines == [b"wait 0"] * 10000
    assert server.commands() == ["run"]


# -- answers ------------------------------------------------------------------

# The server's error text, and the message Python gets: without the command
# line's prefix and its pointer to --help.
ERRORS = [
    (1, steprig.BadRequest, "steprig-cmd: actuator \"7\" is not 1 ... 4\nTry 'steprig-cmd --help'.\n"),
    (2, steprig.NotConnected, "steprig-cmd: Steprig is not connected to the controller.\n"),
    (2, steprig.ControllerLost,
     "steprig-cmd: The controller does not answer.\nThe move was stopped; the positions shown may be off.\n"),
    (3, steprig.Stopped, "steprig-cmd: stopped after the chunk in flight\n"),
    (4, steprig.PositionsInDoubt,
     "steprig-cmd: When Steprig last ended, the actuators stood at 1200,0,0,0.\n"
     "steprig-cmd: Actuator #1 was moving: it stands between 1100 and 1200.\n"),
    (5, steprig.Busy, "steprig-cmd: Steprig is busy.\n"),
    (6, steprig.NotRecorded, "steprig-cmd: Positions cannot be recorded: disk full\n"),
    (9, steprig.Error, "steprig-cmd: something new\n"),
]


@pytest.mark.parametrize("code,kind,err", ERRORS, ids=[e[1].__name__ for e in ERRORS])
def test_each_exit_code_raises_its_exception_in_pythons_words(server, code, kind, err):
    # Exit 2 with a status reached the actuators: the controller was lost on the way.
    out = status_json((300, 0, 0, 0), result="stopped") if kind in (steprig.ControllerLost, steprig.Stopped) else ""
    server.handler = lambda req, conn: conn.send(answer(code, out=out, err=err))
    with steprig.connect() as rig:
        with pytest.raises(kind) as caught:
            rig.move(1, 500)
    e = caught.value
    assert type(e) is kind and isinstance(e, steprig.Error)
    assert str(e) == "\n".join(
        line.removeprefix("steprig-cmd: ") for line in err.splitlines() if not line.startswith("Try "))
    assert "steprig-cmd:" not in str(e) and "--help" not in str(e)
    assert e.code == code
    if code == 2:
        assert isinstance(e, steprig.NotReachable)
    if out:
        assert e.status.positions == (300, 0, 0, 0)
    if kind is steprig.Stopped:
        assert e.positions == (300, 0, 0, 0)
    if kind is steprig.PositionsInDoubt:
        assert e.lines == ["When Steprig last ended, the actuators stood at 1200,0,0,0.",
                           "Actuator #1 was moving: it stands between 1100 and 1200."]


def test_status_reads_the_records_and_skips_what_it_does_not_know(server):
    out = status_json((1200, -5, 7, 90), certain=False, color="blue")
    out = out.replace('"per_step":0.1}', '"per_step":0.1,"speed":50}', 1)
    server.handler = lambda req, conn: conn.send(
        answer(0, out=out, extra=[b"alive", b"colour blue", b"progress-total 3 4", b"x"]))
    with steprig.connect() as rig:
        s = rig.status()
    assert s.positions == (1200, -5, 7, 90)
    assert s.certain is False and s.result is None
    assert s.actuator(1) == steprig.Actuator(1, "X stage", 1200, 120.0, "mm", -25000, 25000, 0, 0.1)
    assert s.actuator(1).in_units(-25000) == pytest.approx(-2500.0)
    assert s.actuator(4).unit == "deg" and s.actuator(4).units == 90.0
    assert s.journal == "/state/Steprig/positions.journal"


PROGRESS = [
    # The server's span, then chunks: start and target from the span.
    ("span", [b"span 2 50 300"], 50, 300, [0.2, 0.6, 0.8]),
    # A server that sends no span: the first chunk is the start.
    ("no span", [], 100, 100, [1.0, 1.0, 1.0]),
]


@pytest.mark.parametrize("name,span,start,target,fractions", PROGRESS, ids=[p[0] for p in PROGRESS])
def test_progress_is_called_with_a_record_of_each_chunk(server, name, span, start, target, fractions):
    def move(req, conn):
        conn.send(b"steprig-control 3.0\n" + b"".join(line + b"\n" for line in span))
        for p in (100, 200, 250):
            time.sleep(0.05)
            conn.send(b"progress 2 %d\n" % p)
        conn.send(answer(0, out=status_json((0, 250, 0, 0), result="done"))[20:])

    server.handler = move
    seen: list[steprig.MoveProgress] = []
    with steprig.connect() as rig:
        s = rig.move(2, 250, progress=seen.append)
    assert [(p.actuator, p.start, p.target, p.position) for p in seen] == [
        (2, start, target, q) for q in (100, 200, 250)]
    assert [p.fraction for p in seen] == pytest.approx(fractions)
    if span:
        # 50 steps in ~0.1 s after 150 done in ~0.15 s: the terminal line's estimate.
        assert seen[0].seconds_left is not None and seen[1].seconds_left < seen[0].seconds_left * 1.5
        assert seen[2].seconds_left is not None
    assert s.positions == (0, 250, 0, 0) and s.result == "done"


def stopping_server(server: FakeServer, confirm: bool = True):
    """A move that runs chunk after chunk until a stop arrives."""
    moving = threading.Event()

    def handle(req, conn):
        if req.command == "stop":
            conn.send(answer(0 if moving.is_set() else 1))
            return
        if req.command != "move":
            return default_handler(req, conn)
        conn.send(b"steprig-control 3.0\n")
        position = 0
        server.stop_seen.clear()
        moving.set()
        while not server.stop_seen.is_set() and position < 5000:
            position += 100
            conn.send(b"progress 1 %d\n" % position)
            time.sleep(0.05)
        moving.clear()
        if confirm:
            conn.send(answer(3, out=status_json((position, 0, 0, 0), result="stopped"),
                             err="steprig-cmd: stopped after the chunk in flight\n")[20:])
        else:
            time.sleep(3)

    server.handler = handle
    return moving


def test_stop_from_another_thread_ends_the_move(server):
    moving = stopping_server(server)
    stops = []
    with steprig.connect() as rig:
        threading.Thread(target=lambda: (moving.wait(5), stops.append(rig.stop()))).start()
        with pytest.raises(steprig.Stopped) as caught:
            rig.move(1, 5000)
        assert stops == [True]
        assert 0 < caught.value.positions[0] < 5000
        assert str(caught.value) == "stopped after the chunk in flight"
        # Nothing moves now: a stop says so, and the Rig goes on.
        assert rig.stop() is False
        rig.status()
    move, stop = server.requests[0], server.requests[1]
    assert (move.command, stop.command) == ("move", "stop")
    assert move.connection != stop.connection


@pytest.mark.parametrize("confirm", [True, False], ids=["confirmed", "unconfirmed"])
@pytest.mark.parametrize("wait", [True, False], ids=["blocking", "motion"])
def test_ctrl_c_during_a_move_stops_it_and_ends_the_script(server, quick, confirm, wait):
    moving = stopping_server(server, confirm)
    main = threading.main_thread().ident

    def interrupt():
        moving.wait(5)
        time.sleep(0.1)
        signal.pthread_kill(main, signal.SIGINT)

    threading.Thread(target=interrupt).start()
    begin = time.monotonic()
    with steprig.connect() as rig:
        with pytest.raises(KeyboardInterrupt) as caught:
            # A scan loop that catches Stopped still ends.
            try:
                rig.move(1, 5000) if wait else rig.move(1, 5000, wait=False).wait()
            except steprig.Stopped:
                pytest.fail("Ctrl+C came out as Stopped")
    assert isinstance(caught.value, steprig.Interrupted)
    assert "stop" in server.commands()
    if confirm:
        assert 0 < caught.value.positions[0] < 5000
    else:
        assert caught.value.positions is None
        assert "did not confirm" in str(caught.value)
        assert time.monotonic() - begin < 3


def test_a_failing_progress_callback_stops_the_move_and_raises_its_error(server):
    stopping_server(server)

    def callback(p):
        if p.position >= 300:
            raise ZeroDivisionError("measurement failed")

    with steprig.connect() as rig:
        with pytest.raises(ZeroDivisionError):
            rig.move(1, 5000, progress=callback)
        assert server.commands() == ["move", "stop"]
        rig.status()
    assert server.commands() == ["move", "stop", "status"]


def test_a_server_killed_mid_move_is_not_reachable(server):
    def die(req, conn):
        conn.send(b"steprig-control 3.0\nprogress 1 100\n")
        time.sleep(0.1)
        server.kill()

    server.handler = die
    with steprig.connect() as rig:
        with pytest.raises(steprig.NotReachable, match="closed the connection before its answer ended"):
            rig.move(1, 1000)
        with pytest.raises(steprig.NotReachable, match="start the Steprig window, or \"steprig-cmd serve\""):
            rig.status()


def silent(req, conn):
    time.sleep(2)


BROKEN = [
    ("garbage", lambda r, c: c.send(b"HTTP/1.1 400 Bad Request\r\n\r\n"),
     "the answer is not a Steprig control answer"),
    ("silence", silent, "The running Steprig does not answer."),
    ("silence after the header", lambda r, c: (c.send(b"steprig-control 3.0\nprogress 1 1\n"), silent(r, c)),
     "The running Steprig does not answer."),
    ("closed", lambda r, c: c.close(), "The running Steprig closed the connection before its answer ended."),
    ("unknown escape", lambda r, c: c.send(b"steprig-control 3.0\nexit 0\nout \\q\nend\n"),
     "the answer is malformed: a malformed escape"),
    ("raw control byte", lambda r, c: c.send(b"steprig-control 3.0\nexit 0\nout a\rb\nend\n"),
     "the answer is malformed: control character in the line"),
    ("bad progress", lambda r, c: c.send(b"steprig-control 3.0\nprogress 1\n"),
     "the answer is malformed: a bad progress line"),
    ("no exit", lambda r, c: c.send(b"steprig-control 3.0\nout\nend\n"), "the answer has no exit code"),
    ("no status", lambda r, c: c.send(answer(0, out="done\n")),
     "The running Steprig's answer is not a status: not JSON: .*"),
    ("too long", lambda r, c: c.send(b"steprig-control 3.0\n" + b"x" * (1 << 20)),
     "the running Steprig's answer is too long"),
    ("another major", lambda r, c: c.send(answer(1, header=b"steprig-control 2.1")),
     "The running Steprig speaks version 2.1, this one 3.0."),
    ("version 1", lambda r, c: c.send(b"steprig-control 1\nexit 1\nout 0\n\nerr 0\n\nend\n"),
     "The running Steprig speaks version 1, this one 3.0."),
]


@pytest.mark.parametrize("name,handler,message", BROKEN, ids=[b[0] for b in BROKEN])
def test_a_broken_or_slow_server_is_told_plainly(server, quick, name, handler, message):
    # steprig-cmd's lines for the same answers, without its prefix, and its exit code 2.
    server.handler = handler
    with steprig.connect() as rig:
        with pytest.raises(steprig.NotReachable, match="^%s$" % message):
            rig.status()
        # The next call starts on a connection of its own.
        server.handler = default_handler
        rig.status()


def test_alive_keeps_a_long_chunk_from_counting_as_silence(server, quick):
    def slow(req, conn):
        conn.send(b"steprig-control 3.0\n")
        for _ in range(6):
            time.sleep(0.25)
            conn.send(b"alive\n")
        conn.send(answer(0, out=status_json((7, 0, 0, 0), result="done"))[20:])

    server.handler = slow
    with steprig.connect() as rig:
        assert rig.move(1, 7).positions == (7, 0, 0, 0)


def test_two_clients_at_once_get_their_own_answers(server):
    def echo(req, conn):
        time.sleep(0.2)
        n, amount = int(req.params["actuator"]), int(req.params["steps"])
        positions = [0, 0, 0, 0]
        positions[n - 1] = amount
        conn.send(answer(0, out=status_json(positions, result="done")))

    server.handler = echo
    results = {}

    def client(key, rig, n, amount):
        results[key] = rig.move(n, amount).positions

    with steprig.connect() as a, steprig.connect() as b:
        threads = [threading.Thread(target=client, args=("a", a, 1, 111)),
                   threading.Thread(target=client, args=("b", b, 2, 222)),
                   # Two threads on one Rig: the second gets a connection of its own.
                   threading.Thread(target=client, args=("a2", a, 3, 333))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(10)
    assert results == {"a": (111, 0, 0, 0), "b": (0, 222, 0, 0), "a2": (0, 0, 333, 0)}
    assert server.connections == 3


def test_a_connection_the_server_closed_while_idle_is_made_again(server):
    def answer_and_close(req, conn):
        conn.send(answer(0, out=status_json()))
        conn.close()

    server.handler = answer_and_close
    with steprig.connect() as rig:
        rig.status()
        time.sleep(0.1)
        rig.status()
    assert server.commands() == ["status", "status"]
    assert server.connections == 2


def test_a_request_the_server_may_have_taken_is_never_sent_again(server):
    server.handler = lambda req, conn: conn.close()
    with steprig.connect() as rig:
        with pytest.raises(steprig.NotReachable, match="before its answer ended"):
            rig.move(1, 100)
    assert server.commands() == ["move"]


# -- finding the server ---------------------------------------------------------


def test_no_server_says_to_start_one(runtime):
    begin = time.monotonic()
    with pytest.raises(steprig.NotReachable) as caught:
        steprig.connect(timeout=0.2)
    assert "start the Steprig window, or \"steprig-cmd serve\"" in str(caught.value)
    assert "steprig-cmd serve --simulator" in str(caught.value)
    assert time.monotonic() - begin >= 0.2
    # A socket left by a crash: nobody listens.
    (runtime / "Lab").mkdir(mode=0o700)
    stale = socket.socket(socket.AF_UNIX)
    stale.bind(str(runtime / "Lab" / "control"))
    stale.close()
    with pytest.raises(steprig.NotReachable, match="No Lab is running"):
        steprig.connect("Lab", timeout=0)


def test_the_rig_is_named_as_steprig_cmd_names_it(server, runtime, monkeypatch):
    monkeypatch.setenv("STEPRIG_RIG", "Lab")
    assert steprig.where() == str(runtime / "Lab" / "control")
    with pytest.raises(steprig.NotReachable, match="No Lab is running"):
        steprig.connect(timeout=0)
    # A name given wins; an empty variable counts as none.
    steprig.connect("Steprig").close()
    monkeypatch.setenv("STEPRIG_RIG", "")
    steprig.connect().close()


def test_connect_waits_for_a_server_just_started(runtime):
    servers = []
    threading.Timer(0.3, lambda: servers.append(FakeServer(runtime))).start()
    try:
        with steprig.connect(timeout=5) as rig:
            rig.status()
    finally:
        for s in servers:
            s.kill()


@pytest.mark.parametrize("mode,why", [(0o755, "open to other users"), (0o710, "open to other users")])
def test_a_socket_folder_others_may_enter_is_not_used(server, mode, why):
    os.chmod(server.folder, mode)
    with pytest.raises(steprig.NotReachable, match=why):
        steprig.connect()
    assert server.connections == 0


def test_a_symbolic_link_for_the_folder_is_not_used(runtime, tmp_path):
    real = tmp_path / "elsewhere"
    real.mkdir()
    server = FakeServer(real)
    try:
        os.symlink(server.folder, runtime / "Steprig")
        with pytest.raises(steprig.NotReachable, match="symbolic link"):
            steprig.connect()
    finally:
        server.kill()


def test_the_endpoint_rule(tmp_path):
    run_user = tmp_path / "run-user"
    (run_user / "1000").mkdir(parents=True, mode=0o700)
    mine = os.stat(run_user / "1000").st_uid
    os.rename(run_user / "1000", run_user / str(mine))
    cases = [
        ({"XDG_RUNTIME_DIR": "/r", "XDG_STATE_HOME": "/s", "HOME": "/h"}, mine, "/r/Lab/control"),
        ({"XDG_RUNTIME_DIR": "rel", "XDG_STATE_HOME": "/s"}, mine, f"{run_user}/{mine}/Lab/control"),
        ({"XDG_STATE_HOME": "/s", "HOME": "/h"}, mine, f"{run_user}/{mine}/Lab/control"),
        # Another user's /run/user folder, or none: the state folder.
        ({"XDG_STATE_HOME": "/s", "HOME": "/h"}, mine + 1, "/s/Lab/control/control"),
        ({"XDG_STATE_HOME": "", "HOME": "/h"}, mine + 1, "/h/.local/state/Lab/control/control"),
    ]
    for env, uid, expected in cases:
        assert _socket_posix.socket_path("Lab", env, uid, str(run_user)) == expected, env


# -- position files -------------------------------------------------------------

# A script's position file is read strictly: a typo never becomes a move to 0.
POSITION_FILES = [
    (b"10\r\n-20\r\n30\r\n40\r\n", [10, -20, 30, 40]),
    (b" \t+7 \n-0\n2147483647\n-2147483648", [7, 0, 2**31 - 1, -(2**31)]),
    (b"5", [5]),
    (b"", []),
    (b"10\n7 mm\n", 'pos.txt:2: "7 mm" is not a whole number of steps'),
    (b"10\n\n30\n", 'pos.txt:2: "" is not a whole number of steps'),
    (b"1.5\n", 'pos.txt:1: "1.5" is not a whole number of steps'),
    (b"+\n", 'pos.txt:1: "+" is not a whole number of steps'),
    (b"1 2\n", 'pos.txt:1: "1 2" is not a whole number of steps'),
    (b"0\n0\n0\n2147483648\n", "pos.txt:4: 2147483648 is beyond every limit"),
    (b"1\n2\n3\n4\n5\n", "pos.txt:5: more than four positions"),
]


@pytest.mark.parametrize("text,expected", POSITION_FILES)
def test_position_files_are_read_strictly(server, tmp_path, text, expected):
    (tmp_path / "pos.txt").write_bytes(text)
    with steprig.connect() as rig:
        if isinstance(expected, str):
            with pytest.raises(steprig.BadRequest) as caught:
                rig.read("pos.txt")
            assert str(caught.value) == expected
            # A run's read line is checked the same way, before anything is sent.
            with pytest.raises(steprig.BadRequest, match="^pos.txt:"):
                rig.run(["read pos.txt"])
            assert server.commands() == []
        else:
            rig.read("pos.txt")
            assert server.requests[0].positions == [expected]


def test_read_sends_as_many_positions_as_the_file_has_lines(server, tmp_path):
    (tmp_path / "two.txt").write_bytes(b"500\r\n-300\r\n")
    (tmp_path / "empty.txt").write_bytes(b"")
    with steprig.connect() as rig:
        rig.read("two.txt")
        rig.read("empty.txt")
        with pytest.raises(steprig.BadRequest, match="^missing.txt: Can't open file$"):
            rig.read("missing.txt")
    assert server.commands() == ["read", "read"]
    assert [r.positions for r in server.requests] == [[[500, -300]], [[]]]
    assert server.requests[1].raw.endswith(b"\nparam file empty.txt\nparam json true\npositions\nend\n")


def test_run_reads_and_saves_the_files_its_lines_name(server, tmp_path):
    (tmp_path / "a b.txt").write_bytes(b"1\n2\n3\n4\n")
    (tmp_path / "c.txt").write_bytes(b"7\n")
    server.handler = lambda req, conn: conn.send(
        answer(3, out=status_json(result="stopped"), err="steprig-cmd: <lines>:5: stopped\n")[:-4]
        + b"file 10\\r\\n\nfile 20\\r\\n\nend\n")
    lines = ["read  a b.txt ", "save first.txt", "# read nothing.txt", "\tread c.txt", "save second.txt",
             "save third.txt"]
    with steprig.connect() as rig:
        with pytest.raises(steprig.Stopped):
            rig.run(lines)
        with pytest.raises(steprig.BadRequest, match="^gone.txt: Can't open file$"):
            rig.run(["read gone.txt"])
    assert server.requests[0].positions == [[1, 2, 3, 4], [7]]
    assert server.commands() == ["run"]
    # The saves that were carried out before the stop are written.
    assert (tmp_path / "first.txt").read_bytes() == b"10\r\n"
    assert (tmp_path / "second.txt").read_bytes() == b"20\r\n"
    assert not (tmp_path / "third.txt").exists()


def test_save_writes_the_answered_file_durably(server, tmp_path):
    content = b"100\r\n-200\r\n0\r\n5\r\n"
    server.handler = lambda req, conn: conn.send(answer(0, out=status_json(), file=content))
    target = tmp_path / "pos.txt"
    target.write_bytes(b"old")
    os.chmod(target, 0o640)
    os.link(target, tmp_path / "hard.txt")
    with steprig.connect() as rig:
        rig.save("pos.txt")
        assert target.read_bytes() == content
        # A hard link stays one file with the other name.
        assert (tmp_path / "hard.txt").read_bytes() == content
        os.unlink(tmp_path / "hard.txt")
        target.write_bytes(b"old")
        rig.save(target)
        assert target.read_bytes() == content
        assert stat.S_IMODE(os.stat(target).st_mode) == 0o640
        rig.save("new.txt")
        assert (tmp_path / "new.txt").read_bytes() == content
        with pytest.raises(steprig.BadRequest, match="^no/such/folder.txt: Can't create file$"):
            rig.save("no/such/folder.txt")
    assert not [p for p in os.listdir(tmp_path) if p.startswith(".")]


def test_a_save_answer_without_its_file_is_an_error(server, tmp_path):
    server.handler = lambda req, conn: conn.send(answer(0, out=status_json()))
    with steprig.connect() as rig:
        with pytest.raises(steprig.NotReachable, match="holds no file"):
            rig.save("pos.txt")
    assert not (tmp_path / "pos.txt").exists()


# -- the wire's values ----------------------------------------------------------


def test_every_byte_value_survives_escaping():
    every = bytes(range(256))
    escaped = _wire.escape(every)
    assert b"\n" not in escaped and b"\r" not in escaped and b"\x00" not in escaped
    assert escaped.startswith(b"\\x00\\x01") and b"\\t\\n\\x0b\\x0c\\r" in escaped
    assert b"\\x7f\x80" in escaped and escaped.count(b"\\\\") == 1
    assert _wire.unescape(escaped) == every
    assert esc(every) == escaped


@pytest.mark.parametrize("value", [b"\\q", b"\\x4G", b"\\X41", b"\\x4", b"ab\\", b"a\tb", b"\x7f"])
def test_a_value_that_is_not_escaped_right_is_malformed(value):
    with pytest.raises(_wire.Malformed):
        _wire.unescape(value)


def test_the_modules_version_is_the_projects():
    project = re.search(r"project\(Steprig VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    pyproject = re.search(r'^version = "([0-9.]+)"', (ROOT / "python/pyproject.toml").read_text(), re.M)
    assert project and pyproject
    assert steprig.__version__ == project.group(1) == pyproject.group(1)


def test_ctrl_c_during_a_run_still_writes_the_saves_carried_out(server, tmp_path):
    def run(req, conn):
        if req.command == "stop":
            return conn.send(answer(0))
        conn.send(b"steprig-control 3.0\nprogress 1 100\n")
        # Ctrl+C once the run has begun.
        signal.pthread_kill(main, signal.SIGINT)
        server.stop_seen.wait(5)
        conn.send(answer(3, out=status_json((100, 0, 0, 0), result="stopped"),
                         err="<lines>:2: stopped after the chunk in flight\n",
                         file=b"100\r\n0\r\n0\r\n0\r\n")[20:])

    main = threading.main_thread().ident
    server.handler = run
    with steprig.connect() as rig:
        with pytest.raises(steprig.Interrupted) as caught:
            rig.run(["save before.txt", "move 1 5000", "save after.txt"])
    assert caught.value.positions == (100, 0, 0, 0)
    assert str(caught.value) == "<lines>:2: stopped after the chunk in flight"
    assert (tmp_path / "before.txt").read_bytes() == b"100\r\n0\r\n0\r\n0\r\n"
    assert not (tmp_path / "after.txt").exists()
