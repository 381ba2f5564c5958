"""Drives the real pellucora-core binary under Xvfb against loopback servers."""
