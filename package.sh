#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests) in build-package/,
# and makes the Debian package there. Install it with:
#   sudo apt install ./build-package/tq7420-console_*.deb
#
# ./package.sh windows [--test] makes the Windows installer and portable zip
# in build-windows/ instead (scripts/windows.sh); --test runs the tests under
# Wine afterwards.
set -euo pipefail
if [ "${1:-}" = windows ]; then
  shift
  source "$(dirname "${BASH_SOURCE[0]}")/scripts/windows.sh"
  tq_windows_main "$@"
  exit
fi
TQ_BUILD="${TQ_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/build-package}"
TQ_BUILD_TYPE="${TQ_BUILD_TYPE:-RelWithDebInfo}"
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
tq_install_packages package
tq_configure -DTQ_BUILD_TESTS=OFF
tq_build package
ls "$TQ_BUILD"/tq7420-console_*.deb
