"""The start-up update check against release servers that misbehave.

Every case runs the self-update build at the same time as the others, each against its own
fault server (harness/fault_server.py) reached as its https_proxy. Whatever the server does,
the check ends with exactly one diagnostic line, the window keeps running, no temporary folder
is left, and the process's peak memory stays under 2.1 times the largest body the program
accepts plus 40 MiB.
"""

import os
import re
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

from harness import waiting, x11
from harness.fault_server import (FaultServer, announced, drip, endless, reset_midway,
                                  whole)
from harness.release_server import MANIFEST_PATH
from harness.session import Session
from harness.update_tls import UpdateCertificates
from test_self_update import (FAILURE_PREFIX, NEWER_VERSION, QUIET_PERIOD, manifest,
                              self_update_build, signature_of, signed_comment, update_lines)

PACKAGE_PATH = "/packages/pellucora-core_0.5.0_amd64.deb"
PACKAGE_SIZE = 2 << 20
DRIP_SECONDS = 20
MIB = 1 << 20
# Start-up of all the programs at once on a small machine, then the slowest fault.
LINE_LIMIT = 4 * waiting.START_LIMIT + DRIP_SECONDS
RESET_LINE = re.compile(rf"^{FAILURE_PREFIX}(Recv failure: Connection reset by peer|"
                        r"OpenSSL SSL_read: .*)$")


