#!/usr/bin/env python3
"""Runs the pellucora-url probe on a few lines and checks its JSON output.

usage: probe_test.py PATH_TO_PELLUCORA_URL
"""
import json
import subprocess
import sys

PROBE = sys.argv[1]
failures = []


def run(args, lines):
    result = subprocess.run([PROBE, *args], input="".join(l + "\n" for l in lines),
                            capture_output=True, text=True, timeout=30)
    return result.returncode, [json.loads(l) for l in result.stdout.splitlines()], result.stderr


def expect(label, actual, expected):
    if actual != expected:
        failures.append(f"{label}: got {actual!r}, want {expected!r}")


status, objects, _ = run([], [
    "HTTPS://User:Pw@EXAMPLE.com:443/a/../b?q=1#frag",
    "pellucora://AUTH?u=x",
    "about:blank",
    "no scheme here",
    "http://[0:0::1]:8080/",
])
expect("exit status", status, 0)
expect("line count", len(objects), 5)
expect("full object", objects[0], {
    "input": "HTTPS://User:Pw@EXAMPLE.com:443/a/../b?q=1#frag",
    "href": "https://User:Pw@example.com/b?q=1#frag",
    "origin": "https://example.com",
    "protocol": "https:",
    "username": "User",
    "password": "Pw",
    "host": "example.com",
    "hostname": "example.com",
    "port": "",
    "pathname": "/b",
    "search": "?q=1",
    "hash": "#frag",
    "origin_text": "https://example.com",
})
expect("custom scheme origin", objects[1]["origin"], "null")
expect("custom scheme origin_text", objects[1]["origin_text"], "pellucora://AUTH")
expect("no host gives null origin_text", objects[2]["origin_text"], None)
expect("failure", objects[3], {"input": "no scheme here", "failure": True})
expect("ipv6 origin_text", objects[4]["origin_text"], "http://[::1]:8080")

status, objects, _ = run(["--base", "https://example.com/dir/page"], ["../up?x", "#f"])
expect("base exit status", status, 0)
expect("relative href", [o["href"] for o in objects],
       ["https://example.com/up?x", "https://example.com/dir/page#f"])

status, objects, _ = run(["--json-input"], [
    json.dumps("tab\tinside:x"),
    json.dumps({"input": "b", "base": "sc://host/a"}),
    json.dumps({"input": "b", "base": "not a base"}),
])
expect("json input href", [o.get("href") for o in objects], ["tabinside:x", "sc://host/b", None])
expect("json input bad base fails", objects[2].get("failure"), True)

status, objects, stderr = run(["--base", "::not a url"], ["x"])
expect("bad base exit status", status, 2)
expect("bad base writes nothing", objects, [])
if "--base" not in stderr:
    failures.append(f"bad base message does not name --base: {stderr!r}")

for failure in failures:
    print("FAIL", failure)
print("probe checks:", "ok" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
