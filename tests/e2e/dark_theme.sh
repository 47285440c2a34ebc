#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a dark desktop theme (GTK's Adwaita:dark through
# Qt's gtk3 platform theme) looks as it does under no theme: its colours are
# fixed by the layout (a white window, button-face panels, coloured titles),
# and a theme's light text would vanish on them.
#
# On the current X display (ctest runs it under xvfb-run):
#   dark_theme.sh PROGRAM [FAILED-SHOTS-DIR]
set -euo pipefail
program=$1 shots=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "dark_theme: $*" >&2
  if [[ -n $shots ]]; then
    cp "$work"/*.png "$shots/" 2>/dev/null || true
  fi
  exit 1
}

# Shoots the window, started with the environment changes given, to NAME.png,
# once it has been painted and settled: two shots in a row at the same place
# differ by no more than the caret's blink, and show more than one colour (a
# window not yet painted is one flat colour).
shoot() {
  local name=$1 pid window i place previous="" differing
  shift
  env -u LC_ALL LC_NUMERIC=ru_RU.UTF-8 XDG_RUNTIME_DIR="$work" "$@" "$program" 2>/dev/null &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --class '^Population$' | head -n 1) ||
    fail "the window did not appear ($name)"
  for ((i = 0; i < 100; i++)); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    place="${WIDTH}x${HEIGHT}+${X}+${Y}"
    import -window root -crop "$place" +repage "$work/$name.png"
    if [[ $previous == "$place" ]] && (($(identify -format %k "$work/$name.png") > 1)); then
      differing=$(compare -metric AE "$work/$name.png" "$work/$name-previous.png" null: 2>&1) || true
      if [[ $differing =~ ^[0-9]+$ ]] && ((differing <= 30)); then
        break
      fi
    fi
    previous=$place
    cp "$work/$name.png" "$work/$name-previous.png"
    sleep 0.1
  done
  ((i < 100)) || fail "the window did not settle ($name)"
  rm -f "$work/$name-previous.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

shoot light QT_QPA_PLATFORMTHEME=
shoot dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
# The text caret may blink between the two shots: a column of a few pixels.
differing=$(compare -metric AE "$work/light.png" "$work/dark.png" "$work/difference.png" 2>&1) || true
[[ $differing =~ ^[0-9]+$ ]] || fail "the two shots could not be compared: $differing"
((differing <= 30)) || fail "$differing pixels differ under the dark theme"
echo "the window looks the same under the dark theme ($differing pixels differ)"
