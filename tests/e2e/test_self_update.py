"""The start-up update check against a loopback HTTPS release server.

These cases run the self-update build: the same program with its update channel on
https://127.0.0.1:<fixed port> and a key pair made for the build tree. Its trust store
is the test CA alone (SSL_CERT_FILE); its temporary folder is the sandbox's own.
"""

import base64
import os
import re
import subprocess
import tempfile
import time
import unittest
import urllib.parse
import zipfile
from pathlib import Path

from harness import waiting, x11
from harness.case import E2ECase
from harness.program import program_environment
from harness.release_server import MANIFEST_PATH, Answer, ReleaseServer
from harness.update_tls import UpdateCertificates

BINARY_VARIABLE = "PELLUCORA_UPDATE_E2E_BINARY"
PORT_VARIABLE = "PELLUCORA_UPDATE_E2E_PORT"
SECRET_KEY_VARIABLE = "PELLUCORA_UPDATE_E2E_SECRET_KEY"

FAILURE_PREFIX = "update check failed: "
DEBIAN_PACKAGE_TYPE = "application/vnd.debian.binary-package"
CURRENT_VERSION = "0.4.0"
NEWER_VERSION = "0.5.0"
PACKAGE_PATH = "/packages/pellucora-core_0.5.0_amd64.deb"
ARCHIVE_PATH = "/packages/pellucora-core_0.5.0_x64.zip"
INSTALLER_NAME = f"Pellucora Core-{NEWER_VERSION}-installer.deb"
# After the manifest is answered, time enough for a line the program should not write.
QUIET_PERIOD = 2.0


def update_lines(program):
    return [line for line in program.stderr_lines() if line.startswith(FAILURE_PREFIX)]


def minisign(*arguments):
    subprocess.run(["minisign", *arguments], check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)


def signature_of(package, secret_key, trusted_comment, folder):
    """Base64 of the minisign signature file of `package`, as a manifest carries it."""
    path = Path(folder) / "package"
    path.write_bytes(package)
    minisign("-S", "-s", str(secret_key), "-m", str(path), "-t", trusted_comment)
    return base64.b64encode(Path(f"{path}.minisig").read_bytes()).decode()


def signed_comment(version):
    return f"timestamp:1765800000\tfile:pellucora-core.deb\tversion:{version}"


def debian_package(folder):
    root = Path(folder) / "package-root"
    (root / "DEBIAN").mkdir(parents=True)
    (root / "DEBIAN" / "control").write_text(
        "Package: pellucora-core\n"
        f"Version: {NEWER_VERSION}\n"
        "Architecture: all\n"
        "Maintainer: Pellucora <e2e@example.invalid>\n"
        "Description: update package made by the e2e suite\n")
    (root / "usr" / "share" / "pellucora-core").mkdir(parents=True)
    (root / "usr" / "share" / "pellucora-core" / "release").write_text(NEWER_VERSION + "\n")
    output = Path(folder) / "pellucora-core.deb"
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", str(root), str(output)],
                   check=True, capture_output=True)
    return output.read_bytes()


def archive_with_climbing_entry(folder):
    path = Path(folder) / "climbing.zip"
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("../escaped.exe", b"MZ not really a program")
        archive.writestr("setup.exe", b"MZ not really a program")
    return path.read_bytes()


def manifest(version, url, signature):
    return (f'{{"version": "{version}", "notes": "Fixes", "pub_date": "2026-12-01T10:00:00Z", '
            f'"platforms": {{"linux-x86_64": {{"url": "{url}", "signature": "{signature}"}}}}}}'
            ).encode()


def self_update_build():
    """The self-update build's program, release port and signing key, from the environment the
    suite sets; skips the cases when it is not configured."""
    missing = [name for name in (BINARY_VARIABLE, PORT_VARIABLE, SECRET_KEY_VARIABLE)
               if not os.environ.get(name)]
    if missing:
        raise unittest.SkipTest(f"the self-update build is not configured ({', '.join(missing)})")
    return (Path(os.environ[BINARY_VARIABLE]), int(os.environ[PORT_VARIABLE]),
            Path(os.environ[SECRET_KEY_VARIABLE]))


