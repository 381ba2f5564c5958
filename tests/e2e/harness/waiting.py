"""Bounded polling: every wait in the suite ends, successfully or with a clear failure."""

import time

DEFAULT_LIMIT = 5.0
# WebKit's first start (network and web processes) is slower than anything after it.
START_LIMIT = 15.0
_POLL_INTERVAL = 0.05


class WaitTimeout(AssertionError):
    pass


def wait_for(what, probe, limit=DEFAULT_LIMIT):
    """Calls probe until it returns something truthy and returns that value."""
    deadline = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"gave up after {limit:g} s waiting for {what}")
        time.sleep(_POLL_INTERVAL)

