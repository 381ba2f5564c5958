"""A later launch brings the running copy's window to the front under metacity, a window
manager that prevents focus stealing: a window that asks for the focus with a time older
than the user's latest action elsewhere stays behind.

Each case: the program's window has had a click, then the user clicks another program's
window, then a later launch hands a sign-in deep link over, with the token the desktop gave
it (a startup id carries the time of the user's action), or with none.
"""

import os
import shutil
import subprocess
import unittest
import urllib.parse
from dataclasses import dataclass

from harness import waiting, x11
from harness.case import E2ECase, add_cases
from harness.program import program_environment

OTHER_WINDOW_VARIABLE = "PELLUCORA_E2E_OTHER_WINDOW"
METACITY_VARIABLE = "PELLUCORA_E2E_METACITY"
OTHER_TITLE = "Other"
SIGN_IN = "/signin"
START_PAGE = "/window.html"


@dataclass(frozen=True)
class Launch:
    """The later launch's environment, with {after} and {before} standing for a time just
    after and just before the user's click on the other window; whether the window comes up."""
    environment: dict
    raised: bool


LAUNCHES = {
    "startup_id_with_the_time_of_the_users_action_raises_the_window": Launch(
        {"DESKTOP_STARTUP_ID": "browser-4242-host-pellucora_core-0_TIME{after}"}, True),
    "activation_token_raises_the_window_with_the_time_of_the_hand_over": Launch(
        {"XDG_ACTIVATION_TOKEN": "2f0c5e0a-9b1e-4c55-8f7a-0d3f2c6b7e11"}, True),
    "launch_without_token_raises_the_window_with_the_time_of_the_hand_over": Launch({}, True),
    # The token is what counts: one from before the user's latest action is not enough.
    "startup_id_older_than_the_users_last_action_leaves_the_window_behind": Launch(
        {"DESKTOP_STARTUP_ID": "browser-4242-host-pellucora_core-0_TIME{before}"}, False),
}


def _x(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True,
                          timeout=waiting.DEFAULT_LIMIT).stdout


def active_window():
    found = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                           timeout=waiting.DEFAULT_LIMIT)
    return int(found.stdout) if found.returncode == 0 and found.stdout.strip() else None


def managed():
    """Whether a window manager has announced itself on the root window."""
    return "window id #" in _x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")


class ForegroundTest(E2ECase):
    @classmethod
    def setUpClass(cls):
        cls.helper = os.environ.get(OTHER_WINDOW_VARIABLE)
        cls.metacity = os.environ.get(METACITY_VARIABLE)
        if not cls.helper or not cls.metacity or not shutil.which(cls.metacity):
            raise unittest.SkipTest("needs metacity (scripts/install-deps) and the other-window helper")

    def setUp(self):
        super().setUp()
        self.wm = subprocess.Popen([self.metacity, "--replace"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.wm.wait, waiting.DEFAULT_LIMIT)
        self.addCleanup(self.wm.kill)
        waiting.wait_for("metacity to manage the display", managed, waiting.START_LIMIT)

    def start_other_window(self):
        other = subprocess.Popen([self.helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, bufsize=1)
        self.addCleanup(other.wait, waiting.DEFAULT_LIMIT)
        self.addCleanup(other.kill)
        window = x11.wait_for_window(OTHER_TITLE)
        return other, window

    def click_on(self, window):
        geometry = x11.window_geometry(window)
        x11.click(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
        waiting.wait_for("the window to have the focus", lambda: active_window() == window)

    def later_launch(self, environment):
        target = self.session.server.url(SIGN_IN)
        link = "pellucora://auth?u=" + urllib.parse.quote(target, safe="")
        env = program_environment(self.session.sandbox, self.session.server.url(START_PAGE))
        env.update(environment)
        done = subprocess.run([str(self.session.settings.binary), link], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=waiting.START_LIMIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.session.server.wait_for_request("the deep link's target", lambda r: r.path == SIGN_IN)

    def run_launch(self, launch):
        self.session.open_page(START_PAGE)
        main = self.session.page.window
        self.click_on(main)
        other, other_window = self.start_other_window()
        self.click_on(other_window)
        pressed = int(other.stdout.readline().split()[1])

        # The window manager does prevent focus stealing: an old request is refused.
        other.stdin.write(f"activate {main} {pressed - 1}\n")
        self.assertEqual(other.stdout.readline().strip(), "sent")
        self.assertEqual(active_window(), other_window)

        environment = {name: value.format(after=pressed + 1, before=pressed - 1)
                       for name, value in launch.environment.items()}
        self.later_launch(environment)
        if launch.raised:
            waiting.wait_for("the program's window to come to the front",
                             lambda: active_window() == main)
        else:
            self.assertEqual(active_window(), other_window)
        self.assertTrue(self.session.program.is_running())


add_cases(ForegroundTest, LAUNCHES, ForegroundTest.run_launch)
