#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of this project:
#   ./build.sh run    install what is missing, build the program, start Population
#   ./build.sh test   the same set-up, then build and run every test headless,
#                     again under the sanitizers, and fuzz the number texts
set -euo pipefail
cd "$(dirname "$0")"

# Every Debian package the project needs, in one place: README, CI and users
# all install exactly these.
PACKAGES=(
  g++ cmake ninja-build pkgconf
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-wayland libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-gtk-platformtheme
  libqcustomplot-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  libxkbcommon-dev
  xvfb xauth xdotool imagemagick x11-utils libx11-dev openbox
  at-spi2-core python3-pyatspi dbus-daemon
  desktop-file-utils appstream dpkg-dev file lintian
  fonts-liberation fonts-dejavu-core locales
)

usage() {
  echo "usage: ./build.sh run | test" >&2
  exit 2
}

install_packages() {
  local missing=()
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^ii'; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return
  fi
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    # Debian sets up no sudo where a root password was given at install.
    if ! command -v sudo >/dev/null 2>&1; then
      echo "build.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "Install them as root (for example after 'su -'), then run build.sh again:" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "build.sh: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

build_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1"
}

cmd=${1:-}
case "$cmd" in
  run)
    install_packages
    # Only the program: the tests and benchmarks are for ./build.sh test.
    cmake --preset release
    cmake --build --preset release --target Population
    if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
      echo "build.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      echo "Run it inside a virtual X server instead:" >&2
      echo "  xvfb-run -a -s '-screen 0 1400x900x24' ./build.sh run" >&2
      exit 1
    fi
    exec ./build/release/window/Population
    ;;
  test)
    install_packages
    # The build users run first, then the same suite under AddressSanitizer
    # and UndefinedBehaviorSanitizer, the long calculation's worker under
    # ThreadSanitizer, then a short fuzz of the number texts.
    # A failing suite does not stop the others; the closing line and the exit
    # status count them all. A build that fails stops here.
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    status=0
    build_preset release
    ctest --preset release | tee -a "$log" || status=1
    build_preset sanitize
    ctest --preset sanitize | tee -a "$log" || status=1
    build_preset tsan
    ctest --preset tsan | tee -a "$log" || status=1
    fuzz/run.sh 25 || status=1
    # One closing line for all the suites.
    awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
         END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"
    exit "$status"
    ;;
  *)
    usage
    ;;
esac
