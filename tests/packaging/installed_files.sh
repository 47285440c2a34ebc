#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# installed_files.sh CMAKE BUILD-DIR EXTRA-METAINFO FILE...
#
# Installs the build into a scratch root under /usr, as a distribution would,
# and checks what a desktop finds there: exactly FILE... (paths under /usr),
# a desktop entry without errors or warnings whose command and icon are the
# installed ones, and AppStream metainfo that validates together with that
# entry. EXTRA-METAINFO is validated on its own as well (the metainfo as it
# is written with a screenshot).
set -euo pipefail
cmake=$1 build_dir=$2 extra_metainfo=$3
shift 3
expected_files=("$@")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build_dir" --prefix /usr >/dev/null
usr=$root/usr

# Step 1: every file in its place, and nothing else installed.
actual=$(cd "$usr" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort)
if [[ $actual != "$wanted" ]]; then
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  fail "installed files differ from the list above (< expected, > installed)"
fi

# Step 2: the desktop entry. desktop-file-validate fails only on errors;
# its warnings (deprecated or misspelt keys) and hints (more than one main
# category, which lists the program twice in a menu) count here too.
desktops=("$usr"/share/applications/*.desktop)
[[ ${#desktops[@]} -eq 1 && -f ${desktops[0]} ]] || fail "expected one desktop entry"
desktop=${desktops[0]}
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
if grep -E ': (error|warning|hint): ' <<<"$report" >&2; then
  fail "desktop-file-validate reported the warnings or hints above"
fi

# The menu entry must start the installed program and show the installed icon.
entry_key() { sed -n "/^\[Desktop Entry\]/,/^\[/ s/^$1=//p" "$desktop"; }
for key in Exec TryExec; do
  command=$(entry_key "$key")
  command=${command%% *}
  [[ -x $usr/bin/$command ]] || fail "$key=$command is not an installed program in bin/"
done
icon=$(entry_key Icon)
[[ -f $usr/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
  fail "Icon=$icon has no scalable icon in the hicolor theme"

# Step 3: AppStream. validate-tree also checks that each metainfo's launchable
# names a desktop entry that is installed beside it.
appstreamcli validate-tree --no-net --strict --explain "$root" >&2 ||
  fail "appstreamcli validate-tree rejected the installed tree"
appstreamcli validate --no-net --strict --explain "$extra_metainfo" >&2 ||
  fail "appstreamcli validate rejected $extra_metainfo"
echo "installed files, desktop entry and metainfo are valid"
