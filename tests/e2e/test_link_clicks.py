"""Main-button clicks without modifier keys on every kind of link the link shim meets,
with real X input. Same-origin "_blank" and base-target clicks are taken by the opener
service's page script, whose host command every page is refused: nothing opens."""

from harness.case import (OTHER_ORIGIN, Click, E2ECase, Navigated, Nothing, OpenFailed, Opened,
                          Refused, SharedWindowCase, add_cases)
from harness.page import OPENER_SCRIPT, SHIM, VIEW, taken_by

BASE_TARGET = "/base-target.html"

CLICKS = {
    "mailto_link_is_opened_with_its_raw_address": Click(
        "mailto", SHIM, Opened("mailto:someone@example.org?subject=Hello%20there")),
    "upper_case_mailto_link_is_opened_with_its_capitals": Click(
        "mailto-upper", SHIM, Opened("MAILTO:Someone@Example.org")),
    "tel_link_is_opened": Click("tel", SHIM, Opened("tel:+1-555-0100")),
    "sms_link_is_opened": Click("sms", SHIM, Opened("sms:+15550100?body=Hello")),
    # The shim's rule wants the scheme at the very start; the browser strips the space
    # and the navigation hook opens the link instead.
    "mailto_link_with_a_leading_space_is_opened_by_the_navigation_hook": Click(
        "mailto-leading-space", VIEW, Opened("mailto:space@example.org")),
    "blank_link_to_another_origin_is_opened_in_the_system_browser": Click(
        "blank-other", SHIM, Opened(f"{OTHER_ORIGIN}/landing.html?from=blank-other")),
    # "_BLANK" is "_blank" neither for the shim nor for the opener script; the view asks
    # for a new window, whose first navigation leaves the origin: it goes to the browser.
    "upper_case_blank_link_to_another_origin_is_opened_in_the_system_browser": Click(
        "blank-upper-other", VIEW, Opened(f"{OTHER_ORIGIN}/landing.html?from=blank-upper-other")),
    "same_window_link_to_another_origin_is_opened_by_the_navigation_hook": Click(
        "same-window-other", VIEW, Opened(f"{OTHER_ORIGIN}/landing.html?from=same-window-other")),
    # The engine hands over the host in its ASCII form, whose "xn--" label the origin check
    # decodes with UTS #46.
    "same_window_link_to_a_unicode_host_is_opened_by_the_navigation_hook": Click(
        "same-window-unicode-host", VIEW, Opened("http://xn--bcher-kva.example/landing.html")),
    "blank_link_to_the_same_origin_is_taken_by_the_opener_script_and_nothing_opens": Click(
        "blank-same", OPENER_SCRIPT, Nothing()),
    "same_window_link_to_the_same_origin_navigates": Click(
        "same-window-same", VIEW, Navigated("/landing.html?from=same-window-same")),
    # An empty document loads without a request, so WebKitGTK shows no top-level about:blank
    # navigation apart from a frame's; the view stays where it is, without a line.
    "about_blank_link_leaves_the_page_where_it_is": Click("about-blank", VIEW, Nothing()),
    "data_link_is_blocked": Click(
        "data-url", VIEW, Refused("blocked navigation to unsupported scheme: data")),
    "base_target_blank_link_to_another_origin_is_taken_by_the_opener_script_and_nothing_opens":
        Click("base-other", OPENER_SCRIPT, Nothing(), page=BASE_TARGET),
    "base_target_blank_link_to_the_same_origin_is_taken_by_the_opener_script_and_nothing_opens":
        Click("base-same", OPENER_SCRIPT, Nothing(), page=BASE_TARGET),
    "base_target_blank_mailto_link_is_opened_by_the_shim": Click(
        "base-mailto", SHIM, Opened("mailto:base@example.org"), page=BASE_TARGET),
}


class LinkClickTest(SharedWindowCase):
    pass


add_cases(LinkClickTest, CLICKS, SharedWindowCase.run_click)


class MissingHandlerTest(E2ECase):
    """No handler for sms: in this home."""

    schemes = ("http", "https", "mailto", "tel")

    def test_sms_link_without_a_handler_costs_one_line_and_the_page_stays(self):
        row = self.open_row("/links.html")
        report = self.session.page.click("sms")
        self.assertEqual(taken_by(report), SHIM)
        self.assert_outcome(row, OpenFailed("sms:+15550100?body=Hello"))
