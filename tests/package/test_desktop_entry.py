"""The desktop entry's Exec line names the program however its install folder is spelled:
each entry is validated with desktop-file-validate and started by GLib (`gio launch`), which
reads the Exec line as the desktop does, against a stand-in program that records its argv."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

import package_tree
from harness import waiting
from harness.case import add_cases
from package_tree import checked, run

URI = "pellucora://auth?u=https%3A%2F%2Fapp.pellucora.com%2Fdesktop%3Fa%3D1%26b%3D2"
SCHEME_TYPE = "x-scheme-handler/pellucora"

# Install folder names, each with characters the Exec quoting rules treat specially.
FOLDER_NAMES = {
    "folder_with_space": "Pellucora Core",
    "folder_with_double_quote": 'the "core"',
    "folder_with_apostrophe": "Pellucora's",
    "folder_with_backslash": "back\\slash",
    "folder_with_dollar_and_backtick": "$HOME`id`",
    "folder_with_shell_operators": "a;b&c|d<e>f(g)*?#~",
    "folder_with_tab": "tab\tstop",
    "folder_with_newline": "line\nbreak",
}


class DesktopEntryCase(unittest.TestCase):
    def setUp(self):
        self.tree = package_tree.tree()
        self.work = Path(tempfile.mkdtemp(prefix="pellucora-entry-")).resolve()
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.env = {"PATH": os.environ["PATH"], "HOME": str(self.work / "home"),
                    "XDG_CONFIG_HOME": str(self.work / "config"),
                    "XDG_DATA_HOME": str(self.work / "data")}

    def write_entry(self, program):
        entry = self.work / "share/applications" / f"{self.tree.app_id}.desktop"
        checked(self.tree.cmake,
                f"-DTEMPLATE={self.tree.source / 'packaging/linux/app.desktop.in'}",
                f"-DOUTPUT={entry}", f"-DAPP_ID={self.tree.app_id}", f"-DPROGRAM={program}",
                "-P", self.tree.source / "packaging/linux/desktop_entry.cmake")
        return entry

    def assert_valid(self, entry):
        validation = run("desktop-file-validate", entry)
        self.assertEqual((validation.returncode, validation.stdout + validation.stderr), (0, ""))

    def exec_line(self, entry):
        return next(line for line in entry.read_text(encoding="utf-8").splitlines()
                    if line.startswith("Exec="))


class ExecQuotingTest(DesktopEntryCase):
    def run_row(self, folder_name):
        program = self.work / folder_name / "pellucora-core"
        program.parent.mkdir()
        received = self.work / "argv"
        program.write_text("#!/bin/sh\n"
                           f"printf '%s\\0' \"$0\" \"$@\" > '{received}.part'\n"
                           f"mv '{received}.part' '{received}'\n")
        program.chmod(0o755)
        entry = self.write_entry(program)
        self.assert_valid(entry)

        checked("gio", "launch", entry, URI, env=self.env)
        waiting.wait_for("the launched program's arguments", received.exists)
        self.assertEqual(received.read_bytes().split(b"\0")[:-1],
                         [os.fsencode(program), URI.encode()])

    def test_plain_path_stays_unquoted(self):
        entry = self.write_entry("/opt/pellucora/bin/pellucora-core")
        self.assert_valid(entry)
        self.assertEqual(self.exec_line(entry), "Exec=/opt/pellucora/bin/pellucora-core %u")

    def test_percent_sign_is_doubled(self):
        # Not launched: GLib looks for the program under the Exec line's first word before it
        # expands %%, so it finds no program under a folder whose name holds a percent sign.
        entry = self.write_entry("/opt/100% pellucora/pellucora-core")
        self.assert_valid(entry)
        self.assertEqual(self.exec_line(entry), 'Exec="/opt/100%% pellucora/pellucora-core" %u')


add_cases(ExecQuotingTest, FOLDER_NAMES, ExecQuotingTest.run_row)


class InstallPrefixWithSpaceTest(DesktopEntryCase):
    def test_installed_entry_is_valid_and_gio_finds_it_as_the_scheme_handler(self):
        prefix = self.work / "Pellucora Core"
        checked(self.tree.cmake, "--install", self.tree.build, "--prefix", prefix)
        entry = prefix / "share/applications" / f"{self.tree.app_id}.desktop"
        self.assert_valid(entry)
        self.assertEqual(self.exec_line(entry), f'Exec="{prefix}/bin/pellucora-core" %u')
        # As the postinst and scripts/install-desktop-integration do: GIO finds handlers of a
        # type through this cache, and keeps an entry only when its Exec line names a program
        # that exists.
        checked("update-desktop-database", prefix / "share/applications")
        handlers = checked("gio", "mime", SCHEME_TYPE,
                           env=self.env | {"XDG_DATA_DIRS": str(prefix / "share"),
                                           "LANG": "C.UTF-8"})
        self.assertEqual(handlers.splitlines()[0],
                         f"Default application for “{SCHEME_TYPE}”: {self.tree.app_id}.desktop")
