"""Paths the suite is given on its command line, set once before any case runs."""

from dataclasses import dataclass
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent.parent / "fixtures"


@dataclass(frozen=True)
class Settings:
    binary: Path
    close_window: Path
    link_shim: Path
    artifacts: Path


_current = None


def configure(settings):
    global _current
    _current = settings


def current():
    if _current is None:
        raise RuntimeError("the e2e settings were not configured (run cases through run_case.py)")
    return _current
