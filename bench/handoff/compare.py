#!/usr/bin/env python3
"""What a later launch of pellucora-core costs (one that finds a running copy, hands it its
command line and ends), against a bare C program that only starts and exits, measured side
by side in one run; and how long the running copy takes to act on a handed-over deep link.

  xvfb-run -a -s "-screen 0 1920x1200x24" \\
    python3 bench/handoff/compare.py <pellucora-core> <handoff_bare> [--pairs N] [--runs N]

A first copy runs on the X display against a loopback server for the whole run, with its
own throw-away HOME, XDG_* folders and XDG_RUNTIME_DIR. Then:

  launch      wall time (posix_spawn to waitpid) and peak RSS (GNU time's %M) of a
              later launch whose argument is a deep link to the shown page plus a fragment,
              of the bare program, and of the bare program with pellucora-core's own shared
              libraries preloaded (LD_PRELOAD: the cost of loading and relocating those
              libraries and running their constructors, nothing else). N rounds after one
              warm-up round, in rotating order; medians and ratios to the bare program.
  engine      one later launch under strace -f: its connect() calls, the processes it
              started, and the files it opened other than shared libraries.
  latency     over N deep links to a new document each, each sent once the page before it
              has loaded:
              exec to request: exec of a later launch to the server receiving the request
                for the link's target (the later launch's own start-up, the handoff, the
                running copy's handling, the engine's script run, navigation and request);
              message to answer: a message framed as a later launch frames it, written
                straight to the endpoint, to its answer byte (the running copy reads it and
                answers; it delivers the link and asks the engine to evaluate the script
                after answering);
              message to request: the same message to the server receiving the request.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

APP_ID = "com.pellucora.core"
HANDOFF_TAG = 1543
START_PAGE = "/index.html"
LANDING_PAGE = "/api/auth/landing.html"
# Reports its load, so that each deep link of the latency runs finds a settled page: one
# that arrives while the previous navigation is still between request and commit can be
# lost (the script runs in the document that is about to go).
LOADED = "/loaded"
PAGE = (b"<!doctype html><meta charset='utf-8'><title>handoff bench</title><p>page<script>"
        b"addEventListener('load', () => fetch('" + LOADED.encode() + b"' + location.search));"
        b"</script>")
START_LIMIT = 30.0
LAUNCH_LIMIT = 15.0
REQUEST_LIMIT = 10.0
# The X server's socket: a display connection is a connect() to this path (or to the
# abstract name "@/tmp/.X11-unix/X<n>").
X11_SOCKET_DIR = "/tmp/.X11-unix"
ENGINE_NAMES = re.compile(r"webkit|javascriptcore|gtk|gdk|X11|xcb|fontconfig|dbus", re.I)


class PageServer:
    """Serves one small page at every path and notes when each request arrives."""

    def __init__(self):
        self._arrivals = {}
        self._changed = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                arrived = time.perf_counter()
                with server._changed:
                    server._arrivals.setdefault(self.path, arrived)
                    server._changed.notify_all()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(PAGE)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    self.wfile.write(PAGE)
                except ConnectionError:
                    pass  # a navigation that the next one replaced

            def log_message(self, *args):
                pass

        self._httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self._httpd.server_address[1]}{path}"

    def arrival(self, path, limit=REQUEST_LIMIT):
        deadline = time.monotonic() + limit
        with self._changed:
            while path not in self._arrivals:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no request for {path} within {limit:g} s")
                self._changed.wait(left)
            return self._arrivals[path]

    def stop(self):
        self._httpd.shutdown()


def deep_link(target):
    return "pellucora://auth?u=" + urllib.parse.quote(target, safe="")


def environment(root, start_url):
    inherited = ("PATH", "DISPLAY", "XAUTHORITY")
    env = {name: os.environ[name] for name in inherited if name in os.environ}
    for name, folder in (("HOME", "home"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                         ("XDG_RUNTIME_DIR", "runtime")):
        path = root / folder
        path.mkdir(mode=0o700)
        env[name] = str(path)
    env.update(LANG="C.UTF-8", NO_AT_BRIDGE="1", PELLUCORA_DESK_URL=start_url)
    return env


def timed_run(command, env):
    """Wall seconds from just before exec to the end, and the exit status. posix_spawn
    keeps the spawning overhead small and the same for every program."""
    quiet = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
             (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
             (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    started = time.perf_counter()
    pid = os.posix_spawn(command[0], command, env, file_actions=quiet)
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - started, os.waitstatus_to_exitcode(status)


def peak_rss(command, env, workdir):
    """Peak RSS in KiB, from GNU time. wait4's ru_maxrss cannot serve here: a child of
    this interpreter carries the interpreter's own high-water mark across exec."""
    report = workdir / "time.out"
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(report), *command], env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=LAUNCH_LIMIT)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} ended with status {done.returncode}")
    return int(report.read_text().split()[-1])


