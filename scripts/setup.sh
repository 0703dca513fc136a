#!/usr/bin/env bash
# What run.sh, test.sh, package.sh and scripts/fuzz.sh share: the Debian
# packages each of them needs, installed when missing, and the build in
# build/. Sourced by those scripts, not run on its own.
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

# Debian packages, one list per job; each list holds the one it builds on:
# run ⊂ package ⊂ test ⊂ fuzz.
#
# run (./run.sh): the compiler, CMake and Ninja, Qt 6 (Widgets, SerialPort,
# Network; Linguist's lrelease for the English translation, and Qt's own
# translations for the file dialogs and message boxes of the Chinese window),
# a CJK font for the Chinese captions (and DejaVu for the Latin letters of
# the commissioning report's pages), and Xvfb for a virtual X server when no
# display is present. The gateway service reads TOML with toml++ (found with
# pkg-config), tells systemd it is ready through libsystemd, and publishes
# with libmosquitto from a queue in SQLite (Qt SQL's driver); its HTTP and
# Modbus TCP faces are its own, on Qt Network.
TQ_RUN_PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libtomlplusplus-dev libsystemd-dev libmosquitto-dev libqt6sql6-sqlite
  fonts-noto-cjk fonts-dejavu-core xvfb xauth)
# package (./package.sh): CPack computes the package's dependencies with
# dpkg-shlibdeps and file; the desktop entry and the AppStream metadata are
# validated.
TQ_PACKAGE_PACKAGES=("${TQ_RUN_PACKAGES[@]}" dpkg-dev file desktop-file-utils appstream)
# test (./test.sh): what the tests check with or start themselves: clang-format
# for the format check, libmodbus (found with pkg-config) and mbpoll as
# independent Modbus peers, ser2net as a real device server, lintian for the
# package test, man-db (man --warnings) for the manual pages' check, Python's
# json and csv modules reading the tool's output as a script would; a real
# Prometheus server and promtool, a real Mosquitto broker
# and its clients, openssl for a test CA, systemd-analyze for the unit, and
# curl for the benchmarks' scrapes and the status page as a script reads it;
# Chromium driven by Selenium shows the status page as a browser does, and
# pymodbus (whose client imports serial_asyncio, which it only recommends) is
# a third Modbus TCP client of the gateway; pdftotext and pdftoppm
# (poppler-utils) read the commissioning report's PDF back.
TQ_TEST_PACKAGES=("${TQ_PACKAGE_PACKAGES[@]}" libmodbus-dev clang-format mbpoll
  ser2net lintian man-db python3 curl prometheus mosquitto mosquitto-clients openssl systemd
  chromium chromium-driver python3-selenium python3-pymodbus python3-serial-asyncio
  poppler-utils)
# fuzz (scripts/fuzz.sh): clang and libFuzzer's runtime, which clang only
# recommends.
# shellcheck disable=SC2034 # read by name in tq_missing_packages
TQ_FUZZ_PACKAGES=("${TQ_TEST_PACKAGES[@]}" clang libclang-rt-14-dev)
# arm64 (./package.sh arm64): Debian's cross compilers and, through
# multiarch, the arm64 builds of every library the programs link (their -dev
# packages, which bring the libraries); Qt's tools are the host's, from the
# package list. qemu-user runs the arm64 programs for ./package.sh arm64
# --test (qemu-aarch64 -L /, no binfmt registration).
# shellcheck disable=SC2034 # read by name in tq_missing_packages
TQ_ARM64_PACKAGES=("${TQ_PACKAGE_PACKAGES[@]}" crossbuild-essential-arm64 qemu-user
  qt6-base-dev:arm64 qt6-serialport-dev:arm64 libgl-dev:arm64 qt6-tools-dev:arm64
  libtomlplusplus-dev:arm64
  libsystemd-dev:arm64 libmosquitto-dev:arm64 libqt6sql6-sqlite:arm64)
