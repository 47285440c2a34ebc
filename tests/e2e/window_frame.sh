#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a real window manager (openbox) on one screen size
# and scale: the whole frame, title bar included, is on the screen, as
# xwininfo and the window manager's _NET_FRAME_EXTENTS show it; and where the
# stored place and size fit, the frame is exactly there.
#
#   window_frame.sh PROGRAM WIDTHxHEIGHT SCALE [SCREENSHOT]
#
# SCALE goes to QT_SCALE_FACTOR. SCREENSHOT, when given, receives the screen.
set -euo pipefail

program=$1
screen=$2
scale=$3
screenshot=${4:-}

if [[ -z ${POPULATION_E2E_DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 ${screen}x24" env POPULATION_E2E_DISPLAY=1 "$0" "$@"
fi

name="window_frame $screen scale $scale"
fail() {
  echo "$name: $*" >&2
  exit 1
}

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The window manager is up once it has named its check window, and managing
# once it has announced what it supports.
for ((i = 0; i < 100; i++)); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS; then
    break
  fi
  sleep 0.1
done
((i < 100)) || fail "openbox did not start"
sleep 0.5

env -u LC_ALL LC_NUMERIC=ru_RU.UTF-8 QT_SCALE_FACTOR="$scale" "$program" &
pids+=($!)

window=
for ((i = 0; i < 100; i++)); do
  window=$(xdotool search --onlyvisible --class '^Population$' 2>/dev/null | head -n 1) || true
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || fail "the window did not appear"

# The frame as a user sees it: the client area's place and size on the
# screen, grown by the extents the window manager gives its frame.
frame() {
  local info extents
  info=$(xwininfo -id "$window") || return 1
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS) || return 1
  [[ $extents == *=* ]] || return 1
  awk -v extents="${extents#*=}" '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END {
      split(extents, e, ",")  # left, right, top, bottom
      printf "%d %d %d %d\n", x - e[1], y - e[3], w + e[1] + e[2], h + e[3] + e[4]
    }' <<<"$info"
}

# Settled once the frame has stayed the same for a second.
screen_width=${screen%x*}
screen_height=${screen#*x}
inside() {
  local x y w h
  read -r x y w h <<<"$1"
  ((x >= 0 && y >= 0 && x + w <= screen_width && y + h <= screen_height))
}

# The frame has settled when it stays put for a second. On a machine busy
# enough to hold the program back for longer than that, a frame that has not
# been fitted yet stands still too, so one outside the screen is watched on
# for up to 20 s: the program fits it when it gets to the window manager's
# events, however late.
last= same=0
for ((i = 0; i < 100; i++)); do
  sleep 0.2
  now=$(frame) || continue
  if [[ $now == "$last" ]]; then ((same += 1)); else same=0; fi
  last=$now
  if ((same >= 5)) && inside "$now"; then
    break
  fi
done
((same >= 5)) || fail "the frame did not settle (last: $last)"
read -r x y w h <<<"$last"

[[ -n $screenshot ]] && import -window root "$screenshot"

echo "$name: frame at ($x, $y), ${w}×${h}"
((x >= 0 && y >= 0 && x + w <= screen_width && y + h <= screen_height)) ||
  fail "the frame ($x, $y) ${w}×${h} is not inside the screen ${screen}"

# The stored place and outer size, in device pixels at this scale, where
# they fit the screen.
read -r want_x want_y want_w want_h < <(awk -v s="$scale" \
  'BEGIN { printf "%d %d %d %d\n", 503 * s, 61 * s, 841 * s, 660 * s }')
if ((want_x + want_w <= screen_width && want_y + want_h <= screen_height)); then
  [[ "$x $y $w $h" == "$want_x $want_y $want_w $want_h" ]] ||
    fail "the frame is not at its stored place and size ($want_x, $want_y) ${want_w}×${want_h}"
fi
# Where the height is the screen's (or less by a rounding), the frame uses
# all of it: no fitting shrank it further than needed.
if ((want_h > screen_height)); then
  ((h >= screen_height - 2 * ${scale%%.*} - 2)) ||
    fail "the frame is ${h} high on a screen ${screen_height} high"
fi
