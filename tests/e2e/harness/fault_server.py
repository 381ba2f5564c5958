"""A release server that misbehaves on purpose, reached as an HTTPS proxy.

The self-update build asks a fixed loopback port for its release. To run many cases side by
side, each program is given this server as its https_proxy: the program's HTTP client opens a
CONNECT tunnel here, the server accepts it for whatever target was named, speaks TLS inside it
with the loopback certificate and answers the one request on it with the answer its path is
given. An answer is a function that writes to the TLS connection as it likes: cut the body, reset
the connection, drip bytes, never end.
"""

import socket
import ssl
import struct
import threading
import time

CHUNK = 1 << 20


def _read_head(connection):
    head = bytearray()
    while not head.endswith(b"\r\n\r\n"):
        byte = connection.recv(1)
        if not byte:
            raise ConnectionError("closed before the end of the request head")
        head += byte
        if len(head) > 65536:
            raise ConnectionError("request head too long")
    return bytes(head)


def _headers(connection, length=None, content_type="application/octet-stream"):
    lines = ["HTTP/1.1 200 OK", f"Content-Type: {content_type}", "Connection: close"]
    if length is not None:
        lines.append(f"Content-Length: {length}")
    connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())


def _reset(connection):
    """Ends the connection with a TCP reset instead of an orderly close."""
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def whole(body, content_type="application/octet-stream"):
    def answer(connection):
        _headers(connection, len(body), content_type)
        connection.sendall(body)
    return answer


def reset_midway(body):
    """Announces the whole body, sends half of it, then resets the connection."""
    def answer(connection):
        _headers(connection, len(body))
        connection.sendall(body[:len(body) // 2])
        time.sleep(0.2)
        _reset(connection)
    return answer


def announced(body, length):
    """Announces `length` bytes, sends `body` (shorter or longer), then closes."""
    def answer(connection):
        _headers(connection, length)
        connection.sendall(body)
        time.sleep(0.2)
    return answer


def drip(body, seconds):
    """Announces the whole body and sends one byte a second for `seconds`, then closes."""
    def answer(connection):
        _headers(connection, len(body))
        for index in range(seconds):
            connection.sendall(body[index:index + 1])
            time.sleep(1)
    return answer


def endless(length=None, content_type="application/octet-stream"):
    """Sends spaces until the client hangs up, announcing `length` or no length at all."""
    def answer(connection):
        _headers(connection, length, content_type)
        chunk = b" " * CHUNK
        while True:
            connection.sendall(chunk)
    return answer


class FaultServer:
    def __init__(self, key_pair, answers):
        self._answers = dict(answers)
        self._paths = []
        self._lock = threading.Lock()
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(key_pair.certificate, key_pair.key)
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._thread = threading.Thread(target=self._serve, daemon=True)

    @property
    def proxy(self):
        return f"http://127.0.0.1:{self._listener.getsockname()[1]}"

    def paths(self):
        with self._lock:
            return list(self._paths)

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._listener.close()
        self._thread.join(timeout=5)

    def _serve(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._handle, args=(connection,), daemon=True).start()

    def _handle(self, connection):
        try:
            if not _read_head(connection).startswith(b"CONNECT "):
                return
            connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            connection = self._context.wrap_socket(connection, server_side=True)
            path = _read_head(connection).split(b" ")[1].decode()
            with self._lock:
                self._paths.append(path)
            answer = self._answers.get(path)
            if answer is None:
                connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                   b"Connection: close\r\n\r\n")
            else:
                answer(connection)
        except (OSError, ssl.SSLError):
            pass  # the client hung up, as it should on a body it refuses
        finally:
            connection.close()
