"""The asyncio twin of the module: every call of :class:`AsyncRig` is
awaitable, and a moving call that is cancelled stops its move::

    import asyncio
    import steprig.aio

    async def main():
        async with await steprig.aio.connect() as rig:
            move = asyncio.create_task(rig.move(1, 500))
            print(await rig.status())
            await move

    asyncio.run(main())
"""

from __future__ import annotations

import asyncio
import os
from typing import Iterable

from . import _rig
from ._motion import Motion
from ._progress import ProgressCallback
from ._records import Status


class AsyncRig:
    """A :class:`steprig.Rig` whose calls run in threads, so the event loop
    goes on while a request runs. Progress callbacks run in those threads."""

    def __init__(self, rig: _rig.Rig) -> None:
        self.rig = rig

    async def __aenter__(self) -> AsyncRig:
        return self

    async def __aexit__(self, *exc: object) -> None:
        self.close()

    def close(self) -> None:
        self.rig.close()

    async def status(self) -> Status:
        return await asyncio.to_thread(self.rig.status)

    async def stop(self) -> bool:
        return await asyncio.to_thread(self.rig.stop)

    async def define(self, n: int, value: float, units: bool = False) -> Status:
        return await asyncio.to_thread(self.rig.define, n, value, units)

    async def accept_positions(self) -> Status:
        return await asyncio.to_thread(self.rig.accept_positions)

    async def save(self, path: str | os.PathLike[str]) -> Status:
        return await asyncio.to_thread(self.rig.save, path)

    async def move(
        self,
        n: int,
        amount: float,
        *,
        to: bool = False,
        units: bool = False,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
    ) -> Status:
        return await _awaited(
            self.rig.move(n, amount, to=to, units=units, speed=speed, clamp=clamp, progress=progress, wait=False)
        )

    async def home(self, *, speed: int | None = None, progress: ProgressCallback | None = None) -> Status:
        return await _awaited(self.rig.home(speed=speed, progress=progress, wait=False))

    async def set(
        self,
        p1: int,
        p2: int,
        p3: int,
        p4: int,
        *,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
    ) -> Status:
        return await _awaited(self.rig.set(p1, p2, p3, p4, speed=speed, clamp=clamp, progress=progress, wait=False))

    async def read(
        self,
        path: str | os.PathLike[str],
        *,
        speed: int | None = None,
        clamp: bool = False,
        progress: ProgressCallback | None = None,
    ) -> Status:
        return await _awaited(self.rig.read(path, speed=speed, clamp=clamp, progress=progress, wait=False))

    async def run(
        self,
        lines: Iterable[str | bytes] | str | os.PathLike[str],
        *,
        speed: int | None = None,
        progress: ProgressCallback | None = None,
    ) -> Status:
        return await _awaited(self.rig.run(lines, speed=speed, progress=progress, wait=False))


async def _awaited(motion: Motion) -> Status:
    """The motion's end; when the awaiting task is cancelled, the move is
    stopped and its end awaited before the cancellation goes on, so no move
    outlives the task that asked for it."""
    loop = asyncio.get_running_loop()
    ended: asyncio.Future[None] = loop.create_future()

    def settle() -> None:
        if not ended.done():
            ended.set_result(None)

    def wake(_: Motion) -> None:
        try:
            loop.call_soon_threadsafe(settle)
        except RuntimeError:
            pass  # the loop has closed: nobody awaits the end

    motion.add_callback(wake)
    try:
        await asyncio.shield(ended)
    except asyncio.CancelledError:
        await asyncio.to_thread(_stop_and_wait, motion)
        raise
    return motion.wait(0)


def _stop_and_wait(motion: Motion) -> None:
    try:
        motion.stop()
    except Exception:
        pass  # the move's own end says how it went
    try:
        motion.wait()
    except Exception:
        pass


async def connect(rig: str | None = None, timeout: float = 1.0) -> AsyncRig:
    """An :class:`AsyncRig` for ``rig``, as :func:`steprig.connect`."""
    return AsyncRig(await asyncio.to_thread(_rig.connect, rig, timeout))
