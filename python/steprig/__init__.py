"""Drive Steprig's four actuators from Python.

The module talks to the running Steprig of this user, the window or
``steprig-cmd serve``, over its local endpoint, and keeps one connection
open, so a call costs no process start and no port opening. It never opens
the serial port itself: start the window (and press Connect) or
``steprig-cmd serve`` first.

A scan::

    import steprig

    with steprig.connect() as rig:
        for x in range(0, 5001, 500):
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
    NotReachable        2     no Steprig runs, it does not answer, or it cannot
                              reach the controller
    Stopped             3     stopped after the chunk in flight; ``positions``
    PositionsInDoubt    4     the position journal is in doubt; ``lines``
    Busy                5     the running Steprig is busy (only status and stop
                              are served meanwhile)
    NotRecorded         6     the move ran, its positions were not recorded
    ==================  ====  =====================================================

``rig.stop()`` may be called from another thread while a move runs; Ctrl+C
during a move stops it and raises Stopped.

The messages are what steprig-cmd prints on stderr for the same call.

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
    Error,
    NotReachable,
    NotRecorded,
    PositionsInDoubt,
    Stopped,
)
from ._records import Actuator, Status  # noqa: E402
from ._rig import Rig, connect, where  # noqa: E402

__all__ = [
    "connect",
    "where",
    "Rig",
    "Status",
    "Actuator",
    "Error",
    "BadRequest",
    "NotReachable",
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
