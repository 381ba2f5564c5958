"""A release made entirely with pellucora-release and installed by the running program.

This build's update channel trusts a key pair that pellucora-release made while the program
was built. Each case signs a Debian package with the tool, writes latest.json with
`pellucora-release manifest`, checks it with `verify-manifest`, and serves both from the
loopback HTTPS release server.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import waiting, x11
from harness.case import E2ECase
from harness.release_server import MANIFEST_PATH, Answer, ReleaseServer
from harness.update_tls import UpdateCertificates
from test_self_update import (DEBIAN_PACKAGE_TYPE, FAILURE_PREFIX, INSTALLER_NAME, NEWER_VERSION,
                              QUIET_PERIOD, debian_package, update_lines)

TOOL_VARIABLE = "PELLUCORA_RELEASE_TOOL"
BINARY_VARIABLE = "PELLUCORA_RELEASE_TOOL_E2E_BINARY"
PORT_VARIABLE = "PELLUCORA_RELEASE_TOOL_E2E_PORT"
PUBLIC_KEY_VARIABLE = "PELLUCORA_RELEASE_TOOL_E2E_PUBLIC_KEY"
SECRET_KEY_VARIABLE = "PELLUCORA_RELEASE_TOOL_E2E_SECRET_KEY"
# The bundle-marker tool and the folder where the package checks leave the .deb they made.
BUNDLE_MARKER_VARIABLE = "PELLUCORA_BUNDLE_MARKER"
DEBIAN_PACKAGE_FOLDER_VARIABLE = "PELLUCORA_DEBIAN_PACKAGE_FOLDER"

PACKAGE_NAME = f"pellucora-core_{NEWER_VERSION}_amd64.deb"
PACKAGE_PATH = f"/packages/{PACKAGE_NAME}"
UNPACKAGED_PATH = f"/packages/pellucora-core-{NEWER_VERSION}-unpackaged.deb"
MODULES = ("libpellucora-gtk.so", "libpellucora-curl.so", "libpellucora-zip.so",
           "libpellucora-idna.so", "web-extensions/libpellucora-web-extension.so")


class ReleaseToolUpdateTest(E2ECase):
    @classmethod
    def setUpClass(cls):
        names = (TOOL_VARIABLE, BINARY_VARIABLE, PORT_VARIABLE, PUBLIC_KEY_VARIABLE,
                 SECRET_KEY_VARIABLE)
        missing = [name for name in names if not os.environ.get(name)]
        if missing:
            raise unittest.SkipTest(f"the release-tool build is not configured ({', '.join(missing)})")
        cls.tool = Path(os.environ[TOOL_VARIABLE])
        cls.binary = Path(os.environ[BINARY_VARIABLE])
        cls.port = int(os.environ[PORT_VARIABLE])
        cls.public_key = Path(os.environ[PUBLIC_KEY_VARIABLE])
        cls.secret_key = Path(os.environ[SECRET_KEY_VARIABLE])
        cls.folder = tempfile.TemporaryDirectory(prefix="pellucora-e2e-release-tool-")
        folder = Path(cls.folder.name)
        cls.certificates = UpdateCertificates(folder / "tls")
        cls.package = debian_package(folder)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        super().setUp()
        self.temp_dir = self.session.workdir / "tmp"
        self.temp_dir.mkdir()
        self.release_dir = self.session.workdir / "release"
        self.release_dir.mkdir()

    def release_tool(self, *arguments):
        """Runs pellucora-release; returns its standard output."""
        done = subprocess.run([str(self.tool), *map(str, arguments)], capture_output=True,
                              text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def publish(self, secret_key, packages=None):
        """Signs the packages, writes latest.json for them and serves both. `packages` maps
        each platform key to (URL path, bytes); by default one package for both keys: this
        build carries no bundle type, so it looks up linux-x86_64; a .deb install finds
        linux-x86_64-deb first."""
        if packages is None:
            packages = {"linux-x86_64-deb": (PACKAGE_PATH, self.package),
                        "linux-x86_64": (PACKAGE_PATH, self.package)}
        answers = {}
        urls = []
        for key, (path, body) in packages.items():
            package = self.release_dir / Path(path).name
            if path not in answers:
                package.write_bytes(body)
                self.release_tool("sign", "-s", secret_key, package, "--version", NEWER_VERSION)
                answers[path] = Answer(200, body)
            urls += ["--url", f"{key}=https://127.0.0.1:{self.port}{path}={package}"]
        manifest = self.release_dir / "latest.json"
        self.release_tool("manifest", "--version", NEWER_VERSION, "--notes", "Fixes", *urls,
                          "-o", manifest)
        server = ReleaseServer(self.port, self.certificates.loopback, {
            MANIFEST_PATH: Answer(200, manifest.read_bytes(), "application/json"),
            **answers,
        }).start()
        self.addCleanup(server.stop)
        return server, manifest

    def launch(self, binary=None):
        program = self.session.launch(
            self.session.server.url("/window.html"), binary=binary or self.binary,
            extra_env={"SSL_CERT_FILE": str(self.certificates.trust_store),
                       "TMPDIR": str(self.temp_dir)})
        x11.wait_for_window()
        return program

    def test_package_signed_and_announced_by_the_tool_is_installed(self):
        self.session.sandbox.install_file_handler(DEBIAN_PACKAGE_TYPE)
        server, manifest = self.publish(self.secret_key)
        checked = self.release_tool("verify-manifest", "-p", self.public_key, manifest,
                                    "--dir", self.release_dir)
        self.assertEqual(checked.splitlines(), [
            f"linux-x86_64: verified {self.release_dir / PACKAGE_NAME}",
            f"linux-x86_64-deb: verified {self.release_dir / PACKAGE_NAME}",
        ])

        program = self.launch()
        self.assertEqual(program.wait_for_exit(waiting.START_LIMIT), 0)
        received = waiting.wait_for("the installer's copy of the package",
                                    self.session.sandbox.received_files)
        self.assertEqual(received, {INSTALLER_NAME: self.package})
        [handed] = self.session.sandbox.handled_urls()
        self.assertEqual(Path(handed).name, INSTALLER_NAME)
        self.assertEqual(Path(handed).parent.parent, self.temp_dir)
        self.assertEqual(update_lines(program), [])
        self.assertEqual(server.paths(), [MANIFEST_PATH, PACKAGE_PATH])

    def test_release_signed_with_another_tool_key_is_refused(self):
        other_public = self.release_dir / "other.pub"
        other_secret = self.release_dir / "other.sec"
        self.release_tool("keygen", "--no-password", "-p", other_public, "-s", other_secret)
        server, _ = self.publish(other_secret)

        program = self.launch()
        waiting.wait_for("the update check's line", lambda: update_lines(program),
                         waiting.START_LIMIT)
        time.sleep(QUIET_PERIOD)
        self.assertEqual(update_lines(program), [
            FAILURE_PREFIX + "The signature was created with a different key than the one provided"])
        self.assertTrue(program.is_running())
        self.assertEqual(sorted(self.temp_dir.iterdir()), [])
        self.assertEqual(self.session.sandbox.handled_urls(), [])
        self.assertEqual(server.paths(), [MANIFEST_PATH, PACKAGE_PATH])

    def test_copy_installed_from_the_debian_package_is_given_the_deb_release(self):
        marker_tool = os.environ.get(BUNDLE_MARKER_VARIABLE)
        package_folder = os.environ.get(DEBIAN_PACKAGE_FOLDER_VARIABLE)
        if not (marker_tool and package_folder):
            self.skipTest(f"{BUNDLE_MARKER_VARIABLE} or {DEBIAN_PACKAGE_FOLDER_VARIABLE} "
                          "is not set")
        # The updater trusts the version it was signed for, not the one inside the package.
        [debian_package] = Path(package_folder).glob("*.deb")
        made_by_make_package = debian_package.read_bytes()
        self.session.sandbox.install_file_handler(DEBIAN_PACKAGE_TYPE)
        server, _ = self.publish(self.secret_key, {
            "linux-x86_64": (UNPACKAGED_PATH, self.package),
            "linux-x86_64-deb": (PACKAGE_PATH, made_by_make_package),
        })

        program = self.launch(laid_out_as_the_package_installs_it(
            self.binary, Path(marker_tool), self.session.workdir / "usr"))
        self.assertEqual(program.wait_for_exit(waiting.START_LIMIT), 0)
        received = waiting.wait_for("the installer's copy of the package",
                                    self.session.sandbox.received_files)
        self.assertEqual(received, {INSTALLER_NAME: made_by_make_package})
        self.assertEqual(update_lines(program), [])
        self.assertEqual(server.paths(), [MANIFEST_PATH, PACKAGE_PATH])


def laid_out_as_the_package_installs_it(binary, marker_tool, prefix):
    """A copy of the program in prefix/bin with its modules in prefix/lib/pellucora-core,
    marked as the Debian package's staging step marks it."""
    program = prefix / "bin" / "pellucora-core"
    program.parent.mkdir(parents=True)
    shutil.copy2(binary, program)
    modules = prefix / "lib" / "pellucora-core"
    modules.mkdir(parents=True)
    for module in MODULES:
        (modules / module).parent.mkdir(exist_ok=True)
        (modules / module).symlink_to(binary.parent / module)
    subprocess.run([str(marker_tool), str(program), "deb"], check=True, capture_output=True)
    return program


if __name__ == "__main__":
    unittest.main()
