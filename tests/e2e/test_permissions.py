"""Page permissions, end to end.

The hosted page (the real pellucora-core on a loopback fixture page) may run no host
command: the dialog page script's alert and confirm, direct bridge calls and the clicks
that the opener's page script takes over all end in a refusal, and nothing is shown,
opened or written. A local page may run the granted commands in a window labelled "main"
and none in any other window; the product never shows its local page, so those cases run
pellucora-local-page-host, built from the same shell, services and settings.
"""

import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest
import urllib.parse
from pathlib import Path

from harness import settings, waiting
from harness.case import Click, Nothing, SharedWindowCase, add_cases
from harness.fixture_server import FixtureServer
from harness.page import OPENER_SCRIPT, Row, taken_by
from harness.program import Program, program_environment
from harness.sandbox import Sandbox

HOST_VARIABLE = "PELLUCORA_LOCAL_PAGE_HOST"
LOCAL_PAGE = Path(__file__).resolve().parents[2] / "resources" / "index.html"
PERMISSION_FIXTURES = settings.FIXTURES / "permissions"
HOSTED_CALLS_PAGE = "/permissions/hosted-calls.html"
PLAN_PATH = "/permissions/plan"
REPORT_ORIGIN_PLACEHOLDER = "@REPORT_ORIGIN@"
# The update task's own line, written whenever its check fails; not about page calls.
UPDATE_FAILED_PREFIX = "update check failed: "
LOCAL_PATHS = ("/", "/index.html", "/anything/else")
DEEP_LINK = "pellucora://auth?u=https%3A%2F%2Fapp.example%2Fsignin%3Fstate%3D1"


def not_allowed(identifier):
    return f"Command {identifier} not allowed by ACL"


def program_lines_since(program, count):
    """What the program wrote on standard error after its first `count` lines."""
    return [line for line in program.stderr_lines()[count:]
            if not line.startswith(UPDATE_FAILED_PREFIX)]


