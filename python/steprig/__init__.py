"""Drive Steprig's four actuators from Python.

The module talks to the running Steprig of this user, the window or
``steprig-cmd serve``, over its local endpoint, and keeps one connection
open, so a call costs no process start and no port opening. It never opens
the serial port itself: start the window (and press Connect) or
``steprig-cmd serve`` first.

A scan (``measure`` stands for the script's own measurement)::

    import steprig

    def measure(x):
        print("measured at", x)

    with steprig.connect() as rig:
        for x in range(0, 1001, 250):
            state = rig.move(1, x, to=True)
            print(state.actuator(1).steps, state.actuator(1).units)
            measure(x)
        rig.save("scan-end.txt")
        rig.home()

Every call blocks until its request has ended and returns a :class:`Status`
(four :class:`Actuator` records and ``certain``), or raises the
:class:`Error` subclass for steprig-cmd's exit code:

    ==================  ====  =====================================================
    BadRequest          1     a bad request or file; nothing was sent
    NotReachable        2     no Steprig runs for this user or it does not answer;
                              its subclasses: NotConnected (Steprig runs, the
                              controller is not connected) and ControllerLost (the
                              controller stopped answering during the move)
    Stopped             3     stopped after the chunk in flight; ``positions``
    PositionsInDoubt    4     the position journal is in doubt; ``lines``;
                              ``rig.accept_positions()`` takes them
    Busy                5     the running Steprig is busy (a move, or the window
                              asks a question); status and stop are served
    NotRecorded         6     the move ran, its positions were not recorded
    ==================  ====  =====================================================

A moving call (move, home, set, read, run) with ``wait=False`` returns a
:class:`Motion` at once: ``done``, ``wait()``, ``add_callback()``,
``stop()``. ``progress=`` gets a :class:`MoveProgress` at each chunk's end;
``speed=`` (1 ... 100) replaces the stored speed for the call. The asyncio
twin is :mod:`steprig.aio`, bluesky's face :mod:`steprig.bluesky`, a test's
simulated rig :mod:`steprig.testing`; ``python3 -m steprig status`` prints
the positions.

``rig.stop()`` may be called from any thread while a move runs. Ctrl+C
during a move sends the stop and raises :class:`Interrupted`, a
KeyboardInterrupt, so the script ends as at any Ctrl+C; its ``positions``
tell where the actuators stopped. Each request and its end are logged on
``logging.getLogger("steprig")`` at INFO.

``SILENCE_LIMIT``: seconds without a byte from the running Steprig (it
sends ``alive`` every ~2 s during a long chunk) after which a call raises
NotReachable ("The running Steprig does not answer."). ``STOP_GRACE``:
seconds a call waits for the answer after Ctrl+C has sent the stop.
"""

SILENCE_LIMIT = 10.0
STOP_GRACE = 2.0

__version__ = "1.0.0.1"

from ._errors import (  # noqa: E402  (the constants come first: _rig reads them)
    BadRequest,
    Busy,
    ControllerLost,
    Error,
    Interrupted,
    NotConnected,
    NotReachable,
    NotRecorded,
    PositionsInDoubt,
    Stopped,
)
from ._motion import Motion  # noqa: E402
from ._positions import Limits, NamedPosition  # noqa: E402
from ._progress import MoveProgress  # noqa: E402
from ._records import Actuator, Status  # noqa: E402
from ._rig import Rig, connect, where  # noqa: E402

__all__ = [
    "connect",
    "where",
    "Rig",
    "Status",
    "Actuator",
    "Motion",
    "MoveProgress",
    "NamedPosition",
    "Limits",
    "Error",
    "BadRequest",
    "NotReachable",
    "NotConnected",
    "ControllerLost",
    "Interrupted",
    "Stopped",
    "PositionsInDoubt",
    "Busy",
    "NotRecorded",
    "SILENCE_LIMIT",
    "STOP_GRACE",
]

for _name in __all__:
    _item = globals()[_name]
    if isinstance(_item, type):
        _item.__module__ = __name__
del _name, _item
