"""The endpoint on Windows: the named pipe ``\\\\.\\pipe\\<rig>-control-<SID>``.

The pipe's owner must be this user, and the server may only identify the
client, never act as it. Reads poll the pipe in short naps: a synchronous
read would block with no way to notice silence or Ctrl+C."""

from __future__ import annotations

import ctypes
import functools
import sys
import time
from ctypes import wintypes
from typing import Callable

from ._endpoint import Absent, Full, Refused

assert sys.platform == "win32"

# Looked up by name: they exist only in Windows' ctypes.
_WinDLL = getattr(ctypes, "WinDLL")
_last_error: Callable[[], int] = getattr(ctypes, "get_last_error")
_k32 = _WinDLL("kernel32", use_last_error=True)
_adv = _WinDLL("advapi32", use_last_error=True)

_GENERIC_READ_WRITE = 0x80000000 | 0x40000000
_OPEN_EXISTING = 3
_SECURITY_SQOS_IDENTIFICATION = 0x00100000 | 0x00010000
_INVALID_HANDLE = wintypes.HANDLE(-1).value
_ERROR_FILE_NOT_FOUND = 2
_ERROR_BROKEN_PIPE = 109
_ERROR_PIPE_BUSY = 231
_ERROR_PIPE_NOT_CONNECTED = 233
_TOKEN_QUERY = 8
_TOKEN_USER = 1
_SE_KERNEL_OBJECT = 6
_OWNER_SECURITY_INFORMATION = 1

_k32.CreateFileW.restype = wintypes.HANDLE
_k32.CreateFileW.argtypes = [wintypes.LPCWSTR, wintypes.DWORD, wintypes.DWORD, ctypes.c_void_p,
                             wintypes.DWORD, wintypes.DWORD, wintypes.HANDLE]
_k32.GetCurrentProcess.restype = wintypes.HANDLE
_k32.PeekNamedPipe.argtypes = [wintypes.HANDLE, ctypes.c_void_p, wintypes.DWORD, ctypes.c_void_p,
                               ctypes.POINTER(wintypes.DWORD), ctypes.c_void_p]
_k32.ReadFile.argtypes = [wintypes.HANDLE, ctypes.c_void_p, wintypes.DWORD,
                          ctypes.POINTER(wintypes.DWORD), ctypes.c_void_p]
_k32.WriteFile.argtypes = [wintypes.HANDLE, ctypes.c_void_p, wintypes.DWORD,
                           ctypes.POINTER(wintypes.DWORD), ctypes.c_void_p]
_k32.CloseHandle.argtypes = [wintypes.HANDLE]
_k32.LocalFree.argtypes = [ctypes.c_void_p]
_k32.WaitNamedPipeW.argtypes = [wintypes.LPCWSTR, wintypes.DWORD]
_adv.OpenProcessToken.argtypes = [wintypes.HANDLE, wintypes.DWORD, ctypes.POINTER(wintypes.HANDLE)]
_adv.GetTokenInformation.argtypes = [wintypes.HANDLE, ctypes.c_int, ctypes.c_void_p, wintypes.DWORD,
                                     ctypes.POINTER(wintypes.DWORD)]
_adv.ConvertSidToStringSidW.argtypes = [ctypes.c_void_p, ctypes.POINTER(wintypes.LPWSTR)]
_adv.GetSecurityInfo.argtypes = [wintypes.HANDLE, ctypes.c_int, wintypes.DWORD,
                                 ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p, ctypes.c_void_p,
                                 ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]


def _sid_text(sid: int | None) -> str:
    text = wintypes.LPWSTR()
    if not sid or not _adv.ConvertSidToStringSidW(sid, ctypes.byref(text)):
        raise Refused("cannot read a user's SID (error %d)" % _last_error())
    try:
        return text.value or ""
    finally:
        _k32.LocalFree(text)


