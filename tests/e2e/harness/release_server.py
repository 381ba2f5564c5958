"""The loopback HTTPS release server that the self-update build asks for its manifest
and package. It answers each path from a table the case sets and records every request."""

import threading
from dataclasses import dataclass
from http.server import BaseHTTPRequestHandler

from . import waiting
from .background_server import BackgroundServer

MANIFEST_PATH = "/desktop/latest.json"


@dataclass(frozen=True)
class Answer:
    status: int
    body: bytes = b""
    content_type: str = "application/octet-stream"


@dataclass(frozen=True)
class ReleaseRequest:
    path: str
    accept: str
    user_agent: str


class ReleaseServer(BackgroundServer):
    def __init__(self, port, key_pair, answers):
        self._answers = dict(answers)
        self._requests = []
        self._lock = threading.Lock()
        super().__init__(self._handler(), port, (key_pair.certificate, key_pair.key))

    def requests(self):
        with self._lock:
            return list(self._requests)

    def paths(self):
        return [request.path for request in self.requests()]

    def wait_for_request(self, path, limit=waiting.START_LIMIT):
        return waiting.wait_for(f"a request for {path}",
                                lambda: next((r for r in self.requests() if r.path == path), None),
                                limit)

    def _handler(self):
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                with server._lock:
                    server._requests.append(ReleaseRequest(
                        self.path, self.headers.get("Accept", ""),
                        self.headers.get("User-Agent", "")))
                answer = server._answers.get(self.path, Answer(404, b"not found", "text/plain"))
                self.send_response(answer.status)
                if answer.status != 204:
                    self.send_header("Content-Type", answer.content_type)
                    self.send_header("Content-Length", str(len(answer.body)))
                self.end_headers()
                if answer.status != 204:
                    self.wfile.write(answer.body)

            def log_message(self, *args):
                pass

        return Handler
