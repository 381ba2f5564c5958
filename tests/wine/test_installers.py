"""The per-user setup programs (packaging/windows) under Wine, in the prefix of scripts/wine-tests.

Both installers go into %LOCALAPPDATA%\\Pellucora Core and register the pellucora: links under
HKEY_CURRENT_USER. The relaunch cases use the same installers built around launch_recorder.exe,
which notes the arguments it was started with in launches.txt beside itself; run_installer.exe
hands an installer an exact command line the way the updater does (ShellExecuteExW).
"""

import os
import pathlib
import re
import shutil
import subprocess
import unittest
import uuid

from wine_support import WINE, wait_for, wine

EXE = pathlib.Path(os.environ["PELLUCORA_EXE"])
SETUP = os.environ["PELLUCORA_SETUP"]
MSI = os.environ["PELLUCORA_MSI"]
RECORDING_SETUP = os.environ["PELLUCORA_RECORDING_SETUP"]
RECORDING_MSI = os.environ["PELLUCORA_RECORDING_MSI"]
RUN_INSTALLER = os.environ["PELLUCORA_RUN_INSTALLER"]
PRODUCT_NAME = os.environ["PELLUCORA_PRODUCT_NAME"]
APP_ID = os.environ["PELLUCORA_APP_ID"]
VERSION = os.environ["PELLUCORA_VERSION"]

PROGRAM = "pellucora-core.exe"
SCHEME_KEY = r"HKCU\Software\Classes\pellucora"
UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{APP_ID}"
# A value line of `reg query`: four blanks, the name, the type, the data (possibly empty).
VALUE_LINE = re.compile(r"^    (.+?)    (REG_[A-Z_]+)    ?(.*)$")


def run_installer(program, parameters):
    """Starts `program` with the command-line text `parameters`, as written; its exit status."""
    return subprocess.run([WINE, RUN_INSTALLER, program, parameters], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=180).returncode


def windows_path(unix_path):
    return subprocess.run(["winepath", "-w", str(unix_path)], capture_output=True, text=True,
                          check=True).stdout.strip()


def unix_path(windows):
    return pathlib.Path(subprocess.run(["winepath", "-u", windows], capture_output=True, text=True,
                                       check=True).stdout.strip())


def local_appdata():
    """%LOCALAPPDATA% of the prefix's user, as Windows spells it."""
    return wine("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.strip()


def reg_values(key):
    """The values of `key` as {name: (type, data)}, "(Default)" naming the default one; None
    when the key does not exist."""
    done = wine("reg", "query", key, check=False)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.replace("\r\n", "\n").split("\n"):
        if match := VALUE_LINE.match(line):
            values[match[1]] = (match[2], match[3])
    return values


def recorded_launches(folder):
    """The starts launch_recorder.exe noted in `folder`: one list of arguments per start."""
    record = folder / "launches.txt"
    if not record.exists():
        return []
    launches = []
    for line in record.read_text(encoding="utf-8").splitlines():
        count, *arguments = line.split("\t")
        # A start without arguments is the count alone; the count guards the splitting.
        if int(count) != len(arguments):
            raise AssertionError(f"malformed record line {line!r}")
        launches.append(arguments)
    return launches


class InstallerCase(unittest.TestCase):
    """Each case starts from a prefix without the program or its records."""

    def setUp(self):
        self.local = local_appdata()
        self.install_dir = rf"{self.local}\{PRODUCT_NAME}"
        self.program_path = rf"{self.install_dir}\{PROGRAM}"
        self.folder = unix_path(self.install_dir)
        self.data_folder = unix_path(rf"{self.local}\{APP_ID}")
        self.clear()
        self.addCleanup(self.clear)

    def clear(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        for key in (SCHEME_KEY, UNINSTALL_KEY):
            wine("reg", "delete", key, "/f", check=False)

    def expected_scheme_record(self, program_path):
        return {
            SCHEME_KEY: {"(Default)": ("REG_SZ", "URL:pellucora protocol"),
                         "URL Protocol": ("REG_SZ", "")},
            SCHEME_KEY + r"\DefaultIcon": {"(Default)": ("REG_SZ", f"{program_path},0")},
            SCHEME_KEY + r"\shell\open\command": {
                "(Default)": ("REG_SZ", f'"{program_path}" "%1"')},
        }

    def assert_installed(self, expected_files):
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), expected_files)
        self.assertEqual((self.folder / PROGRAM).read_bytes(), EXE.read_bytes())
        expected = self.expected_scheme_record(self.program_path)
        self.assertEqual({key: reg_values(key) for key in expected}, expected)

    def keep_browsing_data(self):
        """Puts a file where the engine keeps the user's data; the uninstallers must leave it."""
        data = self.data_folder / f"installer-test-{uuid.uuid4().hex}"
        self.data_folder.mkdir(parents=True, exist_ok=True)
        data.write_text("{}")
        self.addCleanup(data.unlink, missing_ok=True)
        return data

    def assert_removed_but(self, data):
        self.assertFalse(self.folder.exists())
        self.assertIsNone(reg_values(SCHEME_KEY))
        self.assertEqual(data.read_text(), "{}")


