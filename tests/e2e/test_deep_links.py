"""Deep links and the single-instance handoff: a first copy of the real program, and later
launches that hand their command line to it over the per-user socket and end.

How a delivery is seen: each accepted deep link makes the page run
"window.location.href = <target>". When the target is the landing page that is already shown,
plus a fragment, that is a same-document navigation, and the engine fires one popstate for
each, which the page reports (fixtures/deeplink/deeplink.js). Two deliveries of a deep link
to another document cannot be counted at the server: the second assignment replaces the
first before its request leaves, so the server sees one request.
"""

import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from pathlib import Path

from harness import settings, waiting, x11
from harness.fixture_server import FixtureServer
from harness.program import Program, program_environment
from harness.sandbox import Sandbox

FIXTURES = Path(__file__).resolve().parent / "fixtures" / "deeplink"
APP_ID = "com.pellucora.core"
START_PAGE = "/index.html"
LANDING_PAGE = "/api/auth/landing.html"
CALLBACK = "/api/auth/callback"
REJECTED = "rejected deep link: "
HANDOFF_TAG = 1543
# A later launch looks for the endpoint for about 1 s, then waits 10 s at most for the answer.
LATER_LAUNCH_LIMIT = 15.0
SIMULTANEOUS_LAUNCHES = 30
SIMULTANEOUS_LIMIT = 60.0
NOBODY = 65534
# The other user's interpreter must lie outside root's home.
SYSTEM_PYTHON = "/usr/bin/python3"

# Connects to the endpoint, sends one forwarded launch framed as the program frames it,
# and prints what came back: "answer", "eof", "reset", "broken-pipe", "timeout" or
# "connect-failed <errno name>". argv: socket path, limit, working directory, arguments.
SENDER = r"""
import errno, socket, struct, sys
path, limit, cwd, arguments = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
payload = cwd.encode() + b"".join(b"\0" + a.encode() for a in arguments)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(limit)
try:
    s.connect(path)
except OSError as e:
    print("connect-failed", errno.errorcode.get(e.errno, e.errno))
    sys.exit()
try:
    s.sendall(struct.pack("<QI", %d, len(payload)) + payload)
    print("answer" if s.recv(1) else "eof")
except ConnectionResetError:
    print("reset")
except BrokenPipeError:
    print("broken-pipe")
except socket.timeout:
    print("timeout")
""" % HANDOFF_TAG


def deep_link(target):
    return "pellucora://auth?u=" + urllib.parse.quote(target, safe="")


def _x(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True,
                          timeout=waiting.DEFAULT_LIMIT).stdout


def root_window():
    return int(re.search(r"Window id: (0x[0-9a-fA-F]+)", _x("xwininfo", "-root")).group(1), 16)


def focused_window():
    return int(_x("xdotool", "getwindowfocus").split()[0])


def is_viewable(window):
    return "Map State: IsViewable" in _x("xwininfo", "-id", str(window))


def hide_and_unfocus(window):
    """Unmaps the window and gives the input focus to the root window. There is no window
    manager under Xvfb, so GTK's present() maps the window and calls XSetInputFocus itself."""
    _x("xdotool", "windowunmap", "--sync", str(window))
    _x("xdotool", "windowfocus", str(root_window()))
    if is_viewable(window) or focused_window() != root_window():
        raise AssertionError("could not hide the window and take its focus away")