# system (./package.sh --system-test): a minimal bookworm made with
# debootstrap, booted with systemd-nspawn, the gateway's package installed in
# it; curl scrapes the gateway from the host.
# shellcheck disable=SC2034 # read by name in tq_missing_packages
TQ_SYSTEM_PACKAGES=("${TQ_PACKAGE_PACKAGES[@]}" debootstrap systemd-container curl)
# bench (the benchmarks against collectd, bench/gateway_collectd.sh):
# collectd with its modbus and write_prometheus plugins, whose libraries
# collectd-core does not depend on. Its service is never started or enabled:
# the benchmark runs collectd in the foreground with a file of its own.
# shellcheck disable=SC2034 # read by name in tq_missing_packages
TQ_BENCH_PACKAGES=("${TQ_TEST_PACKAGES[@]}" collectd-core libmodbus5 libmicrohttpd12 libprotobuf-c1)
# windows (./package.sh windows): the cross build for 64-bit Windows on top of
# the run list, whose Qt gives the host tools (moc, rcc, uic, lrelease) and
# Qt's own translations: MinGW's GCC with POSIX threads (Qt and std::thread
# need them) and its tools, dpkg-dev for apt-get source's unpacking of Qt's
# source, NSIS for the installer, zip for the portable folder; Wine, Xvfb's
# helpers and ImageMagick for the tests under Wine (xdotool clicks the
# window's buttons, import takes its screenshot).
# shellcheck disable=SC2034 # read by name in tq_missing_packages
TQ_WINDOWS_PACKAGES=("${TQ_RUN_PACKAGES[@]}" g++-mingw-w64-x86-64-posix mingw-w64-tools
  dpkg-dev xz-utils nsis zip wine64 x11-utils xdotool imagemagick python3)

# Packages that ship a system service. The tests start their own instances
# on free ports; the one that Debian would start and enable on installing
# (ser2net's serves /dev/ttyS0 and /dev/ttyS1 on localhost:2000 and 2001) is
# neither started nor enabled: see tq_apt_install. Prometheus and Mosquitto
# are the same, and so is collectd, which the benchmarks run in the
# foreground.
TQ_SERVICE_PACKAGES=(ser2net prometheus mosquitto collectd-core)

# The jobs that have a package list.
TQ_JOBS=(run package test fuzz windows arm64 system bench)

# The packages of JOB (one of TQ_JOBS) that are not installed.
tq_missing_packages() {
  local job known=0
  for job in "${TQ_JOBS[@]}"; do
    if [ "$1" = "$job" ]; then known=1; fi
  done
  if [ "$known" -eq 0 ]; then
    echo "No package list for '$1' (${TQ_JOBS[*]})" >&2
    return 1
  fi
  local -n list="TQ_${1^^}_PACKAGES"
  local missing=()
  local p
  for p in "${list[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# Runs a command as root: directly, or through sudo.
tq_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "Please run as root: $*" >&2
    return 1
  fi
}

# The systemd units a package ships (services, sockets, timers). The
# expression's delimiter is '#': with '|', sed would read each '\|' as the
# letter '|' rather than as "or", and find no unit.
tq_package_units() {
  dpkg-query -L "$1" 2>/dev/null |
    sed -n 's#^/\(usr/\)\{0,1\}lib/systemd/system/\([^/]*\.\(service\|socket\|timer\)\)$#\2#p' |
    sort -u
}

# Leaves the services of freshly installed packages stopped and disabled:
# Debian's maintainer scripts enable them (with or without a running
# systemd) and would have started them but for policy-rc.d.
tq_disable_services() {
  local p units
  for p in "$@"; do
    mapfile -t units < <(tq_package_units "$p")
    if [ "${#units[@]}" -gt 0 ] && command -v systemctl >/dev/null 2>&1; then
      # disable works on the unit files whether or not systemd runs; stop
      # only where it does.
      tq_as_root systemctl disable --quiet "${units[@]}" 2>/dev/null || true
      if [ -d /run/systemd/system ]; then
        tq_as_root systemctl stop "${units[@]}" 2>/dev/null || true
      fi
    elif [ -x "/etc/init.d/$p" ] && command -v update-rc.d >/dev/null 2>&1; then
      tq_as_root update-rc.d "$p" disable >/dev/null 2>&1 || true
      tq_as_root "/etc/init.d/$p" stop >/dev/null 2>&1 || true
    fi
  done
}

TQ_POLICY_RC_D=/usr/sbin/policy-rc.d
# The second line of the policy-rc.d below, by which a run that was killed
# before it could remove its own is told from one that was there before.
TQ_POLICY_MARK="# tq7420-console scripts/setup.sh: no service starts during its apt-get install."