class SelfUpdateTest(E2ECase):
    @classmethod
    def setUpClass(cls):
        cls.binary, cls.port, cls.secret_key = self_update_build()
        cls.folder = tempfile.TemporaryDirectory(prefix="pellucora-e2e-update-")
        folder = Path(cls.folder.name)
        cls.certificates = UpdateCertificates(folder / "tls")
        cls.foreign_key = folder / "foreign.key"
        minisign("-G", "-W", "-f", "-p", str(folder / "foreign.pub"), "-s", str(cls.foreign_key))
        cls.package = debian_package(folder)
        cls.archive = archive_with_climbing_entry(folder)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        super().setUp()
        self.temp_dir = self.session.workdir / "tmp"
        self.temp_dir.mkdir()
        self.release_server = None

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def sign(self, package, comment=signed_comment(NEWER_VERSION), key=None):
        with tempfile.TemporaryDirectory() as folder:
            return signature_of(package, key or self.secret_key, comment, folder)

    def serve(self, answers, key_pair=None):
        self.release_server = ReleaseServer(self.port, key_pair or self.certificates.loopback,
                                            answers).start()
        self.addCleanup(self.release_server.stop)

    def serve_release(self, package, signature, path=PACKAGE_PATH, served=None):
        """A manifest for the newer version and its package (`served`, when it differs)."""
        self.serve({
            MANIFEST_PATH: Answer(200, manifest(NEWER_VERSION, self.url(path), signature),
                                  "application/json"),
            path: Answer(200, package if served is None else served),
        })

    def launch(self, **extra_env):
        program = self.session.launch(
            self.session.server.url("/window.html"), binary=self.binary,
            extra_env={"SSL_CERT_FILE": str(self.certificates.trust_store),
                       "TMPDIR": str(self.temp_dir), **extra_env})
        x11.wait_for_window()
        return program

    def left_behind(self):
        return sorted(path.name for path in self.temp_dir.iterdir())

    def assert_runs_on_and_left_nothing(self, program):
        self.assertTrue(program.is_running(), "the program ended")
        self.assertEqual(len(x11.windows_titled()), 1)
        self.assertEqual(self.left_behind(), [])
        self.assertEqual(self.session.sandbox.handled_urls(), [])

    def assert_runs_on_quietly(self, program):
        self.assertEqual(update_lines(program), [])
        self.assert_runs_on_and_left_nothing(program)

    def assert_one_failure_line(self, program, expected):
        """`expected` is the line, or a pattern for a line with a varying part."""
        waiting.wait_for("the update check's line", lambda: update_lines(program),
                         waiting.START_LIMIT)
        time.sleep(QUIET_PERIOD)
        lines = update_lines(program)
        self.assertEqual(len(lines), 1, lines)
        if isinstance(expected, re.Pattern):
            self.assertRegex(lines[0], expected)
        else:
            self.assertEqual(lines[0], expected)
        self.assert_runs_on_and_left_nothing(program)

    def test_no_newer_release_writes_nothing_and_runs_on(self):
        self.serve({MANIFEST_PATH: Answer(200, manifest(CURRENT_VERSION, self.url(PACKAGE_PATH),
                                                        self.sign(self.package)),
                                          "application/json")})
        program = self.launch()
        request = self.release_server.wait_for_request(MANIFEST_PATH)
        self.assertEqual(request.accept, "application/json")
        self.assertEqual(request.user_agent, f"pellucora-updater/{CURRENT_VERSION}")
        time.sleep(QUIET_PERIOD)
        self.assert_runs_on_quietly(program)
        self.assertEqual(self.release_server.paths(), [MANIFEST_PATH])

    def test_no_content_answer_ends_the_check_without_a_line(self):
        self.serve({MANIFEST_PATH: Answer(204)})
        program = self.launch()
        self.release_server.wait_for_request(MANIFEST_PATH)
        time.sleep(QUIET_PERIOD)
        self.assert_runs_on_quietly(program)
        self.assertEqual(self.release_server.paths(), [MANIFEST_PATH])

    def test_newer_signed_debian_package_goes_to_the_default_installer_and_the_program_ends(self):
        self.session.sandbox.install_file_handler(DEBIAN_PACKAGE_TYPE)
        self.serve_release(self.package, self.sign(self.package))
        program = self.launch()
        self.assertEqual(program.wait_for_exit(waiting.START_LIMIT), 0)
        received = waiting.wait_for("the installer's copy of the package",
                                    self.session.sandbox.received_files)
        self.assertEqual(received, {INSTALLER_NAME: self.package})
        [handed] = self.session.sandbox.handled_urls()
        self.assertEqual(Path(handed).name, INSTALLER_NAME)
        self.assertEqual(Path(handed).read_bytes(), self.package, "the installer's file stays")
        self.assertEqual(Path(handed).parent.parent, self.temp_dir)
        self.assertRegex(Path(handed).parent.name,
                         rf"^Pellucora Core-{NEWER_VERSION}-updater-[A-Za-z0-9]{{6}}$")
        self.assertEqual(update_lines(program), [])
        self.assertEqual(self.release_server.paths(), [MANIFEST_PATH, PACKAGE_PATH])
        self.assertEqual(self.release_server.requests()[1].accept, "application/octet-stream")

    def test_installer_that_cannot_start_leaves_a_running_copy_that_still_takes_later_launches(
            self):
        # No default handler for the package: none in the home, and the system's data without
        # its applications.
        system_data = self.session.workdir / "system-data"
        system_data.mkdir()
        for name in ("glib-2.0", "mime", "icons", "themes"):
            if Path("/usr/share", name).exists():
                (system_data / name).symlink_to(Path("/usr/share", name))
        self.serve_release(self.package, self.sign(self.package))
        program = self.launch(XDG_DATA_DIRS=str(system_data))
        self.assert_one_failure_line(program, re.compile(rf"^{FAILURE_PREFIX}\S.*$"))
        self.assertEqual(self.release_server.paths(), [MANIFEST_PATH, PACKAGE_PATH])

        target = self.session.server.url("/signin")
        later = subprocess.run(
            [str(self.binary), "pellucora://auth?u=" + urllib.parse.quote(target, safe="")],
            env=program_environment(self.session.sandbox, self.session.server.url("/window.html")),
            stdin=subprocess.DEVNULL, capture_output=True, timeout=waiting.START_LIMIT)
        self.assertEqual((later.returncode, later.stderr), (0, b""), "the later launch handed over")
        self.session.server.wait_for_request("the deep link's target", lambda r: r.path == "/signin")
        self.assertTrue(program.is_running())
        self.assertEqual(len(x11.windows_titled()), 1)

    def test_tampered_package_is_refused(self):
        tampered = bytearray(self.package)
        tampered[len(tampered) // 2] ^= 0x01
        self.serve_release(self.package, self.sign(self.package), served=bytes(tampered))
        self.assert_one_failure_line(self.launch(),
                                     FAILURE_PREFIX + "The signature verification failed")

    def test_package_signed_with_another_key_is_refused(self):
        self.serve_release(self.package, self.sign(self.package, key=self.foreign_key))
        self.assert_one_failure_line(
            self.launch(), FAILURE_PREFIX +
            "The signature was created with a different key than the one provided")

    def test_package_signed_for_another_version_is_refused(self):
        self.serve_release(self.package, self.sign(self.package, signed_comment("0.6.0")))
        self.assert_one_failure_line(
            self.launch(), FAILURE_PREFIX +
            "The update was signed for version 0.6.0 but the update endpoint announced version "
            "0.5.0. The endpoint response may have been tampered with to force installing a "
            "different release.")

    def test_missing_manifest_is_one_line(self):
        self.serve({})
        self.assert_one_failure_line(
            self.launch(), FAILURE_PREFIX + "Could not fetch a valid release JSON from the remote")
        self.assertEqual(self.release_server.paths(), [MANIFEST_PATH])

    def test_refused_connection_is_one_line(self):
        self.assert_one_failure_line(
            self.launch(),
            re.compile(rf"^{FAILURE_PREFIX}Failed to connect to 127\.0\.0\.1 port {self.port} "
                       r"after \d+ ms: Couldn't connect to server$"))

    def test_certificate_from_an_untrusted_authority_is_refused(self):
        self.serve({}, self.certificates.untrusted)
        self.assert_one_failure_line(
            self.launch(),
            FAILURE_PREFIX + "SSL certificate problem: unable to get local issuer certificate")
        self.assertEqual(self.release_server.requests(), [])

    def test_certificate_for_another_host_name_is_refused(self):
        self.serve({}, self.certificates.other_host)
        self.assert_one_failure_line(
            self.launch(), FAILURE_PREFIX +
            "SSL: no alternative certificate subject name matches target host name '127.0.0.1'")
        self.assertEqual(self.release_server.requests(), [])

    def test_archive_entry_climbing_out_of_the_update_folder_is_refused(self):
        self.serve_release(self.archive, self.sign(self.archive), path=ARCHIVE_PATH)
        self.assert_one_failure_line(
            self.launch(), FAILURE_PREFIX +
            "the archive entry `../escaped.exe` would be extracted outside the update folder")
        self.assertFalse((self.session.workdir / "escaped.exe").exists())


class DefaultBuildUpdateCheckTest(E2ECase):
    def test_unreachable_update_host_is_reported_once_and_not_retried(self):
        # The update host is reached through an HTTPS proxy that refuses the tunnel.
        proxy = self.session.start_server()
        program = self.session.launch(self.session.server.url("/window.html"),
                                      proxy=proxy.origin)
        x11.wait_for_window()
        waiting.wait_for("the update check's line", lambda: update_lines(program),
                         waiting.START_LIMIT)
        time.sleep(2 * QUIET_PERIOD)
        self.assertEqual(update_lines(program),
                         [FAILURE_PREFIX + "CONNECT tunnel failed, response 403"])
        tunnels = [r.target for r in proxy.requests() if r.method == "CONNECT"]
        self.assertEqual(tunnels, ["releases.pellucora.com:443"])
        self.assertTrue(program.is_running())


if __name__ == "__main__":
    unittest.main()
