#!/usr/bin/env bash
# The packaging step's marker rewrite, end to end: a built executable reports the type recorded
# by pellucora-bundle-marker, and only that.
set -euo pipefail
tool=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$probe" "$work/probe"
[[ $("$work/probe") == unknown ]]
[[ $("$tool" "$work/probe") == none ]]

for type in deb rpm appimage msi nsis; do
  "$tool" "$work/probe" "$type" >/dev/null
  [[ $("$work/probe") == "$type" ]] || { echo "probe reports $("$work/probe") after $type"; exit 1; }
  [[ $("$tool" "$work/probe") == "$type" ]]
done

"$tool" "$work/probe" none >/dev/null
[[ $("$work/probe") == unknown ]]
cmp -s "$probe" "$work/probe" || { echo "recording none did not restore the original bytes"; exit 1; }

# Refusals: an unknown type, and a file without a marker.
! "$tool" "$work/probe" exe 2>/dev/null
printf 'no marker' > "$work/plain"
! "$tool" "$work/plain" deb 2>/dev/null
echo ok
