#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages
tq_build
export QT_QPA_PLATFORM=offscreen
cd "$TQ_BUILD"
exec ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