@functools.cache
def user_sid() -> str:
    """This process's user as text ("S-1-5-21-...")."""
    token = wintypes.HANDLE()
    if not _adv.OpenProcessToken(_k32.GetCurrentProcess(), _TOKEN_QUERY, ctypes.byref(token)):
        raise Refused("cannot read this process's user (error %d)" % _last_error())
    try:
        size = wintypes.DWORD()
        _adv.GetTokenInformation(token, _TOKEN_USER, None, 0, ctypes.byref(size))
        buffer = ctypes.create_string_buffer(max(size.value, 1))
        if not _adv.GetTokenInformation(token, _TOKEN_USER, buffer, size, ctypes.byref(size)):
            raise Refused("cannot read this process's user (error %d)" % _last_error())
        # TOKEN_USER starts with the SID's pointer.
        return _sid_text(ctypes.cast(buffer, ctypes.POINTER(ctypes.c_void_p))[0])
    finally:
        _k32.CloseHandle(token)


def pipe_name(rig: str) -> str:
    return "\\\\.\\pipe\\%s-control-%s" % (rig, user_sid())


def _owner(handle: int) -> str:
    owner = ctypes.c_void_p()
    descriptor = ctypes.c_void_p()
    if _adv.GetSecurityInfo(handle, _SE_KERNEL_OBJECT, _OWNER_SECURITY_INFORMATION,
                            ctypes.byref(owner), None, None, None, ctypes.byref(descriptor)) != 0:
        return ""
    try:
        return _sid_text(owner.value)
    finally:
        _k32.LocalFree(descriptor)


class PipeChannel:
    """A connection to the named pipe, checked to be owned by this user."""

    def __init__(self, name: str, timeout: float) -> None:
        end = time.monotonic() + timeout
        while True:
            handle = _k32.CreateFileW(name, _GENERIC_READ_WRITE, 0, None, _OPEN_EXISTING,
                                      _SECURITY_SQOS_IDENTIFICATION, None)
            if handle != _INVALID_HANDLE:
                break
            error = _last_error()
            if error == _ERROR_FILE_NOT_FOUND:
                raise Absent(name + ": no such pipe")
            if error != _ERROR_PIPE_BUSY:
                raise Refused("cannot reach the running Steprig at %s (error %d)" % (name, error))
            left = end - time.monotonic()
            if left <= 0:
                # The pipe is there: a server that takes no one now is busy,
                # never absent.
                raise Full(name + ": every instance stays busy")
            _k32.WaitNamedPipeW(name, int(left * 1000) + 1)
        if _owner(handle) != user_sid():
            _k32.CloseHandle(handle)
            raise Refused("the pipe %s is served by another user; not used" % name)
        self._handle = handle

    def send(self, data: bytes, timeout: float) -> None:
        view = memoryview(data)
        while view:
            put = wintypes.DWORD()
            chunk = bytes(view[:65536])
            if not _k32.WriteFile(self._handle, chunk, len(chunk), ctypes.byref(put), None):
                raise ConnectionError("cannot send (error %d)" % _last_error())
            view = view[put.value :]

    def receive(self, timeout: float) -> bytes | None:
        end = time.monotonic() + timeout
        while True:
            ready = wintypes.DWORD()
            if not _k32.PeekNamedPipe(self._handle, None, 0, None, ctypes.byref(ready), None):
                error = _last_error()
                if error in (_ERROR_BROKEN_PIPE, _ERROR_PIPE_NOT_CONNECTED):
                    return b""
                raise ConnectionError("the pipe failed (error %d)" % error)
            if ready.value:
                buffer = ctypes.create_string_buffer(min(ready.value, 65536))
                got = wintypes.DWORD()
                if not _k32.ReadFile(self._handle, buffer, len(buffer), ctypes.byref(got), None):
                    error = _last_error()
                    if error == _ERROR_BROKEN_PIPE:
                        return b""
                    raise ConnectionError("the pipe failed (error %d)" % error)
                return buffer.raw[: got.value]
            if time.monotonic() >= end:
                return None
            time.sleep(0.001)

    def close(self) -> None:
        _k32.CloseHandle(self._handle)
