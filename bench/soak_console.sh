#!/usr/bin/env bash
# The console on the fake serial library and the virtual clock for PRESSES
# button presses (default 10000), the simulated module answering: prints the
# process's memory and open files after the first thousand presses against
# those at the end, as ratios; exits 1 when either grew.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
tq_install_packages
cmake -S "$TQ_ROOT" -B "$TQ_BUILD" >/dev/null
cmake --build "$TQ_BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target tq7420-soak-console >/dev/null
QT_QPA_PLATFORM=offscreen exec "$TQ_BUILD/bin/tq7420-soak-console" "$@"