def shown_windows():
    """Every window the X server shows, and every child of the root window: a native
    dialog, even one without a title, adds to both."""
    def run(*command):
        return subprocess.run(command, capture_output=True, text=True, check=True,
                              timeout=waiting.DEFAULT_LIMIT).stdout

    visible = run("xdotool", "search", "--onlyvisible", "--name", "").split()
    tree = run("xwininfo", "-root", "-children")
    children = [line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x")]
    return {"visible": set(visible), "root children": set(children)}


def new_windows(before):
    now = shown_windows()
    return {kind: sorted(now[kind] - before[kind]) for kind in now if now[kind] - before[kind]}


# ---------------------------------------------------------------------------------------
# The hosted page: pellucora-core on a loopback fixture page.


class HostedPageCallTest(SharedWindowCase):
    """Each case presses one button of the fixture page; the calls share one program run."""

    start_page = HOSTED_CALLS_PAGE

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The first click may make GTK create helper windows of its own.
        cls.session.page.probe()

    def press(self, button):
        """Presses the button and returns the page's report of the call, once everything
        the call could cause has been decided (the barrier of Page.settle goes through the
        host after the call's message): nothing opened, written, shown or moved."""
        row = Row(self.session)
        lines = len(self.session.program.stderr_lines())
        windows = shown_windows()
        report = self.session.page.press(button)
        self.assert_nothing_happened(row)
        self.assertEqual(program_lines_since(self.session.program, lines), [],
                         "the program wrote on standard error")
        self.assertEqual(new_windows(windows), {}, "a window appeared")
        return report

    def assert_refused(self, report, text):
        self.assertEqual((report["isPromise"], report["settled"]), (True, "rejected"))
        self.assertEqual((report["reasonType"], report["reason"]), ("string", text))

    def test_alert_shows_no_dialog_and_returns_undefined_at_once(self):
        # The page reports right after alert returns: an alert that waited for a dialog
        # would hold the report back.
        report = self.press("alert")
        self.assertEqual((report["returnedType"], report["isPromise"]), ("undefined", False))

    def test_confirm_returns_a_promise_rejected_by_the_permission_set(self):
        self.assert_refused(self.press("confirm"), not_allowed("plugin:dialog|message"))

    def test_prompt_is_the_engine_s_own_function(self):
        report = self.press("prompt")
        self.assertIn("[native code]", report["promptSource"])
        # The same check tells the page script's alert apart.
        self.assertNotIn("[native code]", report["alertSource"])

    def test_command_without_plugin_prefix_is_not_found(self):
        self.assert_refused(self.press("invoke-without-prefix"), "Command dialog|message not found")

    def test_opener_command_is_refused(self):
        self.assert_refused(self.press("invoke-opener"), not_allowed("plugin:opener|open_url"))

    def test_deep_link_current_link_is_refused(self):
        self.assert_refused(self.press("invoke-deep-link"),
                            not_allowed("plugin:deep-link|get_current"))


# Rows of the link shim's click table that the opener's page script decides: it prevents
# the default action and asks for "plugin:opener|open_url", which is refused, so nothing
# opens, the page stays and the program writes nothing at all.
FLAGS = {"ctrl": "ctrlKey", "shift": "shiftKey"}
BASE_TARGET = "/base-target.html"


def opener_row(element, modifiers=(), page="/links.html"):
    return Click(element, OPENER_SCRIPT, Nothing(), modifiers, page)


OPENER_CLICKS = {
    "ctrl_click_on_web_link_to_another_origin": opener_row("same-window-other", ("ctrl",)),
    "shift_click_on_web_link_to_another_origin": opener_row("same-window-other", ("shift",)),
    "ctrl_click_on_web_link_to_the_same_origin": opener_row("same-window-same", ("ctrl",)),
    "ctrl_click_on_mailto_link": opener_row("mailto", ("ctrl",)),
    "shift_click_on_mailto_link": opener_row("mailto", ("shift",)),
    "ctrl_click_on_tel_link": opener_row("tel", ("ctrl",)),
    "shift_click_on_tel_link": opener_row("tel", ("shift",)),
    "click_on_blank_link_to_the_same_origin": opener_row("blank-same"),
    "click_under_base_target_blank_on_link_to_another_origin": opener_row(
        "base-other", page=BASE_TARGET),
    "click_under_base_target_blank_on_link_to_the_same_origin": opener_row(
        "base-same", page=BASE_TARGET),
}


def run_opener_click(self, click):
    row = self.fresh_row(click.page)
    lines = len(self.session.program.stderr_lines())
    report = self.session.page.click(click.element, click.modifiers)
    self.assertEqual({flag for flag in FLAGS.values() if report[flag]},
                     {FLAGS[key] for key in click.modifiers}, "modifier keys the page saw")
    self.assertEqual(taken_by(report), OPENER_SCRIPT, "who took the click")
    self.assert_outcome(row, click.outcome)
    self.assertEqual(program_lines_since(self.session.program, lines), [],
                     "the program wrote on standard error")


class OpenerClickTest(SharedWindowCase):
    """Real clicks with xdotool; the rows share one program run."""


add_cases(OpenerClickTest, OPENER_CLICKS, run_opener_click)


# ---------------------------------------------------------------------------------------
# The local page: pellucora-local-page-host.


class PlanServer(FixtureServer):
    """The fixture server, which keeps the local page's reports, and the page's plans at
    PLAN_PATH: the n-th request gets the n-th plan (the last one again after that), and
    waits while the plan is held back."""

    def __init__(self, plans):
        super().__init__(settings.FIXTURES)
        self._plans = list(plans)
        self._handed_out = 0
        self._lock = threading.Lock()
        self._released = threading.Event()
        self._released.set()

    def hold_plans(self):
        self._released.clear()

    def release_plans(self):
        self._released.set()

    def plans_handed_out(self):
        with self._lock:
            return self._handed_out

    def _serve(self, handler):
        if urllib.parse.urlsplit(handler.path).path != PLAN_PATH:
            super()._serve(handler)
            return
        if not self._released.wait(waiting.START_LIMIT):
            self._respond(handler, 503, b"")
            return
        with self._lock:
            plan = self._plans[min(self._handed_out, len(self._plans) - 1)]
            self._handed_out += 1
        # The page is on the local content origin, so this is a cross-origin read.
        self._respond(handler, 200, json.dumps(plan).encode("utf-8"), "application/json",
                      extra_headers=[("Access-Control-Allow-Origin", "*")])


def plan(calls, paths=(), alert=False, frame=None):
    """`frame`: a path of the test's server, embedded by the local page once its own calls are
    made."""
    return {"calls": [[identifier, args] for identifier, args in calls], "paths": list(paths),
            "alert": alert, "frame": frame}


class LocalPageHost:
    """One run of the host (its restarts keep the process) in a throw-away home with its
    own runtime folder, so that it never hands off to another copy."""

    def __init__(self, label, plans, arguments=(), hold_plans=False):
        binary = os.environ.get(HOST_VARIABLE)
        if not binary:
            raise unittest.SkipTest(f"{HOST_VARIABLE} does not name pellucora-local-page-host")
        self.workdir = Path(tempfile.mkdtemp(prefix="pellucora-e2e-permissions-"))
        self._closers = [lambda: shutil.rmtree(self.workdir, ignore_errors=True)]
        try:
            self.sandbox = Sandbox(self.workdir)
            self.sandbox.install_handlers()
            self.server = PlanServer(plans).start()
            self._closers.append(self.server.stop)
            if hold_plans:
                self.server.hold_plans()
                self._closers.append(self.server.release_plans)
            script = self.workdir / "local-calls.js"
            script.write_text((PERMISSION_FIXTURES / "local-calls.js").read_text(encoding="utf-8")
                              .replace(REPORT_ORIGIN_PLACEHOLDER, self.server.origin),
                              encoding="utf-8")
            # The update check goes to the loopback server, which refuses the tunnel.
            env = program_environment(self.sandbox, proxy=self.server.origin)
            env.update(PELLUCORA_HOST_WINDOW_LABEL=label, PELLUCORA_HOST_PAGE_PATH="/",
                       PELLUCORA_HOST_INIT_SCRIPT=str(script))
            self.program = Program(Path(binary), env, arguments)
            self._closers.append(self.program.stop)
            self.program.start()
        except BaseException:
            self.close()
            raise

    def close(self):
        for closer in reversed(self._closers):
            closer()
        self._closers.clear()

    def reports(self, kind, token=None):
        return [r for r in self.server.reports(kind) if token is None or r["token"] == token]

    def wait_for_start(self, count=1):
        """Waits for the count-th document of the local page and returns its token."""
        def starts():
            found = self.reports("started")
            return found if len(found) >= count else None

        return waiting.wait_for(f"start {count} of the local page", starts,
                                waiting.START_LIMIT)[count - 1]["token"]

    def wait_for_done(self, token):
        self.server.wait_for_report(
            "that it has made every call of its plan",
            lambda r: r["kind"] in ("done", "no-plan") and r["token"] == token,
            waiting.START_LIMIT)
        self.assert_no_plan_failure(token)

    def assert_no_plan_failure(self, token):
        failed = self.reports("no-plan", token)
        if failed:
            raise AssertionError(f"the page could not fetch its plan: {failed[0]['error']}")

    def outcome(self, token, identifier):
        found = [r for r in self.reports("call", token) if r["identifier"] == identifier]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} outcomes of {identifier}: {found}")
        return found[0]

    def save_failure_artifacts(self, stem):
        folder = settings.current().artifacts
        folder.mkdir(parents=True, exist_ok=True)
        notes = [f"--- standard error\n{self.program.stderr_text()}",
                 "--- reports\n" + "\n".join(map(str, self.server.reports())),
                 "--- handled URLs\n" + "\n".join(self.sandbox.handled_urls())]
        (folder / f"{stem}.txt").write_text("\n".join(notes) + "\n")
        return folder