class Nsis(InstallerCase):
    def test_silent_install_places_the_program_and_registers_the_scheme_and_uninstall_entry(self):
        wine(SETUP, "/S")

        self.assert_installed(["pellucora-core.exe", "uninstall.exe"])
        entry = reg_values(UNINSTALL_KEY)
        uninstaller = rf"{self.install_dir}\uninstall.exe"
        for name, data in [("DisplayName", PRODUCT_NAME), ("DisplayVersion", VERSION),
                           ("InstallLocation", self.install_dir),
                           ("DisplayIcon", f"{self.program_path},0"),
                           ("UninstallString", f'"{uninstaller}"'),
                           ("QuietUninstallString", f'"{uninstaller}" /S')]:
            self.assertEqual(entry.get(name), ("REG_SZ", data), name)

    def test_silent_uninstall_removes_everything_but_the_browsing_data(self):
        wine(SETUP, "/S")
        data = self.keep_browsing_data()

        # Started as Windows starts it from the list of installed programs. The uninstaller goes
        # on from a copy in %TEMP% and the started one ends at once, so the test waits.
        _, data_text = reg_values(UNINSTALL_KEY)["QuietUninstallString"]
        program, parameters = re.fullmatch(r'"([^"]+)" (.*)', data_text).groups()
        self.assertEqual(run_installer(program, parameters), 0)
        wait_for("the uninstall entry to go", lambda: reg_values(UNINSTALL_KEY) is None)
        wait_for("the folder to go", lambda: not self.folder.exists())

        self.assert_removed_but(data)

    def test_update_run_relaunches_the_program_with_the_arguments_after_args(self):
        # The parameters as the updater writes them (installer_command.cpp): the mode, /UPDATE /R
        # /ARGS, each launch argument quoted by the C runtime's rules, then the installer's own.
        cases = [
            ("/S", '"pellucora://auth?x=a b"', ["pellucora://auth?x=a b"]),
            ("/P", '"pellucora://auth?x=a b"', ["pellucora://auth?x=a b"]),
            ("/S", r'"--url=a b" "say \"hi\" now" "C:\my dir\\" "" über "/P" plain',
             ["--url=a b", 'say "hi" now', "C:\\my dir\\", "", "über", "/P", "plain"]),
            ("/S", "", []),
        ]
        wine(RECORDING_SETUP, "/S")
        for mode, launch_text, arguments in cases:
            with self.subTest(mode=mode, launch_text=launch_text):
                (self.folder / "launches.txt").unlink(missing_ok=True)
                parameters = f"{mode} /UPDATE /R /ARGS {launch_text}".rstrip()
                self.assertEqual(run_installer(windows_path(RECORDING_SETUP), parameters), 0)
                launches = wait_for("the relaunch", lambda: recorded_launches(self.folder))
                self.assertEqual(launches, [arguments])

    def test_update_run_installs_into_the_recorded_folder(self):
        chosen = rf"{self.local}\Programs\Pellucora elsewhere"
        chosen_folder = unix_path(chosen)
        self.addCleanup(shutil.rmtree, chosen_folder, ignore_errors=True)
        # /D= is NSIS's own: last on the line and unquoted.
        self.assertEqual(run_installer(windows_path(RECORDING_SETUP), f"/S /D={chosen}"), 0)
        self.assertEqual(reg_values(UNINSTALL_KEY)["InstallLocation"], ("REG_SZ", chosen))

        self.assertEqual(
            run_installer(windows_path(RECORDING_SETUP), "/S /UPDATE /R /ARGS pellucora://x"), 0)
        launches = wait_for("the relaunch", lambda: recorded_launches(chosen_folder))
        self.assertEqual(launches, [["pellucora://x"]])
        self.assertFalse(self.folder.exists())
        self.assertEqual(reg_values(SCHEME_KEY + r"\shell\open\command")["(Default)"],
                         ("REG_SZ", f'"{chosen}\\{PROGRAM}" "%1"'))


class Msi(InstallerCase):
    def msiexec(self, *args):
        return wine("msiexec", *args, check=False).returncode

    def install(self, package, *properties):
        self.assertEqual(self.msiexec("/i", package, "/qn", *properties), 0)
        # Whatever a case leaves installed is taken out again before the next one.
        self.addCleanup(self.msiexec, "/x", package, "/qn")

    def test_quiet_install_places_the_program_and_registers_the_scheme(self):
        self.install(MSI)
        self.assert_installed(["pellucora-core.exe"])

    def test_quiet_uninstall_removes_everything_but_the_browsing_data(self):
        self.install(MSI)
        data = self.keep_browsing_data()

        self.assertEqual(self.msiexec("/x", MSI, "/qn"), 0)

        self.assert_removed_but(data)

    def test_autolaunch_starts_the_program_with_launchappargs(self):
        # The command line the updater writes (installer_command.cpp). Wine's msiexec takes the
        # doubled quotes of a quoted launch argument out instead of keeping one: arguments with
        # blanks or quotes can only be checked on Windows.
        # Without AUTOLAUNCHAPP nothing starts: the record below then holds the one later start.
        self.install(RECORDING_MSI)
        self.assertEqual(self.msiexec("/x", RECORDING_MSI, "/qn"), 0)

        package = windows_path(RECORDING_MSI)
        parameters = (f'/i "{package}" /qn /promptrestart AUTOLAUNCHAPP=True '
                      'LAUNCHAPPARGS="pellucora://auth?u=1 --flag über"')
        self.assertEqual(run_installer("msiexec.exe", parameters), 0)
        self.addCleanup(self.msiexec, "/x", RECORDING_MSI, "/qn")

        launches = wait_for("the launch", lambda: recorded_launches(self.folder))
        self.assertEqual(launches, [["pellucora://auth?u=1", "--flag", "über"]])


if __name__ == "__main__":
    unittest.main()
