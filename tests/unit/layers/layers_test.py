#!/usr/bin/env python3
"""Checks the include graph of src/: each module includes only the modules below it, and no file
above src/platform/ includes an operating-system, GTK, WebKit or Windows header or tests the
operating system with #if. Usage: layers_test.py <source root>. Exit 0 when clean, 1 with one line
per offending include otherwise."""

import re
import sys
from pathlib import Path

# Module -> the modules its files may include (besides itself). "resources" and the generated
# headers are allowed where they are embedded or configured.
ALLOWED = {
    "base": set(),
    "url": {"base"},
    "shell": {"base", "url", "resources"},
    "platform": {"base", "url", "shell", "resources"},
    "navigation": {"base", "url", "shell"},
    "deeplink": {"base", "url", "shell"},
    "updates": {"base", "url", "shell"},
    "settings": {"base", "shell", "resources", "update_channel_values.h"},
    "webview": {"base", "shell"},
    "app": {"base", "url", "shell", "navigation", "deeplink", "updates", "settings", "webview",
            "resources"},
    "main.cpp": {"app"},
}

SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|pwd|grp|poll|pthread|dlfcn|signal|termios|spawn|windows|winhttp|shellapi|"
    r"shlobj|knownfolders|commctrl|objbase|wincrypt|winreg)\.h$|"
    r"^(sys|netinet|arpa|gtk|gdk|gdk-pixbuf|glib|gio|webkit2|webkit|jsc|JavaScriptCore|X11)/|"
    r"^(glib|gio/gio|glib-object|glib-unix)\.h$")
OS_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__APPLE__|"
                     r"__unix__|__MINGW32__|_MSC_VER)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(relative: Path) -> str:
    parts = relative.parts
    return parts[0] if len(parts) > 1 else relative.name


def main() -> int:
    root = Path(sys.argv[1]) / "src"
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".c", ".in"} or not path.is_file():
            continue
        relative = path.relative_to(root)
        module = module_of(relative)
        above_platform = module != "platform"
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"src/{relative}:{number}"
            if above_platform and OS_TEST.search(line):
                problems.append(f"{where}: tests the operating system: {line.strip()}")
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, header = match.group(1) == '"', match.group(2)
            if not quoted:
                if above_platform and SYSTEM_HEADER.search(header):
                    problems.append(f"{where}: includes <{header}> above src/platform/")
                continue
            target = header.split("/")[0] if "/" in header else header
            if target == module or target in ALLOWED.get(module, set()):
                continue
            if module == "platform" and target == "platform":
                continue
            problems.append(f"{where}: {module} includes \"{header}\"")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