class LocalHostCase(unittest.TestCase):
    host = None

    @classmethod
    def start_host(cls, *args, **kwargs):
        cls.host = LocalPageHost(*args, **kwargs)
        cls.addClassCleanup(cls.host.close)
        return cls.host

    def save_failure_artifacts(self, stem):
        return self.host.save_failure_artifacts(stem) if self.host else None

    def assert_fulfilled(self, outcome, value):
        self.assertEqual((outcome["settled"], outcome.get("value")), ("fulfilled", value), outcome)


MAIN_WINDOW_CALLS = (
    ("plugin:app|name", {}),
    ("plugin:app|version", {}),
    ("plugin:updater|check", {}),
    ("plugin:deep-link|get_current", {}),
)


class LocalPageInMainWindowTest(LocalHostCase):
    """The built-in page in a window labelled "main", started without arguments."""

    @classmethod
    def setUpClass(cls):
        host = cls.start_host("main", [plan(MAIN_WINDOW_CALLS, LOCAL_PATHS, alert=True)],
                              hold_plans=True)
        cls.token = host.wait_for_start()
        cls.windows_before_calls = shown_windows()
        host.server.release_plans()
        host.wait_for_done(cls.token)

    def outcome(self, identifier):
        return self.host.outcome(self.token, identifier)

    def test_app_name_is_the_product_name(self):
        self.assert_fulfilled(self.outcome("plugin:app|name"), "Pellucora Core")

    def test_app_version_is_the_program_version(self):
        self.assert_fulfilled(self.outcome("plugin:app|version"), "0.4.0")

    def test_update_check_passes_the_permission_set(self):
        outcome = self.outcome("plugin:updater|check")
        # Its endpoint is out of reach (the proxy refuses the tunnel), so it may fail, but
        # never for the permission set.
        self.assertNotEqual(outcome.get("reason"), not_allowed("plugin:updater|check"), outcome)

    def test_current_deep_link_without_one_on_the_command_line_is_null(self):
        self.assert_fulfilled(self.outcome("plugin:deep-link|get_current"), None)

    def test_alert_shows_a_native_dialog_here(self):
        """The counterpart of the hosted page's alert case: the same window check sees the
        dialog that the granted command shows."""
        alerted = self.host.reports("alerted", self.token)
        self.assertEqual([r["returnedType"] for r in alerted], ["undefined"])
        # The dialog's window exists before the X server maps it.
        def shown_and_mapped():
            appeared = new_windows(self.windows_before_calls)
            return appeared if set(appeared) == {"visible", "root children"} else None

        appeared = waiting.wait_for("the message dialog to be shown", shown_and_mapped)
        self.assertEqual(len(appeared["root children"]), 1, appeared)


