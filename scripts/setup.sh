#!/usr/bin/env bash
# Installs what the build and the tests need, configures and builds in build/.
# Sourced by run.sh and test.sh.
set -euo pipefail

TQ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# TQ_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ instead.
TQ_SANITIZE="${TQ_SANITIZE:-OFF}"
if [ "$TQ_SANITIZE" = "ON" ]; then
  TQ_BUILD="${TQ_BUILD:-$TQ_ROOT/build-asan}"
else
  TQ_BUILD="${TQ_BUILD:-$TQ_ROOT/build}"
fi

# Debian packages: compiler, CMake, Qt 6 (Widgets, SerialPort, Test), CJK fonts
# for the Chinese captions, libmodbus for the simulator's tests, Xvfb for a
# bare X server when no display is present, clang-format for the format check,
# mbpoll as a peer in the benchmark.
TQ_PACKAGES=(build-essential cmake pkg-config qt6-base-dev qt6-serialport-dev
  libqt6serialport6 libgl-dev fonts-noto-cjk libmodbus-dev xvfb xauth clang-format
  mbpoll)
# The Debian package (CPack computes its dependencies with dpkg-shlibdeps and
# file) and the checks of the package and its desktop entry and metadata.
# Qt Charts for the temperature trend window (its CMake package needs
# Qt6OpenGL, which qt6-charts-dev does not pull in).
TQ_PACKAGES+=(qt6-charts-dev libqt6charts6 libqt6opengl6-dev)
TQ_PACKAGES+=(dpkg-dev file desktop-file-utils appstream lintian)
# ser2net: a real device server for the network tests (test-only).
TQ_PACKAGES+=(ser2net)
# clang with libFuzzer's runtime, which clang only recommends: scripts/fuzz.sh.
TQ_PACKAGES+=(clang libclang-rt-14-dev)
# Qt Linguist's CMake functions and programs (lupdate, lrelease) for the translations.
TQ_PACKAGES+=(qt6-tools-dev qt6-l10n-tools)
# Qt's own translations (file dialogs, message boxes) for the Chinese window.
TQ_PACKAGES+=(qt6-translations-l10n)
# Python's json and csv modules read the tool's JSON and CSV in the tests, as
# a script would.
TQ_PACKAGES+=(python3)

tq_missing_packages() {
  local missing=()
  for p in "${TQ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

tq_install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian system: install a C++20 compiler, CMake 3.21+, Qt 6 (Widgets, SerialPort, Test)," >&2
    echo "a CJK font and libmodbus, then run this script again." >&2
    return 0
  fi
  local missing
  missing="$(tq_missing_packages)"
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local apt=(apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      apt=(sudo apt-get)
    else
      echo "Please install as root: apt-get install $missing" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${apt[@]}" update -qq
  # shellcheck disable=SC2086
  "${apt[@]}" install -y -qq --no-install-recommends $missing
}

tq_build() {
  # Quiet when it works; the whole configure output when it does not.
  local log
  log="$(mktemp)"
  if ! cmake -S "$TQ_ROOT" -B "$TQ_BUILD" -DCMAKE_BUILD_TYPE="${TQ_BUILD_TYPE:-RelWithDebInfo}" \
    -DTQ_SANITIZE="$TQ_SANITIZE" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Configuring failed (output above)." >&2
    return 1
  fi
  rm -f "$log"
  cmake --build "$TQ_BUILD" -j "$(nproc 2>/dev/null || echo 2)"
}
