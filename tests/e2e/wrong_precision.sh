#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program started with a library that set the floating-point unit to
# 53-bit precision: it names what is wrong, shows it in a box and ends with
# status 1 once the box is closed, instead of showing figures that are off.
#
#   wrong_precision.sh PROGRAM PRELOAD
set -euo pipefail
program=$1
preload=$2

fail() {
  echo "wrong_precision: $*" >&2
  exit 1
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Under AddressSanitizer its runtime must come first unless told otherwise.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
  LD_PRELOAD=$preload "$program" 2>"$out" &
pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Population$' | head -n 1) ||
  fail "no box appeared; the program said: $(cat "$out")"
xdotool search --onlyvisible --name '^Моделирование$' >/dev/null &&
  fail "the main window opened"
xdotool windowfocus --sync "$box" key --clearmodifiers Return
status=0
timeout 10 tail --pid=$pid -f /dev/null || fail "the program did not end after the box"
wait $pid || status=$?
[[ $status -eq 1 ]] || fail "exit status $status, not 1"
grep -q 'Population: The floating-point unit is set to 53-bit precision (x87 control word 0x027f)' "$out" ||
  fail "the message does not name the precision: $(cat "$out")"
echo "with 53-bit precision the program says so and exits with status 1"