def check_served_path(self, path):
    expected = LOCAL_PAGE.read_bytes()
    served = [r for r in self.host.reports("served", self.token) if r["path"] == path]
    self.assertEqual(len(served), 1, served)
    self.assertNotIn("error", served[0])
    self.assertEqual((served[0]["length"], served[0]["sha256"]),
                     (len(expected), hashlib.sha256(expected).hexdigest()),
                     f"{path} did not serve {LOCAL_PAGE} byte for byte")


add_cases(LocalPageInMainWindowTest,
          {"root_serves_the_built_in_page": "/",
           "index_html_serves_the_built_in_page": "/index.html",
           "any_other_path_serves_the_built_in_page": "/anything/else"},
          check_served_path)


class LocalPageWithDeepLinkTest(LocalHostCase):
    """The host started with one pellucora URL as its only argument."""

    @classmethod
    def setUpClass(cls):
        host = cls.start_host("main", [plan([("plugin:deep-link|get_current", {})])],
                              arguments=[DEEP_LINK])
        cls.token = host.wait_for_start()
        host.wait_for_done(cls.token)

    def test_current_deep_link_is_the_command_line_link(self):
        self.assert_fulfilled(self.host.outcome(self.token, "plugin:deep-link|get_current"),
                              [DEEP_LINK])


