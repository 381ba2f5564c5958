"""The WebView2 runtime double itself, before any program uses it: webview2_double_probe.exe
loads it from where install_runtime put it and drives it as the program does; the double's log
must show every call the probe made and the events it raised, in order."""

import json
import os
import pathlib
import shutil
import tempfile
import unittest

from webview2_double import DEFAULT_VERSION, Engine, install_runtime, remove_runtime
from wine_support import Copy

PROBE = os.environ["PELLUCORA_WEBVIEW2_DOUBLE_PROBE"]


class Probe(unittest.TestCase):
    def test_the_double_logs_the_calls_and_raises_navigation_events_later_from_the_message_loop(
        self,
    ):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="pellucora-webview2-probe-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        engine = Engine()
        self.addCleanup(engine.remove)
        runtime = install_runtime()
        self.addCleanup(remove_runtime)

        probe = Copy(folder, "probe", PROBE, runtime + r"\EBWebView\x64\EmbeddedBrowserWebView.dll",
                     env={**os.environ, **engine.environment()})
        self.addCleanup(probe.stop)
        engine.wait_for_event("navigation_completed", view=1)
        # The probe ends once it has the message, after answering it.
        engine.send(do="message", view=1, json=json.dumps("quit"))
        self.assertEqual(probe.wait(), (0, ""))

        probe.out.seek(0)
        self.assertEqual(probe.out.read().strip(), DEFAULT_VERSION)
        self.assertEqual(engine.events(), [
            {"event": "environment", "checked": False, "runtime_type": 0,
             "user_data_folder": "C:\\probe-user-data", "additional_browser_arguments": "--probe",
             "language": "en-US", "target_compatible_browser_version": "86.0.616.0",
             "result": "S_OK"},
            {"event": "controller", "view": 1},
            {"event": "navigate", "view": 1, "uri": "https://app.example/cancel-me"},
            {"event": "navigate", "view": 1, "uri": "https://app.example/start"},
            {"event": "navigation_starting", "view": 1, "uri": "https://app.example/cancel-me",
             "redirected": False, "cancelled": True},
            {"event": "navigation_starting", "view": 1, "uri": "https://app.example/start",
             "redirected": False, "cancelled": False},
            {"event": "navigation_completed", "view": 1, "uri": "https://app.example/start"},
            {"event": "posted_string", "view": 1, "message": "bye"},
            {"event": "message_delivered", "view": 1},
            {"event": "closed", "view": 1},
        ])


if __name__ == "__main__":
    unittest.main()
