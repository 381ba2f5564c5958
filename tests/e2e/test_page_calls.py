"""Calls a page makes: window.open, __pellucoraOpenExternal, a second run of the link
shim, and clicks made by script. Each call runs in the handler of a button that a real
click presses, as a page's own code would."""

from dataclasses import dataclass

from harness.case import (OTHER_ORIGIN, OWN_ORIGIN, OpenFailed, Opened, Refused,
                          SharedWindowCase, add_cases)
from harness.page import SHIM, VIEW, taken_by

MAILTO = "mailto:someone@example.org?subject=Hello%20there"


@dataclass(frozen=True)
class Call:
    button: str
    returned: str
    outcome: object


@dataclass(frozen=True)
class ScriptClick:
    """A button whose handler clicks `target` by script (click(), or a dispatched
    MouseEvent with metaKey when `meta`)."""
    button: str
    target: str
    meta: bool
    taken_by: str
    outcome: object


CALLS = {
    "window_open_with_another_origin_returns_null_and_opens_in_the_system_browser": Call(
        "open-other", "null", Opened(f"{OTHER_ORIGIN}/landing.html?from=open-other")),
    # window.open with the same origin or an empty string opens a window of the program
    # (test_popups).
    "window_open_with_about_blank_is_wrapped_and_refused": Call(
        "open-about-blank", "null", Refused("rejected shim-wrapped url: about:blank")),
    # The saved window.open asks the view for a new window, whose first navigation leaves the
    # origin: it goes to the browser, and the page gets no window.
    "window_open_with_a_url_object_of_another_origin_is_passed_on_to_the_browser": Call(
        "open-url-object", "null", Opened(f"{OTHER_ORIGIN}/landing.html?from=open-url-object")),
    "open_external_with_a_relative_path_is_refused": Call(
        "open-external-relative", "undefined", Refused("rejected shim-wrapped url: /settings")),
    "open_external_with_a_same_origin_url_opens_it_in_the_system_browser": Call(
        "open-external-same-origin", "undefined",
        Opened(f"{OWN_ORIGIN}/landing.html?from=open-external")),
    # The text goes to GIO exactly as the page gave it; GIO finds no scheme in it.
    "open_external_with_spaces_around_a_mailto_url_hands_it_to_gio_unchanged": Call(
        "open-external-spaces", "undefined", OpenFailed("  mailto:spaced@example.org  ")),
}

SCRIPT_CLICKS = {
    "script_click_on_mailto_link_is_opened_by_the_shim": ScriptClick(
        "script-click-mailto", "mailto", False, SHIM, Opened(MAILTO)),
    "script_click_on_blank_link_to_another_origin_is_opened_by_the_shim": ScriptClick(
        "script-click-blank-other", "blank-other", False, SHIM,
        Opened(f"{OTHER_ORIGIN}/landing.html?from=blank-other")),
    "script_click_on_same_window_link_to_another_origin_is_opened_by_the_navigation_hook":
        ScriptClick("script-click-same-window-other", "same-window-other", False, VIEW,
                    Opened(f"{OTHER_ORIGIN}/landing.html?from=same-window-other")),
    "script_click_with_meta_key_on_mailto_link_is_left_to_the_view_and_the_hook_opens_it":
        ScriptClick("script-click-meta-mailto", "mailto", True, VIEW, Opened(MAILTO)),
    # The view asks for a new window for it, which goes to the browser.
    "script_click_with_meta_key_on_blank_link_to_another_origin_is_opened_in_the_browser":
        ScriptClick("script-click-meta-blank-other", "blank-other", True, VIEW,
                    Opened(f"{OTHER_ORIGIN}/landing.html?from=blank-other")),
}


def run_call(self, call):
    row = self.fresh_row()
    report = self.session.page.press(call.button)
    self.assertEqual(report["returned"], call.returned)
    self.assert_outcome(row, call.outcome)
    self.assertFalse([r for r in row.requests() if r.path == "/landing.html"],
                     "the view loaded the landing page")


def run_script_click(self, click):
    page = self.session.page
    row = self.fresh_row()
    before = len(page.clicks_on(click.target))
    page.press(click.button)
    report = page.wait_for_click(click.target, before)
    self.assertFalse(report["isTrusted"])
    self.assertEqual(report["metaKey"], click.meta)
    self.assertEqual(taken_by(report), click.taken_by, "who took the click")
    self.assert_outcome(row, click.outcome)


class PageCallTest(SharedWindowCase):
    def test_a_line_feed_in_a_wrapped_url_gives_one_escaped_line_and_forges_none(self):
        row = self.fresh_row()
        self.session.page.press("open-external-line-feed")
        self.assert_refused(row, "rejected shim-wrapped url: \\nupdate check failed: forged")
        forged = [line for line in self.session.program.stderr_lines()
                  if line.startswith("update check failed: forged")]
        self.assertEqual(forged, [])

    def test_second_run_of_the_shim_in_a_document_changes_nothing(self):
        page = self.session.page
        row = self.fresh_row()
        page.press("inject-shim-again")
        again = self.session.server.wait_for_report(
            "the shim ran a second time",
            lambda r: r["kind"] == "reinjected" and r["token"] == row.document["token"])
        self.assertEqual((again["sameOpen"], again["sameOpenExternal"], again["flag"]),
                         (True, True, True), "window.open or __pellucoraOpenExternal replaced")
        self.assertEqual(taken_by(page.click("mailto")), SHIM)
        self.assertEqual(page.press("open-other")["returned"], "null")
        page.settle()
        self.assertEqual(row.handled_urls(),
                         [MAILTO, self.resolve(f"{OTHER_ORIGIN}/landing.html?from=open-other")])
        self.assertEqual(row.diagnostics(), [])
        self.assert_page_stayed(row)


add_cases(PageCallTest, CALLS, run_call)
add_cases(PageCallTest, SCRIPT_CLICKS, run_script_click)
