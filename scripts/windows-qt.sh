#!/usr/bin/env bash
# Qt for 64-bit Windows, built from Debian's own source packages of the Qt
# that the Linux build uses, into a cache folder outside the checkout that
# later runs reuse. Sourced by package.sh (tq_windows_qt), not run on its own.
#
# The sources come through a private apt configuration: a deb-src entry for
# the mirror this machine already uses, with lists of its own, so that the
# system's sources stay as they are. The host tools (moc, rcc, uic, the
# translations' lrelease) are those of the installed Qt (QT_HOST_PATH).
set -euo pipefail

TQ_QT_VERSION=6.4.2
TQ_CACHE="${TQ_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tq7420}"
TQ_QT_WIN="${TQ_QT_WIN:-$TQ_CACHE/qt-$TQ_QT_VERSION-win64}"
# Qt's build is the long part of a first run; it alone takes this many jobs.
TQ_QT_JOBS="${TQ_QT_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The modules, in build order: each Debian source package and the version
# that the installed Linux Qt has (the same source, so the same Qt).
TQ_QT_MODULES=(qt6-base:qt6-base-dev qt6-serialport:qt6-serialport-dev)

# What the programs do not use is left out: OpenGL, SQL, D-Bus, printing,
# XML, Qt Concurrent and TLS (the tool, the console and the simulator speak
# plain Modbus over serial lines and TCP). Debian's source leaves out wintab
# (tablets) and IAccessible2, so tablet events are off; the accessibility of
# the window goes through UI Automation, which needs neither. zstd is off
# because Debian's patch makes it a shared system library, which MinGW has
# not; the bundled zlib, libpng, libjpeg, PCRE2, FreeType and HarfBuzz serve.
TQ_QT_BASE_FEATURES=(-no-opengl -no-dbus -no-feature-sql -no-feature-printsupport
  -no-feature-xml -no-feature-concurrent -no-feature-ssl -no-feature-tabletevent
  -no-feature-zstd -no-feature-vulkan -no-feature-testlib
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-doubleconversion)

tq_qt_log() { printf '[qt-win64] %s\n' "$*"; }

# 3 min 12 s
tq_qt_seconds() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# The version of a Debian package as installed (the host's Qt).
tq_qt_installed_version() { dpkg-query -W -f='${Version}' "$1:$(dpkg --print-architecture)"; }

# A private apt configuration in DIR that knows the deb-src entries of the
# mirrors the system uses, and nothing else.
tq_qt_apt_config() {
  local dir="$1" f
  mkdir -p "$dir/lists/partial" "$dir/sources.list.d"
  rm -f "$dir/sources.list.d/"*
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$dir/sources.list.d/system.list"
  fi
  cat >"$dir/apt.conf" <<EOF
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$dir/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache::archives "$dir/archives";
EOF
  mkdir -p "$dir/archives/partial"
}

# Unpacks source package PKG at VERSION (Debian's patches applied) into
# SRCDIR, downloading it through the private configuration; prints the folder.
tq_qt_source() {
  local pkg="$1" version="$2" srcdir="$3" apt="$TQ_CACHE/apt"
  local upstream="${version%-*}"
  upstream="${upstream#*:}"
  local dir="$srcdir/$pkg-${upstream%+dfsg}"
  if [ ! -f "$dir/.tq-unpacked" ]; then
    tq_qt_apt_config "$apt"
    APT_CONFIG="$apt/apt.conf" apt-get update -qq
    rm -rf "$dir"
    mkdir -p "$srcdir"
    (cd "$srcdir" && APT_CONFIG="$apt/apt.conf" apt-get source -qq --download-only "$pkg=$version" &&
      dpkg-source -x --no-check "${pkg}_${version#*:}.dsc" "$dir" >/dev/null) >&2 || return 1
    touch "$dir/.tq-unpacked"
  fi
  echo "$dir"
}

# Configures, builds and installs one module into TQ_QT_WIN, with a progress
# line for each step and its time.
tq_qt_module() {
  local pkg="$1" version="$2" src build start
  src="$(tq_qt_source "$pkg" "$version" "$TQ_CACHE/src")" || return 1
  build="$TQ_CACHE/build/$pkg"
  rm -rf "$build"
  mkdir -p "$build"
  local log="$build/build.log"
  local toolchain="$TQ_ROOT/cmake/MinGW64Toolchain.cmake"
  start=$SECONDS
  tq_qt_log "$pkg $version: configuring (log: $log)"
  if [ "$pkg" = qt6-base ]; then
    (cd "$build" && "$src/configure" -prefix "$TQ_QT_WIN" -platform win32-g++ \
      -qt-host-path /usr -release -shared -nomake examples -nomake tests \
      "${TQ_QT_BASE_FEATURES[@]}" -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$log" 2>&1 ||
      { tail -40 "$log" >&2; return 1; }
  else
    (cd "$build" && "$TQ_QT_WIN/bin/qt-configure-module" "$src") >"$log" 2>&1 ||
      { tail -40 "$log" >&2; return 1; }
  fi
  tq_qt_log "$pkg: configured in $(tq_qt_seconds $((SECONDS - start)))"
  start=$SECONDS
  cmake --build "$build" -j "$TQ_QT_JOBS" >>"$log" 2>&1 || { tail -40 "$log" >&2; return 1; }
  cmake --install "$build" >>"$log" 2>&1 || { tail -40 "$log" >&2; return 1; }
  tq_qt_log "$pkg: built and installed in $(tq_qt_seconds $((SECONDS - start)))"
}

# Makes TQ_QT_WIN when it is not complete yet (a stamp names the versions and
# features it was built with; another stamp rebuilds it).
tq_windows_qt() {
  local stamp="" m pkg dev
  for m in "${TQ_QT_MODULES[@]}"; do
    pkg="${m%%:*}" dev="${m#*:}"
    stamp+="$pkg=$(tq_qt_installed_version "$dev") "
  done
  stamp+="${TQ_QT_BASE_FEATURES[*]}"
  if [ -f "$TQ_QT_WIN/.tq-complete" ] && [ "$(cat "$TQ_QT_WIN/.tq-complete")" = "$stamp" ]; then
    tq_qt_log "using $TQ_QT_WIN"
    return 0
  fi
  local start=$SECONDS
  tq_qt_log "building Qt $TQ_QT_VERSION for Windows into $TQ_QT_WIN ($TQ_QT_JOBS jobs)"
  rm -rf "$TQ_QT_WIN"
  for m in "${TQ_QT_MODULES[@]}"; do
    pkg="${m%%:*}" dev="${m#*:}"
    tq_qt_module "$pkg" "$(tq_qt_installed_version "$dev")"
  done
  echo "$stamp" >"$TQ_QT_WIN/.tq-complete"
  tq_qt_log "Qt for Windows ready in $(tq_qt_seconds $((SECONDS - start)))"
}
