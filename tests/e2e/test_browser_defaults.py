"""What users expect of the window's browser beside the navigation rules: downloads that never
replace or half-write a file, a close that asks the page first, permission prompts for the
hosted page only, remembered per origin, and the reload and zoom keys."""

import subprocess

from harness import settings, waiting, x11
from harness.case import E2ECase

DOWNLOADS = "/browser/downloads.html"
CLOSE = "/browser/close.html"
PERMISSIONS = "/browser/permissions.html"
KEYS = "/browser/keys.html"
FRAME = "/browser/frame.html"
INVOICE = (settings.FIXTURES / "browser" / "invoice-42.csv").read_bytes()
LEAVE_QUESTION = "Leave this page?"
PERMISSION_PROMPT = "Permission request"
PERMISSIONS_FILE = "site-permissions"


def send_keys(window, *keys):
    """Real key presses for `window`: it gets the input focus first (there is no window
    manager on the test display to give it)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True,
                   timeout=waiting.DEFAULT_LIMIT)
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True,
                   timeout=waiting.DEFAULT_LIMIT)


class BrowserCase(E2ECase):
    def reports(self, kind, server=None):
        return [r for r in (server or self.session.server).reports() if r["kind"] == kind]

    def wait_for_reports(self, kind, count, server=None):
        return waiting.wait_for(f"{count} {kind} report(s)",
                                lambda: len(self.reports(kind, server)) >= count
                                and self.reports(kind, server))

    def click_in_frame(self, element_id):
        """A real click on an element of the cross-origin frame of the page."""
        frame = self.session.page.loaded["rects"]["foreign"]
        loaded = self.session.other.wait_for_report(
            "the frame has loaded", lambda r: r["kind"] == "loaded" and r["href"].endswith(FRAME))
        box = loaded["rects"][element_id]
        origin = x11.window_geometry(self.session.page.window)
        x11.click(round(origin.x + frame["x"] + box["x"] + box["width"] / 2),
                  round(origin.y + frame["y"] + box["y"] + box["height"] / 2))


class DownloadTest(BrowserCase):
    def downloads(self):
        """The files in the download folder and their bytes; a temporary file that goes while
        it is being read is left out."""
        folder = self.session.sandbox.home / "Downloads"
        found = {}
        for path in (folder.iterdir() if folder.is_dir() else ()):
            try:
                found[path.name] = path.read_bytes()
            except FileNotFoundError:
                pass
        return found

    def test_the_same_file_three_times_gives_three_files_and_replaces_none(self):
        self.session.open_page(DOWNLOADS)
        expected = {}
        for name in ("invoice-42.csv", "invoice-42 (1).csv", "invoice-42 (2).csv"):
            self.session.page.click("invoice")
            expected[name] = INVOICE
            waiting.wait_for(f"{name} to be saved", lambda: self.downloads() == expected)

    def test_a_cross_origin_frame_s_download_follows_the_same_rules(self):
        self.session.open_page(DOWNLOADS)
        folder = self.session.sandbox.home / "Downloads"
        folder.mkdir()
        (folder / "invoice-42.csv").write_bytes(b"the user's own file")
        # The frame suggests "../invoice-42.csv": the file stays in the folder, beside the
        # user's own file of that name.
        self.click_in_frame("invoice")
        waiting.wait_for("the frame's download to be saved", lambda: self.downloads() == {
            "invoice-42.csv": b"the user's own file", "invoice-42 (1).csv": INVOICE})

    def test_an_interrupted_download_leaves_no_file(self):
        self.session.open_page(DOWNLOADS)
        self.session.page.click("truncated")
        self.session.server.wait_for_request("the download", lambda r: r.path == "/truncated")
        # The folder is made for the download and its temporary file goes when it fails.
        waiting.wait_for("the download folder", (self.session.sandbox.home / "Downloads").is_dir)
        waiting.wait_for("the temporary file to go", lambda: self.downloads() == {})
        # A complete download afterwards still lands under its own name.
        self.session.page.click("invoice")
        waiting.wait_for("the next download", lambda: self.downloads() == {"invoice-42.csv": INVOICE})


class CloseTest(BrowserCase):
    def test_a_page_without_beforeunload_closes_at_once_and_runs_pagehide(self):
        program, page = self.session.open_page(CLOSE)
        x11.request_close(page.window)
        self.assertEqual(program.wait_for_exit(), 0)
        self.wait_for_reports("pagehide", 1)
        self.assertEqual(x11.windows_titled(LEAVE_QUESTION), [])

    def test_an_armed_page_asks_and_the_window_stays_until_the_user_leaves(self):
        program, page = self.session.open_page(CLOSE)
        page.click("arm")
        self.wait_for_reports("armed", 1)
        x11.request_close(page.window)
        question = x11.wait_for_window(LEAVE_QUESTION, waiting.DEFAULT_LIMIT)
        send_keys(question, "Escape")  # Stay
        waiting.wait_for("the question to go", lambda: x11.windows_titled(LEAVE_QUESTION) == [])
        self.assertTrue(program.is_running())
        self.assertEqual(x11.windows_titled(), [page.window])
        # Asked again, the user leaves this time.
        x11.request_close(page.window)
        question = x11.wait_for_window(LEAVE_QUESTION, waiting.DEFAULT_LIMIT)
        send_keys(question, "alt+l")
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(len(self.wait_for_reports("pagehide", 1)), 1)

    def test_a_page_that_hangs_in_beforeunload_cannot_keep_the_window_open(self):
        program, page = self.session.open_page(CLOSE)
        page.click("hang")
        self.wait_for_reports("armed", 1)
        x11.request_close(page.window)
        self.assertEqual(program.wait_for_exit(waiting.START_LIMIT), 0)


class PermissionTest(BrowserCase):
    def permissions_file(self):
        return self.session.sandbox.browser_data_folder / PERMISSIONS_FILE

    def ask(self, count):
        self.session.page.click("ask-notifications")
        return self.wait_for_reports("permission", count)[-1]

    def answer_prompt(self, keys):
        prompt = x11.wait_for_window(PERMISSION_PROMPT, waiting.DEFAULT_LIMIT)
        send_keys(prompt, keys)

    def restart(self):
        x11.request_close(self.session.page.window)
        self.assertEqual(self.session.program.wait_for_exit(), 0)
        self.session.open_page(PERMISSIONS + "?run=2")

    def test_allow_is_asked_once_and_kept_across_a_restart(self):
        self.session.open_page(PERMISSIONS)
        self.assertEqual(self.wait_for_reports("state", 1)[-1]["permission"], "default")
        self.session.page.click("ask-notifications")
        self.answer_prompt("alt+a")
        self.assertEqual(self.wait_for_reports("permission", 1)[-1]["answer"], "granted")
        self.assertTrue(self.permissions_file().is_file())

        self.restart()
        state = self.wait_for_reports("state", 2)[-1]
        self.assertEqual(state["permission"], "granted")
        self.assertEqual(self.ask(2)["answer"], "granted")
        self.assertEqual(x11.windows_titled(PERMISSION_PROMPT), [])

    def test_a_cross_origin_frame_is_denied_without_a_prompt(self):
        self.session.open_page(PERMISSIONS)
        self.click_in_frame("ask-notifications")
        answer = self.wait_for_reports("permission", 1, self.session.other)[-1]
        self.assertEqual(answer["answer"], "denied")
        self.assertEqual(x11.windows_titled(PERMISSION_PROMPT), [])

    def test_a_corrupt_answers_file_grants_nothing(self):
        folder = self.session.sandbox.browser_data_folder
        folder.mkdir(parents=True, exist_ok=True)
        origin = self.session.server.origin
        self.permissions_file().write_text(f"pellucora-site-permissions 1\n{origin}\tnotifications\tallow\n\x00garbage\n")
        self.session.open_page(PERMISSIONS)
        self.assertEqual(self.wait_for_reports("state", 1)[-1]["permission"], "default")
        self.session.page.click("ask-notifications")
        self.answer_prompt("alt+d")
        self.assertEqual(self.wait_for_reports("permission", 1)[-1]["answer"], "denied")


class KeyTest(BrowserCase):
    def page_requests(self):
        return [r for r in self.session.server.requests() if r.path == KEYS]

    def test_ctrl_r_reloads_unless_the_page_keeps_it(self):
        _, page = self.session.open_page(KEYS)
        send_keys(page.window, "ctrl+r")
        page.wait_loaded(KEYS)
        self.assertEqual(len(self.page_requests()), 2)

        page.click("keep-ctrl-r")
        self.wait_for_reports("keeping", 1)
        send_keys(page.window, "ctrl+r")
        self.wait_for_reports("kept", 1)
        # F5 is not kept: it reloads, and the Ctrl+R before it did not.
        send_keys(page.window, "F5")
        page.wait_loaded(KEYS)
        self.assertEqual(len(self.page_requests()), 3)

    # WebKit's page zoom leaves devicePixelRatio at the display's; the page sees the zoom as
    # a viewport with fewer CSS pixels.
    def test_ctrl_plus_zooms_and_the_level_is_kept_for_the_origin(self):
        _, page = self.session.open_page(KEYS)
        start = self.wait_for_reports("viewport", 1)[0]["width"]
        send_keys(page.window, "ctrl+plus")
        zoomed = waiting.wait_for("a narrower viewport",
                                  lambda: next((r["width"] for r in self.reports("viewport")
                                                if r["width"] < start), None))
        x11.request_close(page.window)
        self.assertEqual(self.session.program.wait_for_exit(), 0)
        self.session.open_page(KEYS + "?run=2")
        self.assertEqual(self.session.page.loaded["innerWidth"], zoomed)
        send_keys(self.session.page.window, "ctrl+0")
        waiting.wait_for("the default level again",
                         lambda: self.reports("viewport")[-1]["width"] == start)
