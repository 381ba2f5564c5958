"""Windows that the hosted page opens: same-origin pop-ups open a second window of the
program, with the same navigation hook, link shim and bridge rules, that talks with its
opener; window.close() closes it; closing it leaves the main window, and closing the main
window still ends the program. Cross-origin pop-ups go to the browser (test_page_calls)."""

from harness import waiting, x11
from harness.case import E2ECase

OPENER = "/popups/opener.html"
POPUP = "/popups/popup.html"


class PopUpTest(E2ECase):
    def setUp(self):
        super().setUp()
        self.row = self.open_row(OPENER)
        self.main = self.session.page.window

    def open_popup(self, button="open-same"):
        """Presses the button; returns the new window and the report of the page's call."""
        call = self.session.page.press(button)
        window = waiting.wait_for("a second window",
                                  lambda: next((w for w in x11.windows_titled() if w != self.main),
                                               None))
        return window, call

    def popup_loaded(self, source):
        return self.session.server.wait_for_report(
            f"the pop-up from {source} has loaded",
            lambda r: r["kind"] == "loaded" and r["href"].endswith(f"{POPUP}?from={source}"))

    def click_in(self, window, loaded, element_id):
        box = loaded["rects"][element_id]
        origin = x11.window_geometry(window)
        x11.click(round(origin.x + box["x"] + box["width"] / 2),
                  round(origin.y + box["y"] + box["height"] / 2))

    def assert_nothing_opened_and_no_line(self):
        self.assertEqual(self.row.handled_urls(), [])
        self.assertEqual(self.row.diagnostics(), [])

    def test_same_origin_pop_up_opens_a_window_that_talks_with_its_opener(self):
        _, call = self.open_popup()
        self.assertEqual(call["returned"], "[object Window]")
        self.popup_loaded("open-same")
        server = self.session.server
        opener = server.wait_for_report("the pop-up's opener", lambda r: r["kind"] == "opener")
        self.assertTrue(opener["hasOpener"])
        message = server.wait_for_report("the pop-up's message", lambda r: r["kind"] == "message")
        self.assertEqual((message["data"], message["origin"], message["fromOpened"]),
                         ("hello from the pop-up", server.origin, True))
        answer = server.wait_for_report("the opener's answer", lambda r: r["kind"] == "answer")
        self.assertEqual((answer["data"], answer["origin"]), ("answer from the opener", server.origin))
        self.assert_nothing_opened_and_no_line()
        self.assertEqual(self.row.other_origin_requests(), [])

    def test_pop_ups_own_link_to_another_origin_goes_to_the_browser(self):
        window, _ = self.open_popup()
        self.click_in(window, self.popup_loaded("open-same"), "other-link")
        target = f"{self.session.other.origin}/landing.html?from=popup-link"
        waiting.wait_for("the link to reach the browser", self.row.handled_urls)
        self.assertEqual(self.row.handled_urls(), [target])
        self.assertEqual(self.row.diagnostics(), [])
        self.assertEqual(self.row.other_origin_requests(), [])
        self.assertIn(window, x11.windows_titled())

    def test_window_close_from_the_pop_up_closes_it_and_the_program_runs_on(self):
        window, _ = self.open_popup()
        self.click_in(window, self.popup_loaded("open-same"), "close")
        waiting.wait_for("the pop-up to close", lambda: window not in x11.windows_titled())
        self.assertEqual(x11.windows_titled(), [self.main])
        self.assertTrue(self.session.program.is_running())

    def test_closing_the_main_window_ends_the_program_with_a_pop_up_open(self):
        self.open_popup()
        self.popup_loaded("open-same")
        x11.request_close(self.main)
        self.assertEqual(self.session.program.wait_for_exit(), 0)

    def test_pop_up_with_a_features_string_gets_the_size_it_asks_for(self):
        window, _ = self.open_popup("open-features")
        self.popup_loaded("open-features")
        geometry = x11.window_geometry(window)
        self.assertEqual((geometry.width, geometry.height), (420, 310))

    def test_blank_pop_up_shows_what_its_opener_writes(self):
        _, call = self.open_popup("open-blank")
        self.assertEqual((call["returned"], call["written"]),
                         ("[object Window]", "written by the opener"))
        self.assert_nothing_opened_and_no_line()
