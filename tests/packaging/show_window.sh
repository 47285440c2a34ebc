#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# show_window.sh PROGRAM CLOSE-WINDOW APPLICATIONS-DIR
#
# On the current X display: starts PROGRAM, waits for its main window
# «Моделирование» to be shown, checks that the window's class is the one the
# desktop entry in APPLICATIONS-DIR expects (so a dock groups the window under
# its menu entry) and that it carries an icon, closes it as a user would,
# and expects the program to end with status 0.
set -euo pipefail
program=$1 close_window=$2 applications=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
trap 'echo "FAIL: show_window.sh: line $LINENO failed" >&2' ERR

# xdotool matches window names in the locale's encoding.
export LC_ALL=C.UTF-8
runtime=$(mktemp -d)
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT

window=
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
  window=$(xdotool search --onlyvisible --name '^Моделирование$' 2>/dev/null | head -n 1) || true
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || fail "no visible window named Моделирование within 30 s"

wm_class=$(sed -n 's/^StartupWMClass=//p' "$applications"/*.desktop)
actual_class=$(xprop -id "$window" WM_CLASS)
[[ $actual_class == *", \"$wm_class\"" ]] ||
  fail "window class is $actual_class, the desktop entry expects StartupWMClass=$wm_class"

# The icon the title bar, Alt+Tab and the task bar show.
# (Read whole: a pipe into head would end xprop by SIGPIPE now and then.)
icon=$(xprop -id "$window" _NET_WM_ICON)
# xprop draws each size it finds as "Icon (W x H):"; the small renditions
# are what title bars and task bars take.
for size in 16 32; do
  [[ $icon == *"Icon ($size x $size):"* ]] ||
    fail "the window has no ${size}-px icon (_NET_WM_ICON: ${icon:0:200})"
done

"$close_window" "$window"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program is still running 10 s after its window was closed"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after its window was closed"