def largest_package():
    """The program's limit for a package body on this machine: an eighth of the physical
    memory, at least 64 MiB and at most 1 GiB."""
    memory = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    return min(max(memory // 8, 64 * MIB), 1024 * MIB)


def peak_memory(pid):
    """VmHWM of the process, in bytes."""
    status = Path(f"/proc/{pid}/status").read_text()
    return int(re.search(r"^VmHWM:\s+(\d+) kB$", status, re.MULTILINE).group(1)) * 1024


def visible_windows_of(pid):
    found = x11._run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name",
                     f"^{re.escape(x11.WINDOW_TITLE)}$", check=False)
    return found.stdout.split()


@dataclass
class Outcome:
    lines: list
    peak: int
    running: bool
    windows: int
    left_behind: list
    paths: list


class UpdateFaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.binary, cls.port, secret_key = self_update_build()
        cls.folder = tempfile.TemporaryDirectory(prefix="pellucora-e2e-faults-")
        cls.sessions = []
        try:
            cls.outcomes = cls._run_all(Path(cls.folder.name), secret_key)
        finally:
            for session in cls.sessions:
                session.close()
            cls.folder.cleanup()

    @classmethod
    def _cases(cls, folder, secret_key):
        package = os.urandom(PACKAGE_SIZE)
        signature = signature_of(package, secret_key, signed_comment(NEWER_VERSION), folder)
        release = manifest(NEWER_VERSION, f"https://127.0.0.1:{cls.port}{PACKAGE_PATH}",
                           signature)
        good_manifest = whole(release, "application/json")
        limit = largest_package()
        too_large = f"{FAILURE_PREFIX}the update package is larger than {limit // MIB} MiB"
        return {
            "reset_mid_manifest": ({MANIFEST_PATH: reset_midway(release)}, RESET_LINE),
            "reset_mid_package": ({MANIFEST_PATH: good_manifest,
                                   PACKAGE_PATH: reset_midway(package)}, RESET_LINE),
            "content_length_beyond_the_body": (
                {MANIFEST_PATH: good_manifest,
                 PACKAGE_PATH: announced(package, len(package) + 1000)},
                f"{FAILURE_PREFIX}transfer closed with 1000 bytes remaining to read"),
            # Only the announced length is the body: half a package does not verify.
            "body_longer_than_announced": (
                {MANIFEST_PATH: good_manifest,
                 PACKAGE_PATH: announced(package + b"\0" * MIB, len(package) // 2)},
                f"{FAILURE_PREFIX}The signature verification failed"),
            "slow_drip_then_close": (
                {MANIFEST_PATH: good_manifest, PACKAGE_PATH: drip(package, DRIP_SECONDS)},
                f"{FAILURE_PREFIX}transfer closed with {len(package) - DRIP_SECONDS} bytes "
                "remaining to read"),
            "endless_manifest": ({MANIFEST_PATH: endless(content_type="application/json")},
                                 f"{FAILURE_PREFIX}the release manifest is larger than 1 MiB"),
            "endless_package": ({MANIFEST_PATH: good_manifest, PACKAGE_PATH: endless()},
                                too_large),
            "announced_two_gibibyte_package": (
                {MANIFEST_PATH: good_manifest, PACKAGE_PATH: endless(length=2 << 30)},
                too_large),
        }

    @classmethod
    def _run_all(cls, folder, secret_key):
        certificates = UpdateCertificates(folder / "tls")
        cls.expected = {}
        runs = {}
        for name, (answers, expected) in cls._cases(folder, secret_key).items():
            session = Session()
            cls.sessions.append(session)
            server = FaultServer(certificates.loopback, answers).start()
            session.on_close(server.stop)
            temp_dir = session.workdir / "tmp"
            temp_dir.mkdir()
            program = session.launch(
                session.server.url("/window.html"), binary=cls.binary,
                extra_env={"SSL_CERT_FILE": str(certificates.trust_store),
                           "TMPDIR": str(temp_dir), "https_proxy": server.proxy})
            cls.expected[name] = expected
            runs[name] = (program, server, temp_dir)

        outcomes = {}
        for name, (program, _, _) in runs.items():
            try:
                waiting.wait_for(f"the update check's line ({name})",
                                 lambda: update_lines(program) or not program.is_running(),
                                 LINE_LIMIT)
            except waiting.WaitTimeout:
                pass  # the case itself reports the missing line
        time.sleep(QUIET_PERIOD)
        for name, (program, server, temp_dir) in runs.items():
            running = program.is_running()
            outcomes[name] = Outcome(
                lines=update_lines(program),
                peak=peak_memory(program.pid) if running else 0,
                running=running,
                windows=len(visible_windows_of(program.pid)) if running else 0,
                left_behind=sorted(path.name for path in temp_dir.iterdir()),
                paths=server.paths())
            print(f"{name}: {outcomes[name].lines} VmHWM {outcomes[name].peak / MIB:.1f} MiB",
                  file=sys.stderr)
        return outcomes

    def check(self, name):
        outcome = self.outcomes[name]
        expected = self.expected[name]
        self.assertEqual(len(outcome.lines), 1, outcome.lines)
        if isinstance(expected, re.Pattern):
            self.assertRegex(outcome.lines[0], expected)
        else:
            self.assertEqual(outcome.lines[0], expected)
        self.assertTrue(outcome.running, "the program ended")
        self.assertEqual(outcome.windows, 1, "the window is gone")
        self.assertEqual(outcome.left_behind, [])
        self.assertLess(outcome.peak, 2.1 * largest_package() + 40 * MIB)
        return outcome

    def test_reset_mid_manifest(self):
        self.assertEqual(self.check("reset_mid_manifest").paths, [MANIFEST_PATH])

    def test_reset_mid_package(self):
        self.assertEqual(self.check("reset_mid_package").paths, [MANIFEST_PATH, PACKAGE_PATH])

    def test_content_length_beyond_the_body_then_close(self):
        self.check("content_length_beyond_the_body")

    def test_body_longer_than_announced(self):
        self.check("body_longer_than_announced")

    def test_slow_drip_then_close(self):
        self.check("slow_drip_then_close")

    def test_endless_manifest(self):
        self.assertEqual(self.check("endless_manifest").paths, [MANIFEST_PATH])

    def test_endless_package(self):
        self.check("endless_package")

    def test_announced_two_gibibyte_package(self):
        self.check("announced_two_gibibyte_package")


if __name__ == "__main__":
    unittest.main()
