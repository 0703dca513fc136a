#!/usr/bin/env bash
# Installs what is missing, builds in build/, and makes the Debian package
# there. Install it with: sudo apt install ./build/tq7420-console_*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages
tq_build
cmake --build "$TQ_BUILD" --target package
ls "$TQ_BUILD"/tq7420-console_*.deb
