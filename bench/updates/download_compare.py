#!/usr/bin/env python3
"""download_update into memory against `curl -o /dev/null`, both from one loopback HTTPS server.

Usage: download_compare.py <path to download_bench> [--size-mib N] [--rounds N]

Serves one random package with `openssl s_server -HTTP` (a complete answer with Content-Length,
as a release host sends it) under a throw-away certificate that both clients trust, alternates
the two clients, and prints medians of the whole processes: wall time, throughput, peak resident
memory. Goals: throughput ratio ours / curl >= 0.9; our peak resident memory <= 2.1 x the package
size + 40 MiB.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until_listening(port, limit=10.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("the HTTPS server did not start")


def run_with_usage(argv, env):
    """Wall seconds, peak resident KiB (from wait4) and standard output of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    output = process.stdout.read()
    errors = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(argv), output.decode(), errors.decode()))
    return elapsed, usage.ru_maxrss, output.decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("download_bench")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    size = args.size_mib * MIB

    with tempfile.TemporaryDirectory(prefix="pellucora-download-bench-") as work:
        certificate, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", certificate], check=True, capture_output=True)
        with open(os.path.join(work, "package"), "wb") as out:
            out.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      b"Content-Length: %d\r\n\r\n" % size)
            for _ in range(args.size_mib):
                out.write(os.urandom(MIB))

        port = free_port()
        server = subprocess.Popen(
            ["openssl", "s_server", "-HTTP", "-quiet", "-accept", "127.0.0.1:%d" % port,
             "-cert", certificate, "-key", key],
            cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        try:
            wait_until_listening(port)
            url = "https://127.0.0.1:%d/package" % port
            env = dict(os.environ, SSL_CERT_FILE=certificate)
            env.pop("SSL_CERT_DIR", None)
            ours = [args.download_bench, url]
            curl = ["curl", "--silent", "--show-error", "--fail", "--cacert", certificate,
                    "--output", "/dev/null", "--write-out", "%{size_download}", url]
            runs = {"ours": [], "ours_rss": [], "ours_inner": [], "curl": [], "curl_rss": []}
            run_with_usage(ours, env)  # warm-up: the file in the page cache, the server started
            for _ in range(args.rounds):
                wall, rss, output = run_with_usage(ours, env)
                received, inner = output.split()
                if int(received) != size:
                    sys.exit("download_bench received %s bytes, not %d" % (received, size))
                runs["ours"].append(wall)
                runs["ours_rss"].append(rss)
                runs["ours_inner"].append(float(inner))
                wall, rss, output = run_with_usage(curl, env)
                if int(output) != size:
                    sys.exit("curl received %s bytes, not %d" % (output, size))
                runs["curl"].append(wall)
                runs["curl_rss"].append(rss)
        finally:
            server.kill()
            server.wait()

    m = {name: statistics.median(values) for name, values in runs.items()}
    peak_mib = max(runs["ours_rss"]) / 1024
    limit_mib = 2.1 * args.size_mib + 40
    print("package %d MiB, %d rounds, alternating; medians" % (args.size_mib, args.rounds))
    print("%-22s %9s %12s %14s" % ("", "wall s", "MiB/s", "peak RSS MiB"))
    print("%-22s %9.3f %12.0f %14.1f" % ("download_update", m["ours"], args.size_mib / m["ours"],
                                         m["ours_rss"] / 1024))
    print("%-22s %9.3f %12.0f" % ("  (download alone)", m["ours_inner"],
                                  args.size_mib / m["ours_inner"]))
    print("%-22s %9.3f %12.0f %14.1f" % ("curl -o /dev/null", m["curl"], args.size_mib / m["curl"],
                                         m["curl_rss"] / 1024))
    print("throughput ratio ours / curl: %.2f (goal >= 0.9)" % (m["curl"] / m["ours"]))
    print("highest peak RSS %.1f MiB; limit 2.1 x %d MiB + 40 MiB = %.1f MiB" % (
        peak_mib, args.size_mib, limit_mib))


if __name__ == "__main__":
    main()
