"""The device server's tests: each against its own ``steprig-cmd serve
--simulator`` (steprig.testing), the device in a DeviceTestContext without a
Tango database, on 127.0.0.1 only."""

from __future__ import annotations

import os
import sys
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "tango")]
BUILD = Path(os.environ.get("STEPRIG_BUILD_DIR", ROOT / "build"))
CMD = BUILD / "cmd" / "steprig-cmd"

pytest_plugins = ["steprig.testing"]


@pytest.fixture(autouse=True)
def programs(monkeypatch):
    if not CMD.exists():
        pytest.skip("steprig-cmd is not built in %s" % BUILD)
    monkeypatch.setenv("STEPRIG_CMD", str(CMD))
    monkeypatch.delenv("STEPRIG_RIG", raising=False)


def wait_for(check, what: str, timeout: float = 20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    pytest.fail("waited in vain for " + what)
