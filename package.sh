#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests) and makes the two
# Debian packages, tq7420-console (the window, the simulator, the tool) and
# tq7420-gateway (the headless service):
#
#   ./package.sh                 for this machine, in build-package/
#   ./package.sh arm64           for arm64 with Debian's cross compilers, in
#                                build-arm64/ (the build above is not touched)
#   ./package.sh arm64 --test    the same, then the arm64 programs tested
#                                under qemu-aarch64 (tests/arm64/check_arm64.sh)
#   ./package.sh --system-test   the packages for this machine, then the
#                                gateway's under a real systemd in a minimal
#                                bookworm, and the install sizes there
#                                (tests/system/system_test.sh; slow)
#   ./package.sh windows [--test]  the Windows installer and portable zip in
#                                build-windows/ (scripts/windows.sh); --test
#                                runs the tests under Wine afterwards
#
# Install them with:
#   sudo apt install ./build-package/tq7420-gateway_*.deb    # a plant's box
#   sudo apt install ./build-package/tq7420-console_*.deb    # a desktop
set -euo pipefail
if [ "${1:-}" = windows ]; then
  shift
  source "$(dirname "${BASH_SOURCE[0]}")/scripts/windows.sh"
  tq_windows_main "$@"
  exit
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
arch=""
run_tests=0
system_test=0
for arg in "$@"; do
  case "$arg" in
    arm64) arch=arm64 ;;
    --test) run_tests=1 ;;
    --system-test) system_test=1 ;;
    -h | --help)
      sed -n '2,23s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
      exit 0
      ;;
    *)
      echo "Unknown argument '$arg': ./package.sh [arm64 [--test]] | --system-test | windows [--test]" >&2
      exit 1
      ;;
  esac
done
if [ "$run_tests" -eq 1 ] && [ -z "$arch" ]; then
  echo "--test goes with arm64; the tests for this machine are ./test.sh and --system-test" >&2
  exit 1
fi
if [ "$system_test" -eq 1 ] && [ -n "$arch" ]; then
  echo "--system-test runs this machine's packages; it takes no architecture" >&2
  exit 1
fi

TQ_BUILD_TYPE="${TQ_BUILD_TYPE:-RelWithDebInfo}"
if [ "$arch" = arm64 ]; then
  TQ_BUILD="${TQ_ARM64_BUILD:-$here/build-arm64}"
  source "$here/scripts/setup.sh"
  tq_install_packages arm64
  tq_configure -DTQ_BUILD_TESTS=OFF -DTQ_DEBIAN_ARCHITECTURE=arm64 \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/aarch64-linux-gnu.cmake"
else
  TQ_BUILD="${TQ_BUILD:-$here/build-package}"
  source "$here/scripts/setup.sh"
  tq_install_packages package
  tq_configure -DTQ_BUILD_TESTS=OFF
fi
tq_build package
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$TQ_BUILD/CPackConfig.cmake")"
ls "$TQ_BUILD"/tq7420-console_"$version"_*.deb "$TQ_BUILD"/tq7420-gateway_"$version"_*.deb

if [ "$run_tests" -eq 1 ]; then
  # The simulator the arm64 programs talk to is this machine's own, from
  # the package build for this machine (its simulator alone is built).
  arm64_build="$TQ_BUILD"
  TQ_BUILD="$here/build-package"
  if [ ! -x "$TQ_BUILD/bin/tq7420-sim" ]; then
    tq_install_packages package
    tq_configure -DTQ_BUILD_TESTS=OFF
    tq_build tq7420-sim
  fi
  status=0
  "$here/tests/arm64/check_arm64.sh" "$here" "$arm64_build" "$TQ_BUILD/bin/tq7420-sim" "$version" ||
    status=$?
  # 77: skipped, with the reason printed above.
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
fi
if [ "$system_test" -eq 1 ]; then
  tq_install_packages system
  "$here/tests/system/system_test.sh" "$here" "$TQ_BUILD" "$version"
fi
