#!/usr/bin/env python3
"""Runs the cases of one e2e test file (or one class, or one case).

  run_case.py --binary BIN --close-window HELPER --link-shim JS --artifacts DIR NAME

NAME is a module (test_link_clicks), a class or one case
(test_link_clicks.LinkClickTest.test_tel_link_is_opened).

Run it inside an X display and a private D-Bus session, as CTest does:
  xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
    dbus-run-session --config-file=session-bus.conf -- run_case.py ...
"""

import argparse
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
# Nothing is written into the source tree.
sys.dont_write_bytecode = True

from harness import settings  # noqa: E402

# CTest's SKIP_RETURN_CODE for these cases.
SKIPPED_STATUS = 77


def case_name(case):
    """e2e.<file>.<case>, after the CTest entry e2e.<file> that runs it."""
    module, _, method = case.id().rpartition(".")
    return f"e2e.{module.split('.')[0].removeprefix('test_')}.{method.removeprefix('test_')}"


class FailureArtifacts(unittest.TextTestResult):
    """Keeps a screenshot and the program's output of a failed case. Since Python 3.11
    failures are reported before tearDown, so the program is still on screen."""

    def addFailure(self, test, err):
        self._keep(test)
        super().addFailure(test, err)

    def addError(self, test, err):
        self._keep(test)
        super().addError(test, err)

    def _keep(self, test):
        save = getattr(test, "save_failure_artifacts", None)
        if save:
            folder = save(case_name(test))
            self.stream.writeln(f"artifacts of the failure: {folder}/{case_name(test)}.*")


def main():
    if sys.version_info < (3, 11):
        sys.exit("the e2e suite needs Python 3.11 or newer")
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", type=Path)
    parser.add_argument("--close-window", type=Path)
    parser.add_argument("--link-shim", type=Path)
    parser.add_argument("--artifacts", type=Path)
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()

    if not (args.binary and args.close_window and args.link_shim and args.artifacts and args.name):
        parser.error("running a case needs --binary, --close-window, --link-shim, --artifacts "
                     "and a test name")
    settings.configure(settings.Settings(args.binary.resolve(), args.close_window.resolve(),
                                         args.link_shim.resolve(), args.artifacts.resolve()))
    cases = unittest.defaultTestLoader.loadTestsFromName(args.name)
    runner = unittest.TextTestRunner(resultclass=FailureArtifacts, verbosity=2)
    result = runner.run(cases)
    if result.testsRun == 0:
        print(f"no case matched {args.name}", file=sys.stderr)
        return 1
    if result.skipped and len(result.skipped) == result.testsRun:
        return SKIPPED_STATUS
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
