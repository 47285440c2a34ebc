#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# debian_package.sh CPACK BUILD-DIR VERSION CLOSE-WINDOW FILE...
#
# Builds the Debian package from the build with cpack, as a release would,
# and checks it as a user's system meets it: the file name that
# `apt install ./population_*.deb` picks up, a Depends line that covers every
# shared library the program links against, exactly FILE... inside (paths
# under /usr), and, unpacked into a scratch root with `dpkg -x`, a program that
# starts under Xvfb, shows its window and ends cleanly when that is closed.
# lintian reports neither errors nor warnings on it.
set -euo pipefail
cpack=$1 build_dir=$2 version=$3 close_window=$4
shift 4
expected_files=("$@")
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Step 1: the package, under the name the install command expects.
if ! "$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not build the package"
fi
deb=$work/out/population_${version}_amd64.deb
[[ -f $deb ]] || fail "no $(basename "$deb") among: $(ls "$work/out")"

# Step 2: the files inside, unpacked as dpkg would lay them down.
root=$work/root
dpkg -x "$deb" "$root"
actual=$(cd "$root/usr" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort)
if [[ $actual != "$wanted" ]]; then
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  fail "packaged files differ from the list above (< expected, > packaged)"
fi
exe=$root/usr/bin/Population
if readelf -d "$exe" | grep -E '\((RPATH|RUNPATH)\)' >&2; then
  fail "the packaged program carries a library search path into the build"
fi

# Step 3: Depends. Each library the program names (its NEEDED entries) comes
# from some installed Debian package; that package must be in Depends, or a
# clean system would install the program without it.
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n $depends ]] || fail "the package has no Depends line"
depend_names=$(tr ',|' '\n' <<<"$depends" | sed -E 's/^ +//; s/[ :(].*//' | sort -u)
needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[[ -n $needed ]] || fail "readelf found no NEEDED libraries"
resolved=$(ldd "$exe")
for soname in $needed; do
  path=$(awk -v s="$soname" '$1 == s && $3 ~ /^\// { print $3 }' <<<"$resolved")
  [[ -n $path ]] || fail "$soname does not resolve on this system"
  # Debian 12 merges /lib into /usr/lib; dpkg knows each file under one of them.
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null) ||
    fail "no Debian package owns $path"
  package=${owner%%:*}
  grep -qxF "$package" <<<"$depend_names" ||
    fail "$soname comes from $package, which Depends ($depends) leaves out"
done

grep -qxF fonts-liberation <<<"$depend_names" ||
  fail "Depends ($depends) leaves out fonts-liberation, whose metrics the layout is measured in"

# Step 4: what Debian's checker says of the package; its notes for
# information only do not count.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors or warnings on the package"
fi

# Step 5: the unpacked program starts and shows its window.
xvfb-run -a -s '-screen 0 1280x1024x24' \
  bash "$here/show_window.sh" "$exe" "$close_window" "$root/usr/share/applications" ||
  fail "the packaged program did not show its window and close cleanly"
echo "package $(basename "$deb") builds, depends on $depends and runs"
