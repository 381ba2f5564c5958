#!/usr/bin/env bash
# Runs bench_url and Node.js's URL (node_bench.js) on the same URL lists,
# alternating for ROUNDS rounds in this run, and prints the best ns per URL of
# each side and the ratio (the best of several rounds is the figure least
# disturbed by other load on the machine).
#
#   bench/url/compare.sh [BUILD_DIR] [ROUNDS]     (default: build/default, 3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/default}
rounds=${2:-3}
bench=$build/bench/url/bench_url
testdata=$root/tests/unit/url/data/urltestdata.json

[[ -x $bench ]] || { echo "compare.sh: $bench not built" >&2; exit 1; }
command -v node >/dev/null || { echo "compare.sh: node not found" >&2; exit 1; }
[[ -f $testdata ]] || { echo "compare.sh: $testdata not found" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The web-platform-tests inputs with their bases, all rows and the rows that
# are expected to parse, as JSON lines.
python3 - "$testdata" "$tmp" <<'PY'
import json, sys
rows = [r for r in json.load(open(sys.argv[1], encoding="utf-8")) if isinstance(r, dict)]
for name, keep in (("all", lambda r: True), ("valid", lambda r: not r.get("failure"))):
    with open(f"{sys.argv[2]}/{name}.jsonl", "w", encoding="utf-8") as out:
        for r in filter(keep, rows):
            out.write(json.dumps({"input": r["input"], "base": r.get("base")}) + "\n")
PY

lists=("UrlTestData=$tmp/all.jsonl" "UrlTestDataValid=$tmp/valid.jsonl"
       "NavigationTargets=$here/navigation_targets.txt")

for ((round = 1; round <= rounds; round++)); do
  "$bench" "${lists[@]/#/--list=}" --benchmark_min_time=1 --benchmark_format=json \
    >"$tmp/ours.$round.json"
  node "$here/node_bench.js" "${lists[@]}" >"$tmp/node.$round.json"
done

python3 - "$tmp" "$rounds" <<'PY'
import json, sys
tmp, rounds = sys.argv[1], int(sys.argv[2])
ours, node = {}, {}
for r in range(1, rounds + 1):
    for b in json.load(open(f"{tmp}/ours.{r}.json"))["benchmarks"]:
        name = b["name"][3:].split("/")[0]
        ours[name] = min(ours.get(name, float("inf")), b["ns_per_url"])
    for name, ns in json.load(open(f"{tmp}/node.{r}.json")).items():
        node[name] = min(node.get(name, float("inf")), ns)
print(f"best of {rounds} alternating rounds")
print(f"{'list':<20}{'ours ns/URL':>14}{'node ns/URL':>14}{'node/ours':>12}")
for name, ns in ours.items():
    print(f"{name:<20}{ns:>14.1f}{node[name]:>14.1f}{node[name] / ns:>11.2f}x")
PY
