"""A loopback HTTP(S) server answering on a thread of its own until stopped."""

import ssl
import sys
import threading
from http.server import ThreadingHTTPServer

from . import waiting


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # The view and the program drop connections when they navigate, give up or end.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


class BackgroundServer:
    def __init__(self, handler, port=0, tls=None):
        """tls, a (certificate, key) pair of paths, makes it an HTTPS server."""
        self._httpd = _QuietServer(("127.0.0.1", port), handler)
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self._httpd.socket = context.wrap_socket(self._httpd.socket, server_side=True)
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)

    @property
    def port(self):
        return self._httpd.server_address[1]

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._httpd.shutdown()
        self._httpd.server_close()
        self._thread.join(timeout=waiting.DEFAULT_LIMIT)
