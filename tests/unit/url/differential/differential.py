#!/usr/bin/env python3
"""Differential check of pellucora-url against Node.js's WHATWG URL.

Mutates the web-platform-tests URL inputs (fixed seed), runs every input
through both parsers and compares href and origin. Exit status: 0 when all
differences are explained, 1 otherwise (the test data missing included), 77 (skip) without node.

usage: differential.py PELLUCORA_URL NODE TESTDATA_JSON [COUNT] [SEED]
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import unicodedata

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))

# Pieces the mutations insert: URL syntax, escapes, IPv4/IPv6 and IDNA
# material, and characters the parser treats specially.
TOKENS = list("/\\:@?#%.[]^|&=+-_~!$'()*,;<> \t\n\"`{}aZ09xX") + [
    "%2e", "%2E", "..", ".", "xn--", "0x", "%00", "%41", "%zz", "::", "[::1]", "@@",
    "1.2.3.4", "0xff", "08", "999", ":8080", ":0", ":65536", "//", "\\\\", "C|", "c:",
    "\u00e9", "\u00df", "\u00ad", "\u200d", "\u200c", "\u3002", "\uff0e", "\uff10", "\uff21",
    "\u0661", "\u05d0", "\ufffd", "\U0001F600", "\u0130", "\u212a", "\u00a0", "\x00", "\x7f",
    "\x1f", "localhost",
]
# Assigned after Unicode 15.0, the version ICU 72 implements.
NEWER_UNICODE = {"\U0002EBF0": "15.1 (CJK Unified Ideographs Extension I)",
                 "\u1C89": "16.0 (Cyrillic capital letter TJE)"}
TOKENS += list(NEWER_UNICODE)

SPECIAL = {"http:", "https:", "ws:", "wss:", "ftp:", "file:"}

# Why Node 20's URL (ada 2.9) may differ from ours; each rule in explain()
# checks that a difference is exactly of its kind.
REASONS = {
    "caret": "newer URL Standard: '^' is percent-encoded in paths "
             "(urltestdata rows 730-731); Node 20 predates it",
    "opaque-space": "newer URL Standard: a space before '?' or '#' in an opaque path is "
                    "percent-encoded (urltestdata rows 277-283); Node 20 predates it",
    "dot-dot": "Node 20 fault: drops the empty last segment that a final '..' leaves in a "
               "non-special URL's path (https://url.spec.whatwg.org/#path-state)",
    "opaque-base": "Node 20 fault: resolves an input not starting with '#' against a base with "
                   "an opaque path (https://url.spec.whatwg.org/#no-scheme-state fails)",
    "bidi": "Node 20 fault: its IDNA accepts a host that breaks the RFC 5893 Bidi rule, which "
            "UTS #46 CheckBidi (on in https://url.spec.whatwg.org/#concept-domain-to-ascii) rejects",
    "unicode": "Unicode version: the host holds a code point assigned in Unicode {version}; "
               "ICU 72 implements Unicode 15.0",
}

SCHEMES = ["http:", "https:", "file:", "ws:", "wss:", "ftp:", "sc:", "blob:", "mailto:",
           "javascript:", "data:", "HTTP:", "pellucora:", "", "a+b-c.d:"]


def mutate(rng, rows):
    row = rng.choice(rows)
    text, base = row["input"], row.get("base")
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(8)
        pos = rng.randint(0, len(text))
        if kind <= 1:
            text = text[:pos] + rng.choice(TOKENS) + text[pos:]
        elif kind == 2 and text:
            end = min(len(text), pos + rng.randint(1, 3))
            text = text[:pos] + text[end:]
        elif kind == 3 and text:
            end = min(len(text), pos + rng.randint(1, 4))
            text = text[:pos] + rng.choice(TOKENS) + text[end:]
        elif kind == 4:
            end = min(len(text), pos + rng.randint(1, 8))
            text = text[:end] + text[pos:end] + text[end:]
        elif kind == 5:
            colon = text.find(":")
            text = rng.choice(SCHEMES) + (text[colon + 1:] if colon >= 0 else text)
        elif kind == 6:
            text = text.upper() if rng.random() < 0.5 else text.lower()
        else:
            other = rng.choice(rows)
            if rng.random() < 0.5:
                text = text[:pos] + other["input"][rng.randint(0, len(other["input"])):]
            else:
                base = other.get("base")
    return {"input": text, "base": base}


def opaque_path_start(href):
    """Index where an opaque path starts in href, or -1."""
    colon = href.find(":")
    return colon + 1 if colon >= 0 and not href[colon + 1:].startswith("/") else -1


def path_end(href):
    ends = [i for i in (href.find("?"), href.find("#")) if i >= 0]
    return min(ends) if ends else len(href)


def caret_normalised(href):
    end = path_end(href)
    return href[:end].replace("%5E", "^") + href[end:] if opaque_path_start(href) < 0 else href


def opaque_space_normalised(href):
    start, end = opaque_path_start(href), path_end(href)
    return href[:start] + href[start:end].replace("%20", " ") + href[end:] if start >= 0 else href


def cleaned(text):
    """The parser's own input clean-up: trim C0 controls and spaces, drop tabs and newlines."""
    return "".join(c for c in text.strip("".join(map(chr, range(0x21)))) if c not in "\t\n\r")


SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def bidi_rule_holds(label):
    """RFC 5893 section 2 for one label."""
    classes = [unicodedata.bidirectional(c) for c in label]
    if not classes:
        return True
    body_end = len(classes)
    while body_end > 1 and classes[body_end - 1] == "NSM":
        body_end -= 1
    last = classes[body_end - 1]
    if classes[0] in ("R", "AL"):
        allowed = {"R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM"}
        return (all(c in allowed for c in classes) and last in ("R", "AL", "EN", "AN")
                and not ("EN" in classes and "AN" in classes))
    if classes[0] == "L":
        allowed = {"L", "EN", "ES", "CS", "ET", "ON", "BN", "NSM"}
        return all(c in allowed for c in classes) and last in ("L", "EN")
    return False


def breaks_bidi_rule(hostname):
    """True when hostname (A-labels decoded) is a Bidi domain name with a label
    that breaks the Bidi rule, which UTS #46 CheckBidi makes an error."""
    labels = []
    for label in hostname.split("."):
        if label.lower().startswith("xn--"):
            try:
                label = label[4:].encode("ascii").decode("punycode")
            except (UnicodeError, ValueError):
                return False
        labels.append(label)
    bidi_domain = any(unicodedata.bidirectional(c) in ("R", "AL", "AN") for l in labels for c in l)
    return bidi_domain and not all(bidi_rule_holds(l) for l in labels)


def explain(case, ours, node):
    """The reason for a difference that is not a fault of ours, or None."""
    ours_failed, node_failed = ours.get("failure", False), node.get("failure", False)
    if not ours_failed and not node_failed and ours["origin"] == node["origin"]:
        if "^" in case["input"] and caret_normalised(ours["href"]) == caret_normalised(node["href"]):
            return REASONS["caret"]
        if (" " in case["input"] and
                opaque_space_normalised(ours["href"]) == opaque_space_normalised(node["href"])):
            return REASONS["opaque-space"]
        if opaque_path_start(ours["href"]) < 0 and ours["pathname"] == "/" and ".." in case["input"].replace("%2e", ".").replace("%2E", "."):
            slash = ours["href"].find("/", len(ours["protocol"]) + 2)
            if ours["protocol"] not in SPECIAL and ours["href"][:slash] + ours["href"][slash + 1:] == node["href"]:
                return REASONS["dot-dot"]
    if ours_failed and not node_failed:
        text = cleaned(case["input"])
        base = case.get("base")
        if (base is not None and opaque_path_start(base) >= 0 and not SCHEME.match(text)
                and not text.startswith("#")):
            return REASONS["opaque-base"]
        if breaks_bidi_rule(node["hostname"]):
            return REASONS["bidi"]
        for token, version in NEWER_UNICODE.items():
            if token in case["input"]:
                return REASONS["unicode"].format(version=version)
    return None


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    probe, node, testdata = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 4000
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 20240611
    if not node or not os.path.exists(node):
        print(f"SKIP: node not found ({node!r})")
        return SKIP
    if not os.path.exists(testdata):
        print(f"web-platform-tests URL data not found at {testdata}")
        return 1

    with open(testdata, encoding="utf-8") as f:
        rows = [r for r in json.load(f) if isinstance(r, dict)]
    rng = random.Random(seed)
    cases = [{"input": r["input"], "base": r.get("base")} for r in rows]
    cases += [mutate(rng, rows) for _ in range(count)]

    with tempfile.TemporaryDirectory() as tmp:
        corpus = os.path.join(tmp, "corpus.jsonl")
        with open(corpus, "w", encoding="utf-8") as f:
            for case in cases:
                f.write(json.dumps(case, ensure_ascii=True) + "\n")
        with open(corpus, "rb") as f:
            ours_out = subprocess.run([probe, "--json-input"], stdin=f, capture_output=True,
                                      check=True, timeout=300).stdout
        node_out = subprocess.run([node, os.path.join(HERE, "node_url.js"), corpus],
                                  capture_output=True, check=True, timeout=300).stdout
    ours_all = [json.loads(l) for l in ours_out.decode("utf-8").splitlines()]
    node_all = [json.loads(l) for l in node_out.decode("utf-8").splitlines()]
    if len(ours_all) != len(cases) or len(node_all) != len(cases):
        print(f"FAIL: output lengths {len(ours_all)} / {len(node_all)} for {len(cases)} inputs")
        return 1

    agree, explained, unexplained = 0, [], []
    for case, ours, theirs in zip(cases, ours_all, node_all):
        same = (ours.get("failure", False) == theirs.get("failure", False) and
                ours.get("href") == theirs.get("href") and ours.get("origin") == theirs.get("origin"))
        if same:
            agree += 1
            continue
        reason = explain(case, ours, theirs)
        entry = (case, ours.get("href", "<failure>"), theirs.get("href", "<failure>"),
                 ours.get("origin"), theirs.get("origin"))
        (explained if reason else unexplained).append((reason,) + entry)

    for reason, case, ours_href, node_href, _, _ in explained:
        print(f"explained: {json.dumps(case, ensure_ascii=True)}\n  ours {ours_href!r}\n  node {node_href!r}\n  ({reason})")
    for _, case, ours_href, node_href, ours_origin, node_origin in unexplained:
        print(f"DIFFERENT: {json.dumps(case, ensure_ascii=True)}\n  ours {ours_href!r} {ours_origin!r}\n  node {node_href!r} {node_origin!r}")
    print(f"differential: {len(cases)} inputs (seed {seed}), {agree} agree, "
          f"{len(explained)} explained, {len(unexplained)} unexplained")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
