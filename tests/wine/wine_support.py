"""What the Wine tests share: running a Wine command to its end, and waiting for a condition."""

import os
import subprocess
import tempfile
import time

WINE = os.environ.get("PELLUCORA_WINE") or "wine"


def wine(*args, check=True):
    """Runs a Wine command to its end. The output goes through files, not pipes: Windows
    processes that a command starts on the side (the installer service, a relaunched program)
    inherit the handles and would hold a pipe open long after the command is done."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run([WINE, *args], stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        done.stdout = out.read().decode("utf-8", "replace")
        done.stderr = err.read().decode("utf-8", "replace")
    if check and done.returncode != 0:
        raise AssertionError(f"wine {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done


def wait_for(what, predicate, timeout=60.0):
    """The first true value of `predicate`, asked every tenth of a second."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"gave up waiting for {what}")
