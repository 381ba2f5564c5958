"""Frames inside the hosted page load in place by the engine's own rules, while every
navigation of the top-level browsing context still goes through the navigation hook: also
one that a cross-origin frame makes of the top, and the redirect of a top-level load, whose
target the other origin never sees."""

from harness import waiting, x11
from harness.case import OTHER_ORIGIN, E2ECase, Navigated, Opened

TOP = "/frames/top.html"
FOREIGN = "/frames/foreign.html"
RENEWED = "/frames/renewed.html"


class FramesTest(E2ECase):
    def setUp(self):
        super().setUp()
        self.row = self.open_row(TOP)
        self.other = self.session.other

    def foreign_frame(self):
        return self.other.wait_for_report(
            "the embedded page has loaded",
            lambda r: r["kind"] == "loaded" and r["href"].endswith(FOREIGN))

    def click_in_foreign_frame(self, element_id):
        """A real click on an element of the cross-origin frame."""
        frame_box = self.session.page.loaded["rects"]["foreign"]
        box = self.foreign_frame()["rects"][element_id]
        origin = x11.window_geometry(self.session.page.window)
        x11.click(round(origin.x + frame_box["x"] + box["x"] + box["width"] / 2),
                  round(origin.y + frame_box["y"] + box["y"] + box["height"] / 2))
        self.other.wait_for_report(f"the click on #{element_id} in the frame",
                                   lambda r: r["kind"] == "click" and r["id"] == element_id)

    def test_frames_of_every_kind_load_in_place_without_a_line(self):
        shown = self.session.server.wait_for_report("what the frames show",
                                                    lambda r: r["kind"] == "frames")
        self.assertEqual((shown["blank"], shown["srcdoc"], shown["blob"]),
                         ("about:blank", "srcdoc frame", "blob frame"))
        waiting.wait_for("the data: frame's message",
                         lambda: "data frame" in self.session.server.wait_for_report(
                             "what the frames show", lambda r: r["kind"] == "frames")["messages"])
        # The cross-origin frame and the frame redirected to the other origin: loaded there,
        # as frames.
        self.foreign_frame()
        self.other.wait_for_report("the renewed frame has loaded",
                                   lambda r: r["kind"] == "loaded" and r["href"].endswith(RENEWED))
        frame_loads = [r for r in self.other.requests() if r.path in (FOREIGN, RENEWED)]
        self.assertEqual(sorted((r.path, r.header("Sec-Fetch-Dest")) for r in frame_loads),
                         [(FOREIGN, "iframe"), (RENEWED, "iframe")])
        self.session.page.settle()
        self.assertEqual(self.row.handled_urls(), [])
        self.assertEqual(self.row.diagnostics(), [])

    def test_link_with_target_top_in_a_cross_origin_frame_goes_to_the_browser(self):
        self.click_in_foreign_frame("top-link")
        self.assert_outcome(self.row, Opened(f"{OTHER_ORIGIN}/landing.html?from=frame-top-link"))

    def test_top_location_set_by_a_cross_origin_frame_goes_to_the_browser(self):
        self.click_in_foreign_frame("top-location")
        self.assert_outcome(self.row,
                            Opened(f"{OTHER_ORIGIN}/landing.html?from=frame-top-location"))

    def test_top_level_redirect_to_another_origin_goes_to_the_browser_unrequested(self):
        self.session.page.click("redirect-other")
        self.assert_outcome(self.row, Opened(f"{OTHER_ORIGIN}/landing.html?from=redirect"))

    def test_top_level_redirect_within_the_origin_proceeds(self):
        self.session.page.click("redirect-same")
        self.assert_outcome(self.row, Navigated("/landing.html?from=redirect"))