class DeepLinkTest(unittest.TestCase):
    def setUp(self):
        self.binary = settings.current().binary
        self.workdir = Path(tempfile.mkdtemp(prefix="pellucora-deeplink-"))
        self.addCleanup(shutil.rmtree, self.workdir, True)
        self.sandbox = Sandbox(self.workdir)
        self.server = self._start_server()
        # Stands for another port on the allowed host: a move there would show here.
        self.other = self._start_server()
        self.env = program_environment(self.sandbox, self.server.url(START_PAGE))
        self.copies = []
        self.settled = 0

    def _start_server(self):
        server = FixtureServer(FIXTURES).start()
        self.addCleanup(server.stop)
        return server

    # Launches.

    def start_copy(self, *arguments):
        copy = Program(self.binary, self.env, arguments).start()
        self.copies.append(copy)
        self.addCleanup(copy.stop)
        return copy

    def start_first_copy(self, *arguments):
        """Starts the program with no copy running and waits for its window and for the
        request of its start page (a deep link among the arguments may move the page on
        before it has loaded)."""
        copy = self.start_copy(*arguments)
        self.window = x11.wait_for_window()
        self.wait_for_start_page_requests(1)
        if not arguments:
            self.wait_loaded(START_PAGE)
        return copy

    def wait_for_start_page_requests(self, number):
        waiting.wait_for(f"request {number} of the start page",
                         lambda: self.page_requests().count(START_PAGE) >= number,
                         waiting.START_LIMIT)

    def start_on_landing(self, *more_arguments):
        """A first copy whose own deep link moves it to the landing page."""
        copy = self.start_first_copy(deep_link(self.server.url(LANDING_PAGE)), *more_arguments)
        self.wait_loaded(LANDING_PAGE)
        return copy

    def later_launch(self, *arguments, extra_env=None):
        done = subprocess.run([str(self.binary), *arguments], env={**self.env, **(extra_env or {})},
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=LATER_LAUNCH_LIMIT)
        self.assertEqual((done.returncode, done.stderr.decode("utf-8", "replace")), (0, ""),
                         f"later launch with {list(arguments)}")

    # What the first copy did.

    def wait_loaded(self, path):
        """Waits for a document at path (path and query) to report that it has loaded."""
        url = self.server.url(path)
        return self.server.wait_for_report(f"a document at {path} has loaded",
                                           lambda r: r["kind"] == "loaded" and r["href"] == url,
                                           waiting.START_LIMIT)

    def documents(self):
        """The documents that have loaded, other than the start page, which a deep link of
        the first launch may leave before it has loaded."""
        start = self.server.url(START_PAGE)
        return [r["href"] for r in self.server.reports("loaded") if r["href"] != start]

    def page_requests(self, server=None):
        """Every GET the engine made: documents and their scripts, not the page's reports."""
        return [r.target for r in (server or self.server).requests() if r.method == "GET"]

    def deliveries(self, fragment):
        return [r for r in self.server.reports("popstate") if r["href"].endswith("#" + fragment)]

    def rejected_lines(self, copy):
        return [line for line in copy.stderr_lines() if line.startswith(REJECTED)]

    def settle(self, page=LANDING_PAGE):
        """Delivers one more deep link (an option beside it: delivered once) to the landing
        page at `page` and waits until the page has reported everything up to it. Shows and
        focuses the window."""
        self.settled += 1
        fragment = f"settled-{self.settled}"
        self.later_launch("--settle", deep_link(f"{self.server.url(page)}#{fragment}"))
        last = waiting.wait_for(f"the delivery #{fragment}",
                                lambda: (self.deliveries(fragment) or [None])[0])
        token = last["token"]

        def complete():
            seen = {r["seq"] for r in self.server.reports() if r.get("token") == token}
            return seen >= set(range(1, last["seq"] + 1))

        waiting.wait_for("the page's earlier reports", complete)

    def assert_shown_and_focused(self):
        waiting.wait_for("the window to be mapped and focused",
                         lambda: is_viewable(self.window) and focused_window() == self.window)

    def assert_hidden_and_unfocused(self):
        self.assertFalse(is_viewable(self.window), "the window was shown")
        self.assertEqual(focused_window(), root_window(), "the window took the focus")

    # Cases.

    def test_first_launch_link_moves_the_start_page_to_the_callback(self):
        callback = f"{CALLBACK}?code=first-launch&state=a%2Fb"
        copy = self.start_first_copy(deep_link(self.server.url(callback)))
        self.server.wait_for_request(callback, lambda r: r.target == callback,
                                     waiting.START_LIMIT)
        requests = self.page_requests()
        self.assertLess(requests.index(START_PAGE), requests.index(callback), requests)
        self.assertEqual(self.rejected_lines(copy), [])
        self.assertTrue(copy.is_running())

    def test_later_launch_with_one_link_shows_focuses_and_delivers_it_twice(self):
        copy = self.start_first_copy()
        hide_and_unfocus(self.window)
        landing = f"{LANDING_PAGE}?code=second"
        self.later_launch(deep_link(self.server.url(landing)))
        self.wait_loaded(landing)
        self.assertIn(landing, self.page_requests())
        self.assert_shown_and_focused()
        documents = self.documents()

        hide_and_unfocus(self.window)
        self.later_launch(deep_link(f"{self.server.url(landing)}#again"))
        self.assert_shown_and_focused()
        self.settle(landing)
        self.assertEqual(len(self.deliveries("again")), 2)
        self.assertEqual(self.documents(), documents, "a fragment delivery loaded a document")
        self.assertEqual(self.rejected_lines(copy), [])

    def test_later_launch_loads_no_display_engine_network_or_unicode_library(self):
        self.start_on_landing()
        # The dynamic loader lists every file it maps, at start-up and by dlopen alike.
        trace = self.workdir / "loader-trace"
        self.later_launch(deep_link(f"{self.server.url(LANDING_PAGE)}#traced"),
                          extra_env={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": str(trace)})
        self.settle()
        self.assertTrue(self.deliveries("traced"))
        [trace_file] = trace.parent.glob(trace.name + ".*")
        loaded = {Path(path).name for path in re.findall(r"file=(\S+)", trace_file.read_text())}
        self.assertIn("libc.so.6", loaded)
        gui_or_network = sorted(name for name in loaded if re.match(
            r"lib(gtk|gdk|glib|gobject|gio|pcre|webkit|javascriptcore|soup|curl|zip|crypto|ssl|icu|pellucora)", name))
        self.assertEqual(gui_or_network, [])

    def test_later_launch_without_arguments_changes_nothing(self):
        copy = self.start_on_landing()
        hide_and_unfocus(self.window)
        requests, reports = self.page_requests(), self.server.reports()
        self.later_launch()
        # A refused link touches neither window nor page; its lines show that the copy has
        # gone round its main loop since.
        barrier = "pellucora://barrier"
        self.later_launch(barrier)
        waiting.wait_for("the barrier's lines",
                         lambda: self.rejected_lines(copy) == [REJECTED + barrier] * 2)
        self.assert_hidden_and_unfocused()
        self.assertEqual(self.page_requests(), requests)
        self.assertEqual(self.server.reports(), reports)

    def test_later_launch_with_an_option_beside_the_link_delivers_it_once(self):
        copy = self.start_on_landing()
        hide_and_unfocus(self.window)
        self.later_launch("--verbose", deep_link(f"{self.server.url(LANDING_PAGE)}#once"))
        self.assert_shown_and_focused()
        self.settle()
        self.assertEqual(len(self.deliveries("once")), 1)
        self.assertEqual(self.rejected_lines(copy), [])

    def test_refused_links_write_their_line_and_move_nothing(self):
        origin = self.server.origin
        landing = self.server.url(LANDING_PAGE)
        encoded_landing = urllib.parse.quote(landing, safe="")
        # Each is written as the parser serialises it, so it is also its line's text.
        refused = [
            f"pellucora://AUTH?u={encoded_landing}",
            f"pellucora://open?u={encoded_landing}",
            deep_link(origin.replace("http:", "https:", 1) + LANDING_PAGE),
            deep_link(self.other.url(LANDING_PAGE)),
            deep_link(f"{origin}/login"),
            deep_link(f"{origin}/Signin"),
            deep_link(f"{origin}/api/auth"),
            # Not encoded: u is cut at "&" and names /x; uncut it would reach the landing page.
            f"pellucora://auth?u={origin}/x&/../api/auth/landing.html",
        ]
        copy = self.start_on_landing(*refused)
        waiting.wait_for("a line for each refused link of the first launch",
                         lambda: self.rejected_lines(copy) == [REJECTED + r for r in refused])

        hide_and_unfocus(self.window)
        requests = self.page_requests()
        # With several arguments only the argument scan delivers them: once each.
        self.later_launch(*refused)
        # Alone, a link is delivered by the deep-link event and by the scan: two lines.
        self.later_launch(refused[0])
        expected = [REJECTED + r for r in refused * 2 + refused[:1] * 2]
        waiting.wait_for("the lines of the later launches",
                         lambda: self.rejected_lines(copy) == expected)
        self.assert_hidden_and_unfocused()

        self.settle()
        self.assertEqual(self.rejected_lines(copy), expected)
        self.assertEqual(self.page_requests(), requests)
        self.assertEqual(self.page_requests(self.other), [])
        self.assertEqual(self.documents(), [landing])

    def test_simultaneous_later_launches_all_end_and_are_all_delivered(self):
        copy = self.start_on_landing()
        landing = self.server.url(LANDING_PAGE)
        launches = [subprocess.Popen([str(self.binary), deep_link(f"{landing}#launch-{n}")],
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    for n in range(SIMULTANEOUS_LAUNCHES)]
        deadline = time.monotonic() + SIMULTANEOUS_LIMIT
        statuses = []
        for launch in launches:
            try:
                statuses.append(launch.wait(timeout=max(0.0, deadline - time.monotonic())))
            except subprocess.TimeoutExpired:
                launch.kill()
                statuses.append(f"still running after {SIMULTANEOUS_LIMIT:g} s")
        self.assertEqual(statuses, [0] * SIMULTANEOUS_LAUNCHES)
        self.settle()
        counts = {n: len(self.deliveries(f"launch-{n}")) for n in range(SIMULTANEOUS_LAUNCHES)}
        self.assertEqual(counts, {n: 2 for n in range(SIMULTANEOUS_LAUNCHES)})
        self.assertTrue(copy.is_running())
        self.assertEqual(self.rejected_lines(copy), [])
        self.assertEqual(self.documents(), [landing])

    def test_next_launch_after_a_killed_first_copy_becomes_the_first_copy(self):
        killed = self.start_first_copy()
        os.kill(killed.pid, signal.SIGKILL)
        killed.wait_for_exit()
        waiting.wait_for("the killed copy's window to go", lambda: x11.windows_titled() == [])
        endpoint = self.sandbox.runtime_dir / f"{APP_ID}-sic"
        self.assertTrue(stat.S_ISSOCK(endpoint.lstat().st_mode), "no stale socket file left")
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            with self.assertRaises(ConnectionRefusedError, msg="the socket file is not stale"):
                probe.connect(str(endpoint))

        landing = self.server.url(LANDING_PAGE)
        successor = self.start_copy(deep_link(landing))
        self.window = x11.wait_for_window()
        self.wait_for_start_page_requests(2)
        self.wait_loaded(LANDING_PAGE)
        self.assertTrue(successor.is_running())

        self.later_launch(deep_link(f"{landing}#forwarded"))
        self.settle()
        self.assertEqual(len(self.deliveries("forwarded")), 2)

    def test_connection_from_another_user_is_closed_unread(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to connect as another user")
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            self.skipTest(f"needs {SYSTEM_PYTHON} for the other user")
        copy = self.start_on_landing()
        endpoint = self.sandbox.runtime_dir / f"{APP_ID}-sic"
        # Only so far that the other user's connection reaches accept(): the check of the
        # peer's uid is what must refuse it.
        for folder in (self.workdir, self.sandbox.runtime_dir):
            os.chmod(folder, 0o711)
        os.chmod(endpoint, 0o777)
        hide_and_unfocus(self.window)
        link = deep_link(f"{self.server.url(LANDING_PAGE)}#foreign")

        def send(*as_user):
            done = subprocess.run(
                [*as_user, SYSTEM_PYTHON, "-c", SENDER, str(endpoint),
                 str(waiting.DEFAULT_LIMIT), "/", str(self.binary), link],
                capture_output=True, text=True, timeout=waiting.START_LIMIT, cwd="/")
            return done.stdout.strip() or done.stderr.strip()

        nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        self.assertIn(send(*nobody), ("eof", "reset", "broken-pipe"))
        self.assert_hidden_and_unfocused()
        self.assertEqual(self.deliveries("foreign"), [])
        self.assertEqual(self.rejected_lines(copy), [])

        # The same message from this user is answered and delivered.
        self.assertEqual(send(), "answer")
        self.assert_shown_and_focused()
        self.settle()
        self.assertEqual(len(self.deliveries("foreign")), 2)
        self.assertTrue(copy.is_running())

    def save_failure_artifacts(self, stem):
        """Called by run_case.py while the failed case's program still runs."""
        folder = settings.current().artifacts
        folder.mkdir(parents=True, exist_ok=True)
        x11.screenshot(folder / f"{stem}.png")
        notes = [f"--- standard error of run {i + 1}\n" + "\n".join(c.stderr_lines())
                 for i, c in enumerate(self.copies)]
        notes.append(f"--- requests to the allowed origin\n{self.server.describe()}")
        notes.append("--- reports\n" + "\n".join(map(str, self.server.reports())))
        notes.append(f"--- requests to the other port\n{self.other.describe()}")
        (folder / f"{stem}.txt").write_text("\n".join(notes) + "\n")
        return folder


if __name__ == "__main__":
    sys.exit("run through run_case.py (see its help)")
