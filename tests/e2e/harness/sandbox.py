"""A throw-away home for one run of the program, with recording URL and file handlers.

The program opens outside URLs with GIO's default handler, which follows
$XDG_CONFIG_HOME/mimeapps.list and the .desktop files in
$XDG_DATA_HOME/applications. Each handler installed here appends the URL (or
file path) it receives, exactly as received, to one log file.
"""

import os
import shlex
from pathlib import Path

EXTERNAL_SCHEMES = ("http", "https", "mailto", "tel", "sms")
_DESKTOP_PREFIX = "pellucora-e2e-record-"


class Sandbox:
    def __init__(self, root):
        self.root = Path(root)
        self.home = self.root / "home"
        self.data_home = self.root / "data"
        self.config_home = self.root / "config"
        self.cache_home = self.root / "cache"
        self.runtime_dir = self.root / "runtime"
        self.handler_log = self.root / "handled-urls.log"
        for folder in (self.home, self.data_home, self.config_home, self.cache_home):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        self._schemes = []
        self._file_types = {}

    @property
    def browser_data_folder(self):
        return self.data_home / "com.pellucora.core"

    def install_handlers(self, schemes=EXTERNAL_SCHEMES):
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        recorder = self.root / "record-url"
        recorder.write_text(
            "#!/bin/sh\n"
            f"printf '%s\\n' \"$1\" >> {shlex.quote(str(self.handler_log))}\n"
        )
        recorder.chmod(0o755)
        for scheme in schemes:
            (applications / f"{_DESKTOP_PREFIX}{scheme}.desktop").write_text(
                "[Desktop Entry]\n"
                "Type=Application\n"
                f"Name=Record {scheme} URLs\n"
                f"Exec={recorder} %u\n"
                f"MimeType=x-scheme-handler/{scheme};\n"
                "NoDisplay=true\n"
            )
        self._schemes = list(schemes)
        self._write_mimeapps()

    def install_file_handler(self, mime_type):
        """A default handler for files of `mime_type` that logs the path it receives and
        keeps a copy of the file as it was at that moment (see received_files)."""
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        self.received_folder.mkdir(exist_ok=True)
        recorder = self.root / "record-file"
        recorder.write_text(
            "#!/bin/sh\n"
            f"cp -- \"$1\" {shlex.quote(str(self.received_folder))}/ &&\n"
            f"printf '%s\\n' \"$1\" >> {shlex.quote(str(self.handler_log))}\n"
        )
        recorder.chmod(0o755)
        name = f"{_DESKTOP_PREFIX}file.desktop"
        (applications / name).write_text(
            "[Desktop Entry]\n"
            "Type=Application\n"
            f"Name=Record {mime_type} files\n"
            f"Exec={recorder} %f\n"
            f"MimeType={mime_type};\n"
            "NoDisplay=true\n"
        )
        self._file_types[mime_type] = name
        self._write_mimeapps()

    @property
    def received_folder(self):
        return self.root / "received-files"

    def received_files(self):
        """Name → bytes of each file a file handler received."""
        if not self.received_folder.exists():
            return {}
        return {path.name: path.read_bytes() for path in self.received_folder.iterdir()}

    def handled_urls(self):
        if not self.handler_log.exists():
            return []
        return self.handler_log.read_text(encoding="utf-8", errors="surrogateescape").splitlines()

    def environment(self):
        return {
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        }

    def _write_mimeapps(self):
        lines = ["[Default Applications]"]
        lines += [f"x-scheme-handler/{s}={_DESKTOP_PREFIX}{s}.desktop" for s in self._schemes]
        lines += [f"{mime_type}={name}" for mime_type, name in self._file_types.items()]
        (self.config_home / "mimeapps.list").write_text("\n".join(lines) + "\n")
