#!/usr/bin/env python3
"""A long session of the real program, watched for growth and for anything lost.

  soak.py --binary BIN --link-shim JS [--scale S]

The program shows a loopback page (fixtures/api/auth/soak.html) that makes 10,000 bridge
calls (all refused on the hosted origin), 1,000 openings through the link shim (to a recording
handler) and 1,000 navigations of its own; then 1,000 later launches hand a deep link each to
the running copy. --scale multiplies every count (the short variant of `make test` runs 0.05).

Reported: the UI process's resident memory once warmed up (a tenth of the calls made), after
each phase and at the end. Checked: every call refused with the same message, every
opening reached the handler, every navigation and every handoff reached the page, and the only
line on standard error is the update check's. At full scale the resident memory may not grow by
5 % or more from the warmed-up figure.

Run it inside an X display and a private D-Bus session, as the e2e suite does.
"""

import argparse
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
sys.dont_write_bytecode = True

from harness import settings, waiting, x11  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
from harness.program import Program, program_environment  # noqa: E402
from harness.sandbox import Sandbox  # noqa: E402

PAGE = "/api/auth/soak.html"
CALLS, OPENS, NAVS, HANDOFFS = 10_000, 1_000, 1_000, 1_000
REFUSAL = "Command plugin:app|name not allowed by ACL"
UPDATE_LINE = "update check failed: CONNECT tunnel failed, response 403"
GROWTH_LIMIT = 0.05
# The longest any one phase may take at full scale; shorter ones scale down.
PHASE_LIMIT = 600.0
LATER_LAUNCH_LIMIT = 15.0


def resident(pid):
    """VmRSS of the process, in bytes."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


def deep_link(target):
    return "pellucora://auth?u=" + urllib.parse.quote(target, safe="")


class Soak:
    def __init__(self, binary, scale):
        self.binary = binary
        self.calls = max(1, round(CALLS * scale))
        self.opens = max(1, round(OPENS * scale))
        self.navs = max(1, round(NAVS * scale))
        self.handoffs = max(1, round(HANDOFFS * scale))
        self.limit = max(60.0, PHASE_LIMIT * scale)
        self.failures = []
        self.memory = {}

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)

    def report(self, kind):
        return self.server.reports(kind)

    def wait_report(self, kind, predicate=lambda r: True):
        return self.server.wait_for_report(kind, lambda r: r["kind"] == kind and predicate(r),
                                           self.limit)

    def run_in(self, workdir):
        sandbox = Sandbox(workdir)
        sandbox.install_handlers(("mailto",))
        self.sandbox = sandbox
        self.server = FixtureServer(HERE / "fixtures").start()
        # The update check goes to a proxy that refuses the tunnel: one known line.
        proxy = FixtureServer(HERE / "fixtures").start()
        query = f"?calls={self.calls}&opens={self.opens}&navs={self.navs}"
        env = program_environment(sandbox, self.server.url(PAGE + query), proxy=proxy.origin)
        program = Program(self.binary, env).start()
        try:
            x11.wait_for_window()
            self.soak(program, env)
        finally:
            program.stop()
            self.server.stop()
            proxy.stop()
        return program

    def soak(self, program, env):
        warm = max(1, self.calls // 10)
        self.wait_report("progress", lambda r: r["done"] >= warm)
        self.memory["warmed up"] = resident(program.pid)

        calls = self.wait_report("calls")
        self.memory["after the calls"] = resident(program.pid)
        self.check(calls["fulfilled"] == 0 and calls["refusals"] == {REFUSAL: self.calls},
                   f"calls: {calls['fulfilled']} fulfilled, refusals {calls['refusals']}")
        self.wait_report("opens")
        self.memory["after the openings"] = resident(program.pid)
        self.wait_report("navs-done")
        idle = self.wait_report("idle")
        try:
            waiting.wait_for("every opening at the handler",
                             lambda: len(self.sandbox.handled_urls()) >= self.opens, self.limit)
        except waiting.WaitTimeout:
            pass
        handled = self.sandbox.handled_urls()
        expected = [f"mailto:soak-{i}@example.invalid" for i in range(self.opens)]
        self.check(sorted(handled) == sorted(expected),
                   f"openings: {len(handled)} handled, {len(set(handled) & set(expected))} "
                   f"of those asked for; standard error: {program.stderr_lines()[:5]}")
        steps = [r for r in self.server.requests()
                 if r.method == "GET" and r.target.startswith(PAGE + "?navs=")]
        self.check(len(steps) == self.navs, f"navigations: {len(steps)} of {self.navs}")
        self.memory["after the navigations"] = resident(program.pid)

        page = self.server.url(PAGE)
        for index in range(self.handoffs):
            later = subprocess.run([str(self.binary), deep_link(f"{page}#h{index}")], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=LATER_LAUNCH_LIMIT)
            if later.returncode != 0 or later.stderr:
                self.failures.append(f"later launch {index}: status {later.returncode}, "
                                     f"{later.stderr.decode('utf-8', 'replace')!r}")
                break

        def delivered():
            return {r["href"].rpartition("#h")[2] for r in self.report("popstate")
                    if r.get("token") == idle["token"] and "#h" in r["href"]}

        try:
            waiting.wait_for("every handoff at the page",
                             lambda: len(delivered()) >= self.handoffs, self.limit)
        except waiting.WaitTimeout:
            pass
        got = delivered()
        self.check(got == {str(i) for i in range(self.handoffs)},
                   f"handoffs: {len(got)} of {self.handoffs} reached the page")
        # Time for a line that should not come.
        time.sleep(2)
        self.memory["end (after the handoffs)"] = resident(program.pid)
        lines = program.stderr_lines()
        self.check(lines == [UPDATE_LINE], f"standard error: {lines}")
        self.check(program.is_running(), "the program ended")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", type=Path, required=True)
    parser.add_argument("--link-shim", type=Path, required=True)
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    artifacts = Path(tempfile.mkdtemp(prefix="pellucora-soak-artifacts-"))
    settings.configure(settings.Settings(args.binary.resolve(), args.binary.resolve(),
                                         args.link_shim.resolve(), artifacts))
    soak = Soak(args.binary.resolve(), args.scale)
    with tempfile.TemporaryDirectory(prefix="pellucora-soak-") as workdir:
        started = time.monotonic()
        try:
            soak.run_in(Path(workdir))
        except waiting.WaitTimeout as timeout:
            soak.failures.append(str(timeout))
    print(f"soak at scale {args.scale:g}: {soak.calls} calls, {soak.opens} openings, "
          f"{soak.navs} navigations, {soak.handoffs} handoffs in "
          f"{time.monotonic() - started:.0f} s")
    for point, size in soak.memory.items():
        print(f"  RSS {point}: {size / (1 << 20):.1f} MiB")
    end = "end (after the handoffs)"
    if "warmed up" in soak.memory and end in soak.memory:
        growth = soak.memory[end] / soak.memory["warmed up"] - 1
        print(f"  growth after warm-up: {growth * 100:+.1f} %")
        if args.scale >= 1.0 and growth >= GROWTH_LIMIT:
            soak.failures.append(f"resident memory grew by {growth * 100:.1f} %")
    for failure in soak.failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if soak.failures else 0


if __name__ == "__main__":
    sys.exit(main())
