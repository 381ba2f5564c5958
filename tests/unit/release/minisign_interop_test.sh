#!/usr/bin/env bash
# Keys and signatures pass between pellucora-release and the minisign command-line tool in both
# directions. Passwords reach minisign on standard input, which it reads when that is no terminal.
#   minisign_interop_test.sh <pellucora-release> <case>
set -euo pipefail

tool=$1
case_name=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/pellucora-interop-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'package bytes\n' > package.deb
tab=$'\t'

fail() { echo "FAIL: $*" >&2; exit 1; }

# minisign -V succeeds and shows this trusted comment.
minisign_accepts() {
  local public_key=$1 expected_comment=$2 output
  output=$(minisign -V -p "$public_key" -m package.deb) || fail "minisign -V refused: $output"
  grep -qxF "Trusted comment: $expected_comment" <<<"$output" ||
    fail "minisign showed another trusted comment: $output"
}

# pellucora-release verify succeeds and shows this trusted comment.
tool_accepts() {
  local public_key=$1 expected_comment=$2 output
  shift 2
  output=$("$tool" verify -p "$public_key" package.deb "$@") || fail "verify refused: $output"
  [[ $output == "package.deb: verified; trusted comment: $expected_comment" ]] ||
    fail "verify printed: $output"
}

tool_comment() { sed -n 's/^trusted comment: //p' package.deb.minisig; }

case $case_name in
  tool_signatures_verify_with_minisign)
    "$tool" keygen --no-password -p k.pub -s k.sec >/dev/null
    "$tool" sign -s k.sec package.deb --version 0.5.0 >/dev/null
    [[ $(tool_comment) =~ ^timestamp:[0-9]+${tab}file:package\.deb${tab}version:0\.5\.0$ ]] ||
      fail "trusted comment: $(tool_comment)"
    minisign_accepts k.pub "$(tool_comment)"
    # -H: minisign insists on the prehashed form, which is the default.
    minisign -V -H -p k.pub -m package.deb >/dev/null || fail "not prehashed"
    "$tool" sign -s k.sec package.deb --legacy >/dev/null
    minisign_accepts k.pub "$(tool_comment)"
    ;;
  minisign_signatures_verify_with_tool)
    minisign -G -W -p m.pub -s m.key >/dev/null
    comment="timestamp:1765800000${tab}file:package.deb${tab}version:v0.5.0"
    minisign -S -s m.key -m package.deb -t "$comment" </dev/null >/dev/null
    tool_accepts m.pub "$comment" --version 0.5.0
    minisign -S -l -s m.key -m package.deb -t "legacy" </dev/null >/dev/null
    tool_accepts m.pub "legacy"
    ;;
  minisign_password_key_signature_verifies_with_tool)
    printf 'a password\na password\n' | minisign -G -p m.pub -s m.key >/dev/null 2>&1
    printf 'a password\n' | minisign -S -s m.key -m package.deb -t "with a password" >/dev/null 2>&1
    tool_accepts m.pub "with a password"
    ;;
  tool_key_without_password_signs_with_minisign)
    "$tool" keygen --no-password -p k.pub -s k.sec >/dev/null
    minisign -S -s k.sec -m package.deb -t "signed by minisign" </dev/null >/dev/null
    minisign_accepts k.pub "signed by minisign"
    tool_accepts k.pub "signed by minisign"
    ;;
  tool_key_with_password_signs_with_minisign)
    printf 'a password\n' | "$tool" keygen -p k.pub -s k.sec >/dev/null
    printf 'a password\n' | minisign -S -s k.sec -m package.deb -t "signed by minisign" >/dev/null 2>&1 ||
      fail "minisign could not use the key"
    minisign_accepts k.pub "signed by minisign"
    tool_accepts k.pub "signed by minisign"
    ;;
  minisign_secret_keys_sign_with_tool)
    minisign -G -W -p plain.pub -s plain.key >/dev/null
    "$tool" sign -s plain.key package.deb >/dev/null
    minisign_accepts plain.pub "$(tool_comment)"
    printf 'a password\na password\n' | minisign -G -p locked.pub -s locked.key >/dev/null 2>&1
    printf 'a password\n' | "$tool" sign -s locked.key package.deb --version 0.5.0 >/dev/null
    minisign_accepts locked.pub "$(tool_comment)"
    ;;
  wrong_password_for_a_minisign_key_is_refused)
    printf 'a password\na password\n' | minisign -G -p locked.pub -s locked.key >/dev/null 2>&1
    status=0
    error=$(printf 'another password\n' | "$tool" sign -s locked.key package.deb 2>&1 >/dev/null) ||
      status=$?
    [[ $status == 1 ]] || fail "exit status $status"
    [[ $error == 'pellucora-release: wrong password for the secret key `locked.key`' ]] ||
      fail "error: $error"
    [[ ! -e package.deb.minisig ]] || fail "a signature was written"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
