#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the window icon's bitmaps beside this script, with ImageMagick:
# population-48/64/128.png from the drawing of packaging/org.example.Population.svg
# (the same shapes and coordinates, scaled), and population-16/32.png as
# simplified drawings of their own: at those sizes the dashed ceiling and the
# four generations would blur into the curve, so the small ones keep the
# axes, a bolder curve and (at 32) two of the generations.
#
#   window/icons/draw_icons.sh     (after changing the drawing; commit the PNGs)
set -euo pipefail
cd "$(dirname "$0")"

# Prints a cubic Bezier curve as an MVG polyline of 48 segments (this
# ImageMagick strokes an open path as if it were closed; it fills between the
# segments of a polyline unless its joins are round).
curve() {
  awk -v p="$*" 'BEGIN {
    split(p, c, " ")
    line = "polyline"
    for (i = 0; i <= 48; i++) {
      t = i / 48; u = 1 - t
      x = u*u*u*c[1] + 3*u*u*t*c[3] + 3*u*t*t*c[5] + t*t*t*c[7]
      y = u*u*u*c[2] + 3*u*u*t*c[4] + 3*u*t*t*c[6] + t*t*t*c[8]
      line = line sprintf(" %.3f,%.3f", x, y)
    }
    print line
  }'
}

# Writes the MVG drawing on standard input as SIZE x SIZE pixels to FILE.
# Each graphic context is drawn on a layer of its own, laid over the ones
# before, with the lines ahead of the first context (the scale) repeated: this
# ImageMagick lets a context's dash pattern and line caps leak into the next
# drawing, even of another file in the same run, and a round cap breaks a
# long polyline into dashes.
render() {
  local size=$1 file=$2 layers=() part
  awk -v base="$file" -v size="$size" '
    BEGIN { n = -1; preamble = "viewbox 0 0 " size " " size }
    /^push graphic-context$/ { if (n >= 0) close(out); n++; out = sprintf("%s.%02d.mvg", base, n); print preamble > out }
    n < 0 { preamble = preamble "\n" $0; next }
    { print > out }' -
  for part in "$file".*.mvg; do
    convert -size "${size}x${size}" -background none "mvg:$part" "PNG32:$part.png"
    layers+=("$part.png")
  done
  convert "${layers[@]}" -background none -flatten \
    -define png:exclude-chunks=date,time -strip "PNG32:$file"
  rm "$file".*.mvg "$file".*.mvg.png
}

# Prints one graphic context: its style, then its primitives.
layer() {
  echo "push graphic-context"
  printf '  %s\n' "$@"
  echo "pop graphic-context"
}

# The full drawing, on the SVG's 128-unit grid.
for size in 48 64 128; do
  {
    echo "affine $(awk -v s="$size" 'BEGIN { printf "%g,0,0,%g,0,0", s / 128, s / 128 }')"
    layer "fill #ffffff stroke #b8c4d0 stroke-width 3" "roundrectangle 6,6 122,122 20,20"
    layer "fill transparent stroke #9aa8b6 stroke-width 2 stroke-dasharray 4 4" "line 24,31 108,31"
    layer "fill transparent stroke #3a4654 stroke-width 4 stroke-linecap round stroke-linejoin round" \
      "polyline 24,20 24,104 110,104"
    layer "fill transparent stroke #1f63c6 stroke-width 6 stroke-linejoin round" \
      "$(curve 24 97 60 97 70 31 108 31)"
    layer "fill #2e9e5b stroke #ffffff stroke-width 2" "circle 38.6,93 44.6,93" \
      "circle 56.7,75.7 62.7,75.7" "circle 73.8,52.3 79.8,52.3" "circle 92.6,35 98.6,35"
  } | render "$size" "population-$size.png"
done

# 32 pixels: axes, the curve and two generations.
{
  layer "fill #ffffff stroke #a0aebc stroke-width 1.5" "roundrectangle 1.25,1.25 30.75,30.75 5,5"
  layer "fill transparent stroke #3a4654 stroke-width 2 stroke-linecap square" \
    "polyline 6.5,5.5 6.5,25.5 27.5,25.5"
  layer "fill transparent stroke #1f63c6 stroke-width 3 stroke-linejoin round" \
    "$(curve 7.5 23 15.5 23 17 8.5 26.5 8.5)"
  layer "fill #2e9e5b stroke #ffffff stroke-width 1" "circle 12.5,21 15.5,21" "circle 21,11 24,11"
} | render 32 population-32.png

# 16 pixels: pixel-aligned axes and the curve alone.
{
  layer "fill #ffffff stroke #8a9aab stroke-width 1" "roundrectangle 0.5,0.5 15.5,15.5 3,3"
  layer "fill transparent stroke #3a4654 stroke-width 1" "polyline 3.5,2.5 3.5,12.5 13.5,12.5"
  layer "fill transparent stroke #1f63c6 stroke-width 2 stroke-linejoin round" \
    "$(curve 4.5 11 8.5 11 8.5 4.5 13 4.5)"
} | render 16 population-16.png
