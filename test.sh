#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages test
tq_configure -DTQ_BUILD_TESTS=ON
tq_build
export QT_QPA_PLATFORM=offscreen
cd "$TQ_BUILD"
# The end-to-end tests spend their time waiting on lines and processes in
# real time, not computing: twice as many tests as cores run at once, so
# that they wait side by side. ctest starts the longest first (COST).
exec ctest --output-on-failure -j "$((2 * $(nproc 2>/dev/null || echo 2)))" "$@"
