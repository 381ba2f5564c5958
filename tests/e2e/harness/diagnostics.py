"""The program's diagnostic lines about navigations and external openings."""

REJECTED_SHIM_WRAPPED = "rejected shim-wrapped url: "
BLOCKED_SCHEME = "blocked navigation to unsupported scheme: "
OPEN_FAILED = "failed to open external url "
_NAVIGATION_PREFIXES = (REJECTED_SHIM_WRAPPED, BLOCKED_SCHEME, OPEN_FAILED)


def navigation_diagnostics(program):
    """Only these lines: the update check and the engine write lines of their own."""
    return [line for line in program.stderr_lines() if line.startswith(_NAVIGATION_PREFIXES)]
