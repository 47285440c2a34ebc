#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program started where no display can be reached, as from a text
# console or an ssh session: it says that no display was found and how to
# run it under xvfb-run, and ends with status 1, not with an abort.
#
#   no_display.sh PROGRAM
set -euo pipefail
program=$1

fail() {
  echo "no_display: $*" >&2
  exit 1
}

# Each case: a name, then the environment changes for env(1).
check() {
  local name=$1 out status=0
  shift
  # A window opened somewhere would wait for a user: bounded, it fails.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 60 "$program" 2>&1) ||
    status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, not 1; it said: $out"
  grep -q 'no display found' <<<"$out" || fail "$name: no word of the missing display: $out"
  grep -q "xvfb-run -a -s '-screen 0 1400x900x24' Population" <<<"$out" ||
    fail "$name: no xvfb-run command to run it with: $out"
}

check "nothing set"
check "set but empty" DISPLAY= WAYLAND_DISPLAY=
# A display that is named but not there (a stale DISPLAY over ssh). Not a
# display number: an X server may run on any of them on this machine. A
# socket path that does not exist reaches no server, whatever runs.
check "unreachable X display" DISPLAY=unix:/nonexistent/population-no-display/X0 \
  XAUTHORITY=/nonexistent
check "X platform asked for, no display" QT_QPA_PLATFORM=xcb
echo "without a display the program says so and exits with status 1"
