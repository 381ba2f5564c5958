"""Acts on the page in the program's window with real input, and reads what the page
reports back through the fixture server (see fixtures/e2e.js)."""

import urllib.parse

from . import waiting, x11
from .diagnostics import navigation_diagnostics
from .fixture_server import REPORT_PATH

# The toolbar that e2e.js adds to every fixture page.
PROBE_ID = "e2e-probe"
BARRIER_ID = "e2e-barrier"
BARRIER_URL = "mailto:e2e-barrier@example.invalid"
GOTO_IDS = {"/links.html": "e2e-goto-links", "/base-target.html": "e2e-goto-base-target"}


# Who took a click, from the page's report of it (see fixtures/e2e.js).
SHIM = "the link shim"
OPENER_SCRIPT = "the opener's page script"
VIEW = "nobody: left to the view"


def taken_by(click_report):
    if click_report["preventedByShim"]:
        return SHIM
    return OPENER_SCRIPT if click_report["defaultPrevented"] else VIEW


def _path_of(href):
    parts = urllib.parse.urlsplit(href)
    return parts.path + (f"?{parts.query}" if parts.query else "")


class Page:
    def __init__(self, server, sandbox, window):
        self._server = server
        self._sandbox = sandbox
        self.window = window
        self.loaded = None
        self._seen_tokens = set()

    def wait_loaded(self, path, limit=waiting.DEFAULT_LIMIT):
        """Waits for a new document at `path` (path and query) to finish loading."""
        self.loaded = self._server.wait_for_report(
            f"a new document at {path} has loaded",
            lambda r: r["kind"] == "loaded" and r["token"] not in self._seen_tokens
            and _path_of(r["href"]) == path,
            limit,
        )
        self._seen_tokens.add(self.loaded["token"])
        return self.loaded

    def goto(self, path):
        """Loads a fresh document of a fixture page through its same-origin toolbar link."""
        self.click(GOTO_IDS[path])
        return self.wait_loaded(path)

    def documents_loaded(self):
        return self._server.reports("loaded")

    def click(self, element_id, modifiers=()):
        """Clicks the middle of the element with real X input and returns the page's report
        of that click, which proves that it arrived with the intended modifier keys."""
        box = self.loaded["rects"][element_id]
        origin = x11.window_geometry(self.window)
        before = len(self.clicks_on(element_id))
        x11.click(round(origin.x + box["x"] + box["width"] / 2),
                  round(origin.y + box["y"] + box["height"] / 2), modifiers)
        return self.wait_for_click(element_id, before)

    def wait_for_click(self, element_id, before):
        return waiting.wait_for(
            f"the page to report a click on #{element_id}",
            lambda: (self.clicks_on(element_id)[before:] or [None])[0],
        )

    def press(self, button_id):
        """Clicks a button whose handler makes a call, and returns the page's report of
        what the call returned."""
        before = len(self._calls(button_id))
        self.click(button_id)
        return waiting.wait_for(f"the page to report the call of #{button_id}",
                                lambda: (self._calls(button_id)[before:] or [None])[0])

    def _calls(self, name):
        return [r for r in self._server.reports("call") if r.get("name") == name]

    def settle(self):
        """Returns once every navigation decision that the page asked for before now has been
        taken: the barrier link goes the same way (link shim, navigation hook, GIO) after them."""
        before = self._sandbox.handled_urls().count(BARRIER_URL)
        self.click(BARRIER_ID)
        waiting.wait_for("the barrier URL to reach its handler",
                         lambda: self._sandbox.handled_urls().count(BARRIER_URL) > before)

    def probe(self):
        """Where the page is now: the report of a click on the probe button carries the
        document's token and location."""
        return self.click(PROBE_ID)

    def handled_urls(self):
        """URLs the recording handlers received, without the barrier's."""
        return [url for url in self._sandbox.handled_urls() if url != BARRIER_URL]

    def clicks_on(self, element_id):
        return [r for r in self._server.reports("click") if r.get("id") == element_id]


class Row:
    """One case of a table: a fresh document, and what happened since it loaded."""

    def __init__(self, session):
        self._session = session
        page = session.page
        self.document = page.loaded
        self._handled = len(page.handled_urls())
        self._diagnostics = len(navigation_diagnostics(session.program))
        self._documents = len(page.documents_loaded())
        self._requests = len(session.server.requests())
        self._other = len(session.other.requests())

    def handled_urls(self):
        return self._session.page.handled_urls()[self._handled:]

    def diagnostics(self):
        return navigation_diagnostics(self._session.program)[self._diagnostics:]

    def documents_loaded(self):
        return self._session.page.documents_loaded()[self._documents:]

    def requests(self):
        return self._session.server.requests()[self._requests:]

    def other_origin_requests(self):
        """What the view asked of the other origin; the reports of its pages in frames
        are the test's own traffic."""
        return [r for r in self._session.other.requests()[self._other:] if r.path != REPORT_PATH]
