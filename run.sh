#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console.
# With no arguments it starts the demo (a simulated module on COM1);
# any arguments are passed on to the console.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages
tq_build
if [ "$#" -eq 0 ]; then
  set -- --demo
fi
console="$TQ_BUILD/bin/tq7420-console"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No desktop to show the windows on: run on a virtual X server, so that
  # the program still starts (its windows are then not visible).
  echo "No display found (DISPLAY is not set): starting the console on a virtual X server." >&2
  exec xvfb-run -a "$console" "$@"
fi
exec "$console" "$@"
