"""Base classes of the e2e cases and the outcomes that the link and call cases share."""

import unittest
from dataclasses import dataclass

from .page import Row, taken_by
from .sandbox import EXTERNAL_SCHEMES
from .session import Session


OTHER_ORIGIN = "@OTHER_ORIGIN@"
OWN_ORIGIN = "@OWN_ORIGIN@"


@dataclass(frozen=True)
class Opened:
    """The recording handler received exactly this URL; no line; the page stayed."""
    url: str


@dataclass(frozen=True)
class Refused:
    """Exactly this diagnostic line; nothing opened; the page stayed."""
    line: str


@dataclass(frozen=True)
class OpenFailed:
    """One "failed to open external url" line for this URL; nothing opened; the page stayed."""
    url: str


@dataclass(frozen=True)
class Navigated:
    """The view loaded this path of its own origin; nothing opened; no line."""
    path: str


@dataclass(frozen=True)
class Nothing:
    """Nothing opened, no line, the page stayed."""


@dataclass(frozen=True)
class Click:
    """A row of the click table: a real click on `element` with `modifiers` held, taken
    by the link shim, the opener's page script or neither (page.SHIM, OPENER_SCRIPT, VIEW)."""
    element: str
    taken_by: str
    outcome: object
    modifiers: tuple = ()
    page: str = "/links.html"


class _Outcomes:
    """Each outcome first settles (Page.settle), so that nothing the page asked for
    is still undecided when it is checked."""

    def assert_page_stayed(self, row):
        probe = self.session.page.probe()
        self.assertEqual((probe["token"], probe["href"]),
                         (row.document["token"], row.document["href"]),
                         "the page moved or was reloaded")
        self.assertEqual(row.documents_loaded(), [], "another document was loaded")
        self.assertEqual(row.other_origin_requests(), [], "the view reached the other origin")

    def assert_opened_externally(self, row, url):
        self.session.page.settle()
        self.assertEqual(row.handled_urls(), [url])
        self.assertEqual(row.diagnostics(), [])
        self.assert_page_stayed(row)

    def assert_refused(self, row, line):
        self.session.page.settle()
        self.assertEqual(row.handled_urls(), [])
        self.assertEqual(row.diagnostics(), [line])
        self.assert_page_stayed(row)

    def assert_nothing_happened(self, row):
        self.session.page.settle()
        self.assertEqual(row.handled_urls(), [])
        self.assertEqual(row.diagnostics(), [])
        self.assert_page_stayed(row)

    def assert_open_failed(self, row, url):
        self.session.page.settle()
        self.assertEqual(row.handled_urls(), [])
        lines = row.diagnostics()
        self.assertEqual(len(lines), 1, lines)
        prefix = f"failed to open external url {url}: "
        self.assertTrue(lines[0].startswith(prefix) and len(lines[0]) > len(prefix), lines[0])
        self.assert_page_stayed(row)

    def assert_navigated(self, row, path):
        self.session.page.wait_loaded(path)
        self.session.page.settle()
        self.assertEqual(row.handled_urls(), [])
        self.assertEqual(row.diagnostics(), [])
        self.assertEqual(row.other_origin_requests(), [])

    def assert_outcome(self, row, outcome):
        if isinstance(outcome, Opened):
            self.assert_opened_externally(row, self.resolve(outcome.url))
        elif isinstance(outcome, Refused):
            self.assert_refused(row, self.resolve(outcome.line))
        elif isinstance(outcome, OpenFailed):
            self.assert_open_failed(row, self.resolve(outcome.url))
        elif isinstance(outcome, Navigated):
            self.assert_navigated(row, outcome.path)
        else:
            self.assert_nothing_happened(row)

    def resolve(self, text):
        return (text.replace(OTHER_ORIGIN, self.session.other.origin)
                .replace(OWN_ORIGIN, self.session.server.origin))

    def save_failure_artifacts(self, stem):
        """Called by run_case.py while the failed case's program still runs."""
        return self.session.save_failure_artifacts(stem)


class E2ECase(_Outcomes, unittest.TestCase):
    """Each case has its own home, servers and program runs."""

    schemes = EXTERNAL_SCHEMES

    def setUp(self):
        self.session = Session(self.schemes)
        self.addCleanup(self.session.close)

    def open_row(self, path):
        self.session.open_page(path)
        return Row(self.session)


class SharedWindowCase(_Outcomes, unittest.TestCase):
    """The rows of one table share a program run, which saves the engine's start-up per
    row; each row starts on a fresh document of its page, loaded by a real click."""

    start_page = "/links.html"

    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        try:
            cls.session.open_page(cls.start_page)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def fresh_row(self, path=None):
        self.session.page.goto(path or self.start_page)
        return Row(self.session)

    def run_click(self, click):
        row = self.fresh_row(click.page)
        report = self.session.page.click(click.element, click.modifiers)
        self.assertEqual(taken_by(report), click.taken_by, "who took the click")
        self.assert_outcome(row, click.outcome)
        return report


def add_cases(cls, rows, run):
    """Makes each row of a table its own named case: test_<name> calls run(self, row)."""
    for name, row in rows.items():
        setattr(cls, f"test_{name}", lambda self, row=row: run(self, row))
