"""The build tree the checks run against, the package built from it, and what can be read from
a package without installing it."""

import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

PACKAGE = "pellucora-core"


@dataclass(frozen=True)
class Tree:
    source: Path
    build: Path
    package_folder: Path
    program: Path
    cmake: Path
    cpack: Path
    bundle_marker: Path
    close_window: Path
    version: str
    app_id: str

    @property
    def package_file(self):
        return self.package_folder / f"{PACKAGE}_{self.version}_{architecture()}.deb"

    @property
    def artifacts(self):
        return self.build / "tests" / "package" / "artifacts"


def tree():
    """The paths CTest passes in the environment (tests/package/CMakeLists.txt)."""
    env = os.environ
    path = lambda name: Path(env[f"PELLUCORA_{name}"])  # noqa: E731
    return Tree(path("SOURCE_DIR"), path("BUILD_DIR"), path("PACKAGE_FOLDER"), path("PROGRAM"),
                path("CMAKE"), path("CPACK"), path("BUNDLE_MARKER"), path("CLOSE_WINDOW"),
                env["PELLUCORA_VERSION"], env["PELLUCORA_APP_ID"])


def run(*command, **options):
    """Runs a command to completion; its output is text, returned with the status."""
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          **options)


def checked(*command, **options):
    result = run(*command, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


def architecture():
    return checked("dpkg", "--print-architecture").strip()


class ExtractedPackage:
    """The package's files unpacked into a temporary root (dpkg-deb -x: no maintainer script
    runs, nothing is registered with dpkg) and its control files beside them."""

    def __init__(self, deb):
        self.folder = Path(tempfile.mkdtemp(prefix="pellucora-deb-")).resolve()
        self.root = self.folder / "root"
        self.control = self.folder / "control"
        checked("dpkg-deb", "-x", deb, self.root)
        checked("dpkg-deb", "-e", deb, self.control)
        self.fields = parse_control(checked("dpkg-deb", "-f", deb))

    def files(self):
        """Paths of the regular files and links, relative to the root."""
        return {str(path.relative_to(self.root)) for path in self.root.rglob("*")
                if path.is_file() or path.is_symlink()}

    def elf_files(self):
        return sorted(path for path in self.root.rglob("*")
                      if path.is_file() and not path.is_symlink()
                      and path.read_bytes()[:4] == b"\x7fELF")

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def parse_control(text):
    """Field name → value; continuation lines are joined with newlines."""
    fields = {}
    name = None
    for line in text.splitlines():
        if line[:1] in (" ", "\t") and name:
            fields[name] += "\n" + line[1:]
        elif ":" in line:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def depends_packages(depends):
    """The package names a Depends field asks for (alternatives included)."""
    names = set()
    for relation in depends.split(","):
        for alternative in relation.split("|"):
            names.add(re.split(r"[\s(:]", alternative.strip(), maxsplit=1)[0])
    return names


def resolved_libraries(elf):
    """Name → path of each library the dynamic linker loads for `elf` on this machine (its
    own NEEDED entries and theirs; the linker itself under its file name)."""
    output = checked("ldd", elf)
    found = dict(re.findall(r"^\s*(\S+) => (/\S+) \(0x[0-9a-f]+\)$", output, re.MULTILINE))
    for path in re.findall(r"^\s*(/\S+) \(0x[0-9a-f]+\)$", output, re.MULTILINE):
        found[Path(path).name] = path
    return found


def needed_libraries(elf):
    output = checked("readelf", "-d", "--wide", elf)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)


def section_names(elf):
    output = checked("readelf", "-S", "--wide", elf)
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", output, re.MULTILINE))


def packages_of_files(paths):
    """Path → the installed Debian package that holds it. With merged /usr, dpkg knows a file
    under the folder its package ships it in (/lib or /usr/lib), so each path is asked for
    under both, and through its links, in one query."""
    spellings = {}
    for path in paths:
        for form in {str(path), os.path.realpath(path)}:
            for spelling in (form, form[4:] if form.startswith("/usr/") else "/usr" + form):
                spellings.setdefault(spelling, set()).add(str(path))
    # dpkg-query -S fails when any one spelling is unknown; the known ones are still listed.
    output = run("dpkg-query", "-S", *sorted(spellings)).stdout
    found = {}
    for line in output.splitlines():
        package, _, spelling = line.partition(": ")
        for path in spellings.get(spelling, ()):
            found[path] = package.split(":", 1)[0]
    missing = sorted(set(map(str, paths)) - set(found))
    if missing:
        raise AssertionError(f"no installed package holds {', '.join(missing)}")
    return found