OTHER_WINDOW_CALLS = (
    ("plugin:app|name", {}),
    ("plugin:app|version", {}),
    ("plugin:updater|check", {}),
    ("plugin:deep-link|get_current", {}),
    # Last: were it granted, the host would start over.
    ("plugin:process|restart", {}),
)


class LocalPageInOtherWindowTest(LocalHostCase):
    """The same page in a window labelled "other": every "plugin:" command is refused."""

    @classmethod
    def setUpClass(cls):
        host = cls.start_host("other", [plan(OTHER_WINDOW_CALLS)])
        cls.token = host.wait_for_start()
        host.wait_for_done(cls.token)

    def test_host_was_not_restarted(self):
        self.assertEqual(len(self.host.reports("started")), 1)
        self.assertTrue(self.host.program.is_running())


def check_refused_in_other_window(self, identifier):
    outcome = self.host.outcome(self.token, identifier)
    self.assertEqual((outcome["settled"], outcome["reasonType"], outcome["reason"]),
                     ("rejected", "string", not_allowed(identifier)))


add_cases(LocalPageInOtherWindowTest,
          {identifier.removeprefix("plugin:").replace("|", "_").replace("-", "_") + "_is_refused":
           identifier for identifier, _ in OTHER_WINDOW_CALLS},
          check_refused_in_other_window)


class LocalPageWithForeignFrameTest(LocalHostCase):
    """The local page in the main window embeds a page of another origin, which calls the
    host itself: the call is judged by the frame that made it, not by the page around it."""

    @classmethod
    def setUpClass(cls):
        host = cls.start_host("main", [plan([("plugin:app|name", {})],
                                            frame="/permissions/frame-calls.html")])
        cls.token = host.wait_for_start()
        host.wait_for_done(cls.token)

    def test_the_local_page_itself_is_granted(self):
        self.assert_fulfilled(self.host.outcome(self.token, "plugin:app|name"), "Pellucora Core")

    def test_the_cross_origin_frame_in_it_gets_no_local_grant(self):
        outcome = self.host.server.wait_for_report("the frame's call",
                                                   lambda r: r["kind"] == "frame-call")
        self.assertEqual((outcome["settled"], outcome.get("reason")),
                         ("rejected", not_allowed("plugin:app|name")))
        self.assertFalse(outcome["scriptMessageHandler"],
                         "a message handler that cannot tell the calling frame is exposed")


class LocalPageRestartTest(LocalHostCase):
    """"plugin:process|restart" from the main window runs the program again in the same
    process; the restarted host shows the page again and gets the second plan."""

    @classmethod
    def setUpClass(cls):
        first = plan([("plugin:app|name", {}), ("plugin:process|restart", {})])
        second = plan([("plugin:app|name", {})])
        host = cls.start_host("main", [first, second])
        cls.first = host.wait_for_start(1)
        cls.second = host.wait_for_start(2)
        host.wait_for_done(cls.second)

    def test_restart_starts_the_page_again_in_the_same_process(self):
        self.assertNotEqual(self.first, self.second)
        self.assertTrue(self.host.program.is_running(), "the host ended instead")
        self.assertEqual(self.host.server.plans_handed_out(), 2)

    def test_restart_call_never_settles_since_the_program_was_replaced(self):
        outcomes = [r["identifier"] for r in self.host.reports("call", self.first)]
        self.assertEqual(outcomes, ["plugin:app|name"])
        self.assertEqual(self.host.reports("done", self.first), [])

    def test_restarted_host_answers_commands(self):
        self.assert_fulfilled(self.host.outcome(self.second, "plugin:app|name"), "Pellucora Core")
