#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program through AT-SPI, in a virtual X server and a private D-Bus
# session of its own (the accessibility bus starts inside it on demand).
#
#   accessibility_e2e.sh PROGRAM
set -euo pipefail
here=$(dirname "$0")
exec xvfb-run -a -s '-screen 0 1400x900x24' \
  dbus-run-session -- /usr/bin/python3 "$here/accessibility_e2e.py" "$1"
