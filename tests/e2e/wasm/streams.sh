#!/usr/bin/env bash
# quorin on wasm32 against the native quorin for redirections that change
# what quorin writes: a standard stream closed, output to a full device,
# input from /dev/null. Each row must give the same standard output,
# standard error and status under both.
#
#   streams.sh NATIVE_QUORIN WASM_QUORIN QUORIN_ASM EXAMPLES_DIR
set -uo pipefail
native=$(realpath "$1") wasm=$(realpath "$2") asm=$(realpath "$3") examples=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$asm" -o "$work/hello.qr" "$examples/hello.qasm" && "$asm" -o "$work/reverse.qr" "$examples/reverse.qasm" || exit 2

# row NAME PROGRAM REDIRECTIONS: runs both and compares.
passed=0 failed=0
row() {
  local name=$1 program=$2 redirect=$3 q
  for q in native wasm; do
    (cd "$work" && eval "\"\${$q}\" $program $redirect" >"$work/$q.out" 2>"$work/$q.err") 2>/dev/null
    echo $? >"$work/$q.status"
  done
  # A closed standard output or error leaves its file empty: compared all the same.
  if cmp -s "$work/native.out" "$work/wasm.out" && cmp -s "$work/native.err" "$work/wasm.err" &&
     cmp -s "$work/native.status" "$work/wasm.status"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: native status $(cat "$work/native.status"), wasm status $(cat "$work/wasm.status")"
    diff <(od -c "$work/native.err") <(od -c "$work/wasm.err") | head -10
    diff <(od -c "$work/native.out") <(od -c "$work/wasm.out") | head -10
  fi
}
row "output closed" hello.qr '>&-'
row "output to a full device" hello.qr '>/dev/full'
row "output to /dev/null" hello.qr '>/dev/null'
row "input closed" reverse.qr '<&-'
row "input from /dev/null" reverse.qr '</dev/null'
row "output and error closed" hello.qr '>&- 2>&-'
row "error closed, input closed" reverse.qr '<&- 2>&-'
# At a terminal (a pseudo-terminal of script's): the streams are line
# buffered, and the end of input typed (^D) is reported with that buffering.
if command -v script >/dev/null 2>&1; then
  for q in native wasm; do
    (sleep 1; printf '\004') | (cd "$work" && timeout 30 script -qec "${!q} reverse.qr" /dev/null) >"$work/$q.tty"
  done
  if cmp -s "$work/native.tty" "$work/wasm.tty" && grep -q 'buffering=line' "$work/native.tty"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL input at a terminal, then its end"
    diff <(od -c "$work/native.tty") <(od -c "$work/wasm.tty") | head -10
  fi
fi
echo "$passed passed, $failed failed"
[ $failed = 0 ]
