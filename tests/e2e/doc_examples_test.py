"""The code examples of README.md and docs/, run against the built programs
and the simulator; and the page scripts/bench writes.

Every fenced block has a mark on the line before it:
    <!-- run: sh -->        run by bash -e in a scratch folder
    <!-- run: python -->    run by /usr/bin/python3 beside a "steprig-cmd serve"
    <!-- not run: WHY -->   shown only (output, a file's content, an install)
Each runnable block gets a folder of its own: the example config.txt of four
actuators, settings whose COM1 is a fresh simulator at speed 100, and state,
config and endpoint folders of its own. steprig-cmd, steprig-sim and the
module are on PATH and PYTHONPATH.

Run by ctest with the build folder as its argument.
"""

import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ROOT / "build").resolve()
MARK = re.compile(r"^<!-- (run: (sh|python)|not run: .+) -->$")
FENCE = re.compile(r"^(\s*)(```+)(.*)$")
CONFIG = """\
1.pos:"X stage";-25;25;"mm";50000;0;20
2.pos:"Y stage";-25;25;"mm";50000;0;20
3.pos:"Z focus";0;500;"um";10000;5000;-10
4.pos:"Rotation";-180;180;"deg";36000;0;5
"""


def pages():
    return [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))


def blocks(page):
    """(line number, mark or None, kind, code) of every fenced block."""
    lines = page.read_text(encoding="utf-8").splitlines()
    found = []
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        indent, fence = opening.group(1), opening.group(2)
        start = i
        i += 1
        body = []
        while i < len(lines) and lines[i].strip() != fence:
            body.append(lines[i][len(indent):])
            i += 1
        i += 1
        before = lines[start - 1].strip() if start > 0 else ""
        mark = MARK.match(before)
        kind = mark.group(2) if mark else None
        found.append((start + 1, mark.group(1) if mark else None, kind, "\n".join(body) + "\n"))
    return found


class Rig:
    """A scratch folder with a simulator on COM1 and settings of its own."""

    def __init__(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="steprig-doc-")
        base = pathlib.Path(self.scratch.name)
        self.work = base / "work"
        self.work.mkdir()
        (self.work / "config.txt").write_text(CONFIG)
        runtime = base / "runtime"
        runtime.mkdir(mode=0o700)
        store = base / "config" / "Local AppWizard-Generated Applications"
        store.mkdir(parents=True)
        link = base / "simulator"
        (store / "Steprig.conf").write_text(
            f"[Device%20setup]\nport=0\nspeed=100\n\n[Ports]\nCOM1={link}\n")
        self.env = dict(
            os.environ, HOME=str(base / "home"), XDG_CONFIG_HOME=str(base / "config"),
            XDG_STATE_HOME=str(base / "state"), XDG_RUNTIME_DIR=str(runtime),
            PATH=f"{BUILD / 'cmd'}:{BUILD / 'sim'}:{os.environ['PATH']}",
            PYTHONPATH=str(ROOT / "python"), PYTHONDONTWRITEBYTECODE="1")
        self.env.pop("STEPRIG_RIG", None)
        self.sim = subprocess.Popen([str(BUILD / "sim/steprig-sim"), "--link", str(link), "--quiet"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.server = None
        deadline = time.monotonic() + 10
        while not link.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        if not link.exists():
            raise RuntimeError("the simulator offered no line")

    def serve(self):
        self.server = subprocess.Popen([str(BUILD / "cmd/steprig-cmd"), "serve"], cwd=self.work,
                                       env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            listed = subprocess.run([str(BUILD / "cmd/steprig-cmd"), "rigs"], env=self.env,
                                    capture_output=True, text=True).stdout
            if re.search(r"^Steprig\tserve\t", listed, re.M):
                return
            if self.server.poll() is not None:
                raise RuntimeError("steprig-cmd serve ended: " + self.server.stderr.read())
            time.sleep(0.1)
        raise RuntimeError("steprig-cmd serve never served")

    def close(self):
        if self.server and self.server.poll() is None:
            subprocess.run([str(BUILD / "cmd/steprig-cmd"), "quit"], env=self.env, timeout=30)
            try:
                self.server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.sim.terminate()
        self.sim.wait()
        self.scratch.cleanup()


class DocExamplesTest(unittest.TestCase):
    def test_every_block_is_marked(self):
        unmarked = [f"{p.relative_to(ROOT)}:{n}" for p in pages() for n, mark, _, _ in blocks(p)
                    if mark is None]
        self.assertEqual(unmarked, [], "blocks without a run or not-run mark")

    def test_the_bench_page_is_a_page_of_marked_figures(self):
        printed = ("== move time against the floor\n"
                   "steps  speed  measured ms  floor ms  ratio\n"
                   "1      100    7.8          5.5       1.420\n"
                   "\n"
                   "== start-up under Xvfb\n"
                   "Steprig 120 ms, baseline 100 ms\n")
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder) / "printed.txt"
            source.write_text(printed)
            page = pathlib.Path(folder) / "performance.md"
            page.write_text(subprocess.run([str(ROOT / "bench/performance_page"), str(source)],
                                           check=True, capture_output=True, text=True).stdout)
            text = page.read_text()
            found = blocks(page)
        self.assertTrue(text.startswith("# Performance\n"), text)
        self.assertIn("## move time against the floor\n", text)
        self.assertIn("## start-up under Xvfb\n", text)
        self.assertEqual([mark for _, mark, _, _ in found],
                         ["not run: figures of one bench run"] * 2)
        self.assertIn("1      100    7.8          5.5       1.420", found[0][3])
        self.assertEqual(found[1][3], "Steprig 120 ms, baseline 100 ms\n")

    def test_the_runnable_examples_run(self):
        runnable = [(p, n, kind, code) for p in pages() for n, _, kind, code in blocks(p) if kind]
        self.assertGreater(len(runnable), 5)
        # Side by side: each has its own simulator, folders and endpoint.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda r: run_example(*r), runnable))
        for (page, number, _, _), failure in zip(runnable, results):
            with self.subTest(example=f"{page.relative_to(ROOT)}:{number}"):
                self.assertIsNone(failure, failure)


def run_example(page, number, kind, code):
    """None when the example exits 0, else what it said."""
    where = f"{page.relative_to(ROOT)}:{number}"
    try:
        rig = Rig()
    except RuntimeError as e:
        return f"{where}: {e}"
    try:
        if kind == "python":
            rig.serve()
            argv = ["/usr/bin/python3", "-c", code]
        else:
            argv = ["bash", "-e", "-c", code]
        done = subprocess.run(argv, cwd=rig.work, env=rig.env, text=True, capture_output=True,
                              timeout=180)
        if done.returncode != 0:
            return f"{where}: exit {done.returncode}\n--- out\n{done.stdout}\n--- err\n{done.stderr}"
        return None
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        return f"{where}: {e}"
    finally:
        rig.close()

if __name__ == "__main__":
    unittest.main()
