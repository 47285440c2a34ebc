#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of this project:
#   ./build.sh run    install what is missing, build the program, start Population
#   ./build.sh test   the same set-up, then build and run every test headless,
#                     again under the sanitizers, and fuzz the number texts
set -euo pipefail
cd "$(dirname "$0")"

# Every Debian package the project needs, in one place: README, CI and users
# all install exactly these. `run` installs the first list: what building and
# running the program needs, Xvfb for a machine without a display, and what
# the README's two install routes need (`file` and `dpkg-dev` for cpack's
# Debian package). `test` installs both.
RUN_PACKAGES=(
  g++ cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-wayland
  libgl-dev libxkbcommon-dev libxcb1-dev libmpfr-dev qt6-base-private-dev
  fonts-liberation
  xvfb xauth
  file dpkg-dev
)
# The tests, benchmarks, sanitizers, fuzz targets and package tests.
TEST_PACKAGES=(
  pkgconf clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-gtk-platformtheme
  xdotool imagemagick x11-utils libx11-dev openbox
  at-spi2-core python3-pyatspi dbus-daemon
  desktop-file-utils appstream lintian
  fonts-dejavu-core locales
)

usage() {
  echo "usage: ./build.sh run | test" >&2
  exit 2
}

# install_packages PACKAGE...: installs those of them that are missing.
install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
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

# build_preset NAME [CMAKE-OPTION...]: configures and builds with every test,
# the package tests included, whatever an earlier ./build.sh run left in the
# tree's cache.
build_preset() {
  cmake --preset "$1" -DPOPULATION_BUILD_TESTS=ON -DPOPULATION_BUILD_PACKAGE_TESTS=ON "${@:2}"
  cmake --build --preset "$1"
}

cmd=${1:-}
case "$cmd" in
  run)
    install_packages "${RUN_PACKAGES[@]}"
    # Only the program and what its install needs: the tests and benchmarks
    # are for ./build.sh test. A tree that already has them configured (after
    # ./build.sh test) keeps them.
    options=()
    if [[ ! -f build/release/CMakeCache.txt ]]; then
      options=(-DPOPULATION_BUILD_TESTS=OFF -DPOPULATION_BUILD_BENCHMARKS=OFF)
    fi
    cmake --preset release "${options[@]}"
    cmake --build --preset release --target Population packaging_documents
    if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
      # A text console or an ssh session: the program still starts, on a
      # virtual screen nobody sees, so a first try shows that it runs.
      echo "build.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
        "starting Population under a virtual X server (xvfb-run), where it is not visible." >&2
      echo "build.sh: press Ctrl+C to end it." >&2
      exec xvfb-run -a -s '-screen 0 1400x900x24' ./build/release/window/Population
    fi
    exec ./build/release/window/Population
    ;;
  test)
    install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    # The build users run first, then the same suite under AddressSanitizer
    # and UndefinedBehaviorSanitizer, the long calculation's worker under
    # ThreadSanitizer, then a short fuzz of the number texts.
    # A failing suite does not stop the others; the closing line and the exit
    # status count them all. A build that fails stops here.
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    status=0
    build_preset release -DPOPULATION_BUILD_BENCHMARKS=ON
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
