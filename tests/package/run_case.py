#!/usr/bin/env python3
"""Runs one case of the package checks, or lists them for CTest.

  run_case.py --list    one line per case: <module>.<class>.<method> <needs> <makes>
  run_case.py <module>.<class>.<method>

<needs> is what the case needs, comma-separated: "package" (the .deb that the case whose
<makes> is "package" builds) and "display" (an X display and a session bus); "-" for nothing.
Paths come from the environment that CTest sets (tests/package/CMakeLists.txt).
"""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(1, str(HERE.parent / "e2e"))
# Nothing is written into the source tree.
sys.dont_write_bytecode = True

MODULES = ("test_debian_package", "test_desktop_entry")


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


def list_cases():
    for module in MODULES:
        for case in cases(unittest.defaultTestLoader.loadTestsFromName(module)):
            needs = ",".join(getattr(case, "needs", ())) or "-"
            print(case.id(), needs, getattr(case, "makes", "-"))


def main():
    if sys.version_info < (3, 11):
        sys.exit("the package checks need Python 3.11 or newer")
    if sys.argv[1:] == ["--list"]:
        list_cases()
        return 0
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromName(sys.argv[1]))
    if result.testsRun == 0:
        print(f"no case matched {sys.argv[1]}", file=sys.stderr)
        return 1
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
