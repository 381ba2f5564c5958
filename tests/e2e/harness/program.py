"""Starts the real pellucora-core binary and collects its standard error and exit status."""

import os
import signal
import subprocess
import threading

from . import waiting

DESK_URL_VARIABLE = "PELLUCORA_DESK_URL"
# Passed through from the display session that xvfb-run / dbus-run-session made.
# The sanitizers' settings pass through, for runs of a sanitizer build.
_INHERITED = ("PATH", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS",
              "LSAN_OPTIONS", "UBSAN_OPTIONS")
_UNSET = object()


def program_environment(sandbox, desk_url=_UNSET, proxy=None):
    """The whole environment of one run: nothing leaks in from the caller's session
    but the display. desk_url may be str, bytes (to pass bytes that are not UTF-8)
    or left out to leave the variable unset. proxy, an http origin, receives the
    engine's requests to hosts other than the loopback address."""
    env = {name: os.environ[name] for name in _INHERITED if name in os.environ}
    env.update(sandbox.environment())
    env["LANG"] = "C.UTF-8"
    # Keeps GTK from starting the accessibility bus for every run.
    env["NO_AT_BRIDGE"] = "1"
    if proxy:
        env.update(http_proxy=proxy, https_proxy=proxy, no_proxy="127.0.0.1,localhost")
    if desk_url is not _UNSET:
        env[DESK_URL_VARIABLE] = desk_url
    return env


class Program:
    def __init__(self, binary, env, arguments=()):
        self._binary = binary
        self._env = env
        self._arguments = list(arguments)
        self._process = None
        self._stderr = bytearray()
        self._lock = threading.Lock()
        self._reader = None

    @property
    def pid(self):
        return self._process.pid

    def start(self):
        # Its own session, so that stop() reaches the engine's helper processes too.
        self._process = subprocess.Popen(
            [str(self._binary), *self._arguments],
            env=self._env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            start_new_session=True,
        )
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()
        return self

    def stderr_text(self):
        with self._lock:
            return self._stderr.decode("utf-8", "replace")

    def stderr_lines(self):
        return self.stderr_text().splitlines()

    def is_running(self):
        return self._process.poll() is None

    def wait_for_exit(self, limit=waiting.DEFAULT_LIMIT):
        try:
            status = self._process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise waiting.WaitTimeout(f"the program did not end within {limit:g} s") from None
        self._reader.join(timeout=limit)
        return status

    def stop(self):
        """Ends the program and whatever it started (engine processes, URL handlers)."""
        if self._process is None:
            return
        group = self._process.pid
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(group, sig)
            except ProcessLookupError:
                break
            try:
                self._process.wait(timeout=waiting.DEFAULT_LIMIT)
            except subprocess.TimeoutExpired:
                continue
            if sig == signal.SIGTERM and not _group_alive(group):
                break
        if self._reader:
            self._reader.join(timeout=waiting.DEFAULT_LIMIT)

    def _read_stderr(self):
        stream = self._process.stderr
        for chunk in iter(lambda: stream.read1(4096), b""):
            with self._lock:
                self._stderr.extend(chunk)
        stream.close()


def _group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False