def needed_libraries(binary):
    dynamic = subprocess.run(["readelf", "-d", str(binary)], capture_output=True, text=True,
                             check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def median_ms(values):
    return statistics.median(values) * 1000


def measure_launches(binary, bare, env, landing, rounds, workdir):
    preload_env = dict(env, LD_PRELOAD=" ".join(needed_libraries(binary)))
    kinds = {
        "later launch": (lambda n: [str(binary), deep_link(f"{landing}#round-{n}")], env),
        "bare program": (lambda n: [str(bare)], env),
        "bare + pellucora-core's libraries preloaded": (lambda n: [str(bare)], preload_env),
    }
    names = list(kinds)
    results = {name: [] for name in names}
    for n in range(rounds + 1):
        order = names[n % len(names):] + names[:n % len(names)]
        for name in order:
            command, kind_env = kinds[name]
            wall, status = timed_run(command(n), kind_env)
            if status != 0:
                raise RuntimeError(f"{name} ended with status {status}")
            rss = peak_rss(command(n), kind_env, workdir)
            if n > 0:
                results[name].append((wall, rss))
    bare_wall = statistics.median(w for w, _ in results["bare program"])
    bare_rss = statistics.median(r for _, r in results["bare program"])
    print(f"launch: medians of {rounds} rounds (after one warm-up round), rotating order")
    print(f"  {'':46} {'wall ms':>9} {'x bare':>7} {'peak RSS KiB':>13} {'x bare':>7}")
    for name in names:
        wall = statistics.median(w for w, _ in results[name])
        rss = statistics.median(r for _, r in results[name])
        print(f"  {name:46} {wall * 1000:9.2f} {wall / bare_wall:7.1f} {rss:13.0f} "
              f"{rss / bare_rss:7.1f}")
    later = statistics.median(w for w, _ in results["later launch"])
    print(f"  goal: later launch under 3x the bare program's wall time: "
          f"{'met' if later < 3 * bare_wall else 'NOT met'} ({later / bare_wall:.1f}x)")


def trace(command, env, output):
    """Runs command under strace -f; returns what it connected to, executed, started and
    opened."""
    subprocess.run(["strace", "-f", "-qq", "-o", str(output),
                    "-e", "trace=connect,openat,execve,fork,vfork,clone,clone3", *command],
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=LAUNCH_LIMIT)
    lines = output.read_text().splitlines()
    clones = [line for line in lines if re.search(r" (clone3?|fork|vfork)\(", line)]
    opened = [re.search(r'openat\([^,]+, "([^"]+)"', line).group(1)
              for line in lines if " openat(" in line and " = -1 " not in line]
    libraries = [path for path in opened if re.search(r"\.so(\.[0-9.]+)?$", path)]
    return {
        # An abstract address is shown as sun_path=@"...".
        "connects": [match.group(1) + match.group(2) for line in lines if " connect(" in line
                     for match in [re.search(r'sun_path=(@?)"([^"]*)"', line)] if match],
        "execs": [line for line in lines if " execve(" in line],
        "processes": [line for line in clones if "CLONE_THREAD" not in line],
        "threads": [line for line in clones if "CLONE_THREAD" in line],
        "libraries": libraries,
        "others": [p for p in opened if p not in libraries and not p.endswith("ld.so.cache")],
    }


def x_connections(traced):
    return [path for path in traced["connects"] if X11_SOCKET_DIR in path]


def show_engine_evidence(binary, env, landing, workdir):
    if not shutil.which("strace"):
        print("engine: strace not found, skipped")
        return
    later = trace([str(binary), deep_link(f"{landing}#strace")], env, workdir / "later.strace")
    engine_libraries = sorted({Path(p).name for p in later["libraries"]
                               if re.search(r"webkit|javascriptcore|gtk-3|gdk-3", p)})
    suspicious = [path for path in later["others"] if ENGINE_NAMES.search(path)]
    print("engine: one later launch under strace -f (connect, openat, execve, fork, clone)")
    print(f"  connect() calls: {later['connects']}")
    print(f"  connections to the X server ({X11_SOCKET_DIR}): {len(x_connections(later))}")
    print(f"  programs executed: {len(later['execs'])} (the later launch itself)")
    print(f"  processes started: {len(later['processes'])}; "
          f"threads started: {len(later['threads'])}")
    print(f"  shared libraries opened by the dynamic loader: {len(later['libraries'])}, "
          f"among them {', '.join(engine_libraries)}")
    print(f"  other files opened: {later['others']}")
    print(f"  of those, GTK/WebKit/X/fontconfig/D-Bus files: {suspicious or 'none'}")
    if shutil.which("xwininfo"):
        # The same count on an ordinary X client shows that a display connection is seen.
        control = trace(["xwininfo", "-root"], env, workdir / "control.strace")
        print(f"  control, xwininfo -root: connections to the X server: "
              f"{x_connections(control)}")


def send_message(endpoint, arguments):
    """Writes one handoff message as a later launch frames it; returns the seconds from
    the write to the answer byte, and the moment of the write."""
    payload = b"/" + b"".join(b"\0" + a.encode() for a in arguments)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(LAUNCH_LIMIT)
        s.connect(str(endpoint))
        sent = time.perf_counter()
        s.sendall(struct.pack("<QI", HANDOFF_TAG, len(payload)) + payload)
        if s.recv(1) != b"\1":
            raise RuntimeError("the running copy did not answer")
        return time.perf_counter() - sent, sent


def measure_latency(binary, env, server, endpoint, runs):
    exec_to_request, message_to_answer, message_to_request = [], [], []
    for n in range(runs):
        path = f"{LANDING_PAGE}?launch={n}"
        started = time.perf_counter()
        _, status = timed_run([str(binary), deep_link(server.url(path))], env)
        if status != 0:
            raise RuntimeError(f"a later launch ended with status {status}")
        exec_to_request.append(server.arrival(path) - started)
        server.arrival(f"{LOADED}?launch={n}")
    for n in range(runs):
        path = f"{LANDING_PAGE}?message={n}"
        answered, sent = send_message(endpoint, [str(binary), deep_link(server.url(path))])
        message_to_answer.append(answered)
        message_to_request.append(server.arrival(path) - sent)
        server.arrival(f"{LOADED}?message={n}")
    print(f"latency: medians over {runs} deep links to a new document each")
    for name, values in (("exec of a later launch to request", exec_to_request),
                         ("message to answer (running copy's handling)", message_to_answer),
                         ("message to request", message_to_request)):
        print(f"  {name:46} {median_ms(values):9.2f} ms   "
              f"(min {min(values) * 1000:.2f}, max {max(values) * 1000:.2f})")


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", type=Path)
    parser.add_argument("bare", type=Path)
    parser.add_argument("--pairs", type=int, default=30, help="rounds of the launch comparison")
    parser.add_argument("--runs", type=int, default=100, help="deep links per latency figure")
    args = parser.parse_args()
    args.binary, args.bare = args.binary.resolve(), args.bare.resolve()
    if "DISPLAY" not in os.environ:
        sys.exit("compare.py: no DISPLAY; run it under xvfb-run (see its header)")

    workdir = Path(tempfile.mkdtemp(prefix="pellucora-handoff-bench-"))
    server = PageServer()
    env = environment(workdir, server.url(START_PAGE))
    landing = server.url(LANDING_PAGE)
    first = subprocess.Popen([str(args.binary), deep_link(landing)], env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        server.arrival(LANDING_PAGE, START_LIMIT)
        endpoint = Path(env["XDG_RUNTIME_DIR"]) / f"{APP_ID}-sic"
        print(f"load average at start: {load_average()}")
        measure_launches(args.binary, args.bare, env, landing, args.pairs, workdir)
        show_engine_evidence(args.binary, env, landing, workdir)
        measure_latency(args.binary, env, server, endpoint, args.runs)
        if first.poll() is not None:
            raise RuntimeError("the first copy ended during the run")
        print(f"load average at end: {load_average()}")
    finally:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(first.pid, sig)
                first.wait(timeout=LAUNCH_LIMIT)
                break
            except ProcessLookupError:
                break
            except subprocess.TimeoutExpired:
                continue
        server.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
