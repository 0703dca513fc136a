#!/usr/bin/env bash
# Installs what is missing, builds the console, and starts it.
# With no arguments it starts the demo (a simulated module on COM1);
# any arguments are passed on to the console.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages run
tq_configure
tq_build tq7420-console
console="$TQ_BUILD/bin/tq7420-console"

# --help and --version are answered without a window, so without a display.
for arg in "$@"; do
  case "$arg" in
    --) break ;;
    -h | --help | -\? | --help-all | -v | --version) exec "$console" "$@" ;;
  esac
done

if [ "$#" -eq 0 ]; then
  set -- --demo
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ -n "${SSH_CONNECTION:-}" ]; then
    echo "Logged in over SSH without a display: the window would not be seen here." >&2
    echo "To see it, log in with 'ssh -X' (X forwarding) or run ./run.sh on the machine's desktop." >&2
  fi
  # No desktop to show the windows on: run on a virtual X server, so that
  # the program still starts (its windows are then not visible).
  echo "No display found (DISPLAY is not set): starting the console on a virtual X server." >&2
  exec xvfb-run -a "$console" "$@"
fi
exec "$console" "$@"
