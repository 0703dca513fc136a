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
exec "$TQ_BUILD/bin/tq7420-console" "$@"
