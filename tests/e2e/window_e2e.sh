#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a virtual X server, driven like a user with the mouse:
# "Расчитать" draws red lines in both charts, "Запуск" draws circles at the
# next tick, "Сброс" leaves the drawing area white.
#
#   window_e2e.sh PROGRAM [SCREENSHOT]
#
# SCREENSHOT, when given, receives the window after "Расчитать" and one tick.
set -euo pipefail

program=$1
screenshot=${2:-}

if [[ -z ${POPULATION_E2E_DISPLAY:-} ]]; then
  exec xvfb-run -a -s '-screen 0 1400x900x24' env POPULATION_E2E_DISPLAY=1 "$0" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window_e2e: $*" >&2
  if [[ -f $work/shot.png && -n $screenshot ]]; then
    cp "$work/shot.png" "${screenshot%.png}-failed.png"
  fi
  exit 1
}

# A Russian locale, whose decimal comma the starting texts are written in.
env -u LC_ALL LC_NUMERIC=ru_RU.UTF-8 "$program" &
pid=$!

# (xdotool's name search does not match Cyrillic; the class is the program's.)
window=$(timeout 20 xdotool search --sync --onlyvisible --class '^Population$' | head -n 1) ||
  fail "the window did not appear"
[[ $(xdotool getwindowname "$window") == "Моделирование" ]] || fail "the window is not Моделирование"
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the client area's origin

# Clicks at the centre of a control, given in client coordinates.
click() {
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

shoot() {
  import -window root "$work/shot.png"
}

# Prints the number of pixels in the rectangle (client coordinates) of the
# last shot for which the awk condition on r, g, b holds.
count() {
  local left=$1 top=$2 width=$3 height=$4 condition=$5
  convert "$work/shot.png" -crop "${width}x${height}+$((X + left))+$((Y + top))" +repage \
    -depth 8 txt:- |
    awk -F'[(),]' "!/^#/ { r = \$3; g = \$4; b = \$5; if ($condition) n++ } END { print n + 0 }"
}

# Shoots until check succeeds, for at most about ten seconds.
wait_for() {
  local check=$1 what=$2 i
  for ((i = 0; i < 50; i++)); do
    shoot
    if $check; then
      return 0
    fi
    sleep 0.2
  done
  fail "$what"
}

# The controls, in client coordinates (the group box is at 24, 264).
chart1=(152 24 297 185)
chart2=(472 24 297 185)
area=(200 304 329 217)
red='r > 200 && g < 80 && b < 80'
black='r < 60 && g < 60 && b < 60'
not_white='r < 255 || g < 255 || b < 255'

click $((16 + 37)) $((208 + 12))  # Button1, "Расчитать"
charts_red() {
  (($(count "${chart1[@]}" "$red") > 20 && $(count "${chart2[@]}" "$red") > 20))
}
wait_for charts_red "no red lines in both charts after Расчитать"

click $((24 + 24 + 32)) $((264 + 240 + 12))  # Button2, "Запуск"
# The first circle of the first tick has its box at (0, 6) in the area: a
# black ring around a white centre.
first_circle() {
  (($(count 200 310 3 3 "$black") == 8 && $(count 201 311 1 1 "$not_white") == 0))
}
wait_for first_circle "no circle at (0, 6) of the drawing area after a tick"
(($(count "${area[@]}" "$black") > 400)) || fail "too few circle pixels after the first tick"
if [[ -n $screenshot ]]; then
  convert "$work/shot.png" -crop "841x660+$X+$Y" +repage "$screenshot"
fi

click $((24 + 96 + 32)) $((264 + 240 + 12))  # Button3, "Сброс"
area_white() {
  (($(count "${area[@]}" "$not_white") == 0))
}
wait_for area_white "the drawing area is not white after Сброс"

kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
echo "window_e2e: passed"