# apt-get install PACKAGES. When one of them ships a system service, no
# service starts during the install: a policy-rc.d that refuses every start
# (exit 101, see /usr/share/doc/init-system-helpers/README.policy-rc.d) is in
# place for the install only, and removed afterwards, also when the install
# fails or is interrupted. One that was there before (a container's, an
# administrator's) is left as it is and decides. Then those services are
# disabled, and stopped where systemd runs.
tq_apt_install() {
  local services=() p s
  for p in "$@"; do
    for s in "${TQ_SERVICE_PACKAGES[@]}"; do
      if [ "$p" = "$s" ]; then services+=("$p"); fi
    done
  done
  local ours=0 traps
  traps="$(trap -p EXIT INT TERM HUP)"
  if [ "${#services[@]}" -gt 0 ]; then
    if [ ! -e "$TQ_POLICY_RC_D" ] && [ ! -L "$TQ_POLICY_RC_D" ]; then
      trap 'tq_as_root rm -f "$TQ_POLICY_RC_D"' EXIT
      trap 'tq_as_root rm -f "$TQ_POLICY_RC_D"; exit 130' INT
      trap 'tq_as_root rm -f "$TQ_POLICY_RC_D"; exit 143' TERM
      trap 'tq_as_root rm -f "$TQ_POLICY_RC_D"; exit 129' HUP
      ours=1
      printf '#!/bin/sh\n%s\nexit 101\n' "$TQ_POLICY_MARK" | tq_as_root tee "$TQ_POLICY_RC_D" >/dev/null
      tq_as_root chmod 755 "$TQ_POLICY_RC_D"
    elif grep -qxF "$TQ_POLICY_MARK" "$TQ_POLICY_RC_D" 2>/dev/null; then
      ours=1  # left behind by a run that was killed: it does the same
    fi
  fi
  local rc=0
  DEBIAN_FRONTEND=noninteractive tq_as_root apt-get install -y -qq --no-install-recommends "$@" || rc=$?
  if [ "$ours" -eq 1 ]; then
    tq_as_root rm -f "$TQ_POLICY_RC_D"
    trap - EXIT INT TERM HUP
    eval "$traps"
  fi
  if [ "${#services[@]}" -gt 0 ]; then
    tq_disable_services "${services[@]}"
  fi
  return "$rc"
}

# Installs the packages of JOB (one of TQ_JOBS) that are missing.
tq_install_packages() {
  local job="${1:-test}"
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian system: install a C++20 compiler, CMake 3.21+, Qt 6 (Widgets, SerialPort," >&2
    echo "Network, Linguist tools) and a CJK font, then run this script again." >&2
    return 0
  fi
  local missing
  missing="$(tq_missing_packages "$job")"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "Please install as root: apt-get install $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  # The :arm64 packages come from arm64's lists, which dpkg must know of
  # before apt-get update fetches them.
  if [[ " $missing " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    tq_as_root dpkg --add-architecture arm64
  fi
  DEBIAN_FRONTEND=noninteractive tq_as_root apt-get update -qq
  # shellcheck disable=SC2086
  tq_apt_install $missing
}

# Configures build/ (or TQ_BUILD); further arguments go to cmake. Quiet when
# it works; the whole configure output when it does not.
#
# The build type is Develop unless TQ_BUILD_TYPE says another: neither
# optimised nor with debug information, the quickest to compile, which is
# what a cold ./test.sh spends most of its time on. ./package.sh builds
# RelWithDebInfo.
tq_configure() {
  local args=(-DCMAKE_BUILD_TYPE="${TQ_BUILD_TYPE:-Develop}" -DTQ_SANITIZE="$TQ_SANITIZE")
  # Ninja where it is installed and the folder is new (an existing folder
  # keeps its generator).
  if [ ! -f "$TQ_BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    args+=(-G Ninja)
  fi
  local log
  log="$(mktemp)"
  if ! cmake -S "$TQ_ROOT" -B "$TQ_BUILD" "${args[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Configuring failed (output above)." >&2
    return 1
  fi
  rm -f "$log"
}

# Builds TARGETS in the configured folder (every target when none is named).
tq_build() {
  local targets=()
  local t
  for t in "$@"; do
    targets+=(--target "$t")
  done
  cmake --build "$TQ_BUILD" -j "$(nproc 2>/dev/null || echo 2)" "${targets[@]}"
}
