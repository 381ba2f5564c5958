"""Clicks with Ctrl, Shift, Alt or Meta held, with real X input.

With a modifier held the link shim leaves the click alone. Ctrl and Shift clicks on web,
mail and phone links are taken by the opener service's page script, whose host command
every page is refused: nothing opens. sms: links are not the opener script's, so a Ctrl
click on one takes the view's default, as Alt clicks do: the view navigates in place and
the navigation hook decides, or, for a "_blank" link, asks for a window that the program
does not create.

Meta: the X11 key for it is Super, and WebKitGTK 2.50 on GTK 3 passes no modifier for
Super to the page (metaKey stays false), so a real Super click is a plain click for the
shim. The shim's Meta rule is covered by script clicks in test_page_calls.py.
"""

from harness.case import OTHER_ORIGIN, Click, Nothing, Opened, SharedWindowCase, add_cases
from harness.page import OPENER_SCRIPT, SHIM, VIEW, taken_by

MAILTO = "mailto:someone@example.org?subject=Hello%20there"
SAME_WINDOW_OTHER = f"{OTHER_ORIGIN}/landing.html?from=same-window-other"
BLANK_OTHER = f"{OTHER_ORIGIN}/landing.html?from=blank-other"
FLAGS = {"ctrl": "ctrlKey", "shift": "shiftKey", "alt": "altKey", "meta": "metaKey"}

# name: (click, the modifier keys the page's click event reports)
CLICKS = {
    "ctrl_click_on_mailto_link_is_taken_by_the_opener_script_and_nothing_opens": (
        Click("mailto", OPENER_SCRIPT, Nothing(), ("ctrl",)), ("ctrl",)),
    "shift_click_on_mailto_link_is_taken_by_the_opener_script_and_nothing_opens": (
        Click("mailto", OPENER_SCRIPT, Nothing(), ("shift",)), ("shift",)),
    "alt_click_on_mailto_link_is_opened_by_the_navigation_hook": (
        Click("mailto", VIEW, Opened(MAILTO), ("alt",)), ("alt",)),
    "super_click_on_mailto_link_carries_no_meta_key_and_the_shim_opens_it": (
        Click("mailto", SHIM, Opened(MAILTO), ("meta",)), ()),
    "ctrl_click_on_sms_link_is_opened_by_the_navigation_hook": (
        Click("sms", VIEW, Opened("sms:+15550100?body=Hello"), ("ctrl",)), ("ctrl",)),
    "shift_click_on_tel_link_is_taken_by_the_opener_script_and_nothing_opens": (
        Click("tel", OPENER_SCRIPT, Nothing(), ("shift",)), ("shift",)),
    "ctrl_click_on_link_to_another_origin_is_taken_by_the_opener_script_and_nothing_opens": (
        Click("same-window-other", OPENER_SCRIPT, Nothing(), ("ctrl",)), ("ctrl",)),
    "shift_click_on_link_to_another_origin_is_taken_by_the_opener_script_and_nothing_opens": (
        Click("same-window-other", OPENER_SCRIPT, Nothing(), ("shift",)), ("shift",)),
    "alt_click_on_link_to_another_origin_is_opened_by_the_navigation_hook": (
        Click("same-window-other", VIEW, Opened(SAME_WINDOW_OTHER), ("alt",)), ("alt",)),
    "super_click_on_link_to_another_origin_is_opened_by_the_navigation_hook": (
        Click("same-window-other", VIEW, Opened(SAME_WINDOW_OTHER), ("meta",)), ()),
    "ctrl_click_on_blank_link_to_another_origin_is_taken_by_the_opener_script_and_nothing_opens":
        (Click("blank-other", OPENER_SCRIPT, Nothing(), ("ctrl",)), ("ctrl",)),
    "shift_click_on_blank_link_to_another_origin_is_taken_by_the_opener_script_and_nothing_opens":
        (Click("blank-other", OPENER_SCRIPT, Nothing(), ("shift",)), ("shift",)),
    # The view asks for a new window for it, which goes to the browser.
    "alt_click_on_blank_link_to_another_origin_is_opened_in_the_system_browser": (
        Click("blank-other", VIEW, Opened(BLANK_OTHER), ("alt",)), ("alt",)),
    "super_click_on_blank_link_to_another_origin_carries_no_meta_key_and_the_shim_opens_it": (
        Click("blank-other", SHIM, Opened(BLANK_OTHER), ("meta",)), ()),
}


def run_modifier_click(self, row):
    click, seen = row
    page = self.session.page
    state = self.fresh_row(click.page)
    report = page.click(click.element, click.modifiers)
    self.assertEqual({flag for key, flag in FLAGS.items() if report[flag]},
                     {FLAGS[key] for key in seen}, "modifier keys the page saw")
    self.assertEqual(taken_by(report), click.taken_by, "who took the click")
    self.assert_outcome(state, click.outcome)


class ModifierClickTest(SharedWindowCase):
    pass


add_cases(ModifierClickTest, CLICKS, run_modifier_click)
