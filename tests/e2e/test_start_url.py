"""The start URL: PELLUCORA_DESK_URL when it is valid Unicode, else the default."""

from harness import waiting, x11
from harness.case import E2ECase

INVALID_START_URL_LINE = "PELLUCORA_DESK_URL must be a valid URL"
# The host of the default start URL, https://app.pellucora.com/desktop.
DEFAULT_START_TUNNEL = "app.pellucora.com:443"

REFUSED_VALUES = {
    "empty": "",
    "relative_path": "/desktop",
    "about_blank": "about:blank",
    "host_and_path_without_scheme": "app.pellucora.com/desktop",
}


class StartUrlTest(E2ECase):
    def assert_start_refused(self, value):
        program = self.session.launch(value)
        status = program.wait_for_exit(waiting.START_LIMIT)
        self.assertNotEqual(status, 0)
        self.assertEqual(program.stderr_lines(), [INVALID_START_URL_LINE])
        self.assertEqual(x11.windows_titled(), [])
        self.assertEqual(self.session.server.requests(), [])

    def assert_default_start_url_is_loaded(self, *desk_url):
        # The default host is out of reach here; the engine's HTTPS proxy shows that the
        # view asks for it.
        proxy = self.session.start_server()
        program = self.session.launch(*desk_url, proxy=proxy.origin)
        x11.wait_for_window()
        proxy.wait_for_request(DEFAULT_START_TUNNEL,
                               lambda r: r.method == "CONNECT" and r.target == DEFAULT_START_TUNNEL,
                               waiting.START_LIMIT)
        self.assertTrue(program.is_running())
        self.assertNotIn(INVALID_START_URL_LINE, program.stderr_lines())
        self.assertEqual(self.session.server.requests(), [])

    def test_value_that_is_not_utf8_behaves_as_unset(self):
        self.assert_default_start_url_is_loaded(
            self.session.server.url("/window.html").encode() + b"?\xff\xfe")

    def test_unset_value_opens_the_default_start_url(self):
        self.assert_default_start_url_is_loaded()

    def test_value_with_spaces_around_a_valid_url_is_accepted(self):
        url = self.session.server.url("/window.html")
        _, page = self.session.open_page("/window.html", desk_url=f"  {url}  ")
        self.assertEqual(page.loaded["href"], url)


for name, value in REFUSED_VALUES.items():
    setattr(StartUrlTest, f"test_{name}_value_is_refused_without_a_window",
            lambda self, value=value: self.assert_start_refused(value))
