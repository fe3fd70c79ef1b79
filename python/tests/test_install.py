"""The module as it is shipped: ``pip install`` works without the network,
with Debian's setuptools, into a virtual environment that sees the system's
packages; and its types check for Linux and for Windows."""

from __future__ import annotations

import shutil
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]


def test_pip_installs_the_module_offline(tmp_path):
    # A copy, so the build leaves nothing in the source tree.
    source = tmp_path / "python"
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("__pycache__", "tests", "build", "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    done = subprocess.run(
        [str(venv / "bin" / "pip"), "install", "--no-index", "--no-build-isolation", "--quiet", str(source)],
        capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    shown = subprocess.run(
        [str(venv / "bin" / "python"), "-c",
         "import steprig, pathlib; p = pathlib.Path(steprig.__file__).parent; "
         "print(p.parent.name, (p / 'py.typed').exists(), steprig.connect.__doc__ is not None)"],
        cwd=tmp_path, capture_output=True, text=True, check=True)
    assert shown.stdout.split() == ["site-packages", "True", "True"]


def test_the_module_is_typed_for_both_platforms():
    for platform in ("linux", "win32"):
        done = subprocess.run(
            [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", "/dev/null",
             "--platform", platform, "-p", "steprig"],
            cwd=SOURCE, capture_output=True, text=True)
        assert done.returncode == 0, platform + ":\n" + done.stdout + done.stderr
