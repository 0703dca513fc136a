#!/usr/bin/env bash
# ./package.sh windows [--test]: the console, the tool and the simulator for
# 64-bit Windows, cross-built on this Debian machine with MinGW-w64 against a
# Qt built from Debian's own sources (scripts/windows-qt.sh), packaged as an
# NSIS installer and a portable zip in build-windows/. With --test, the tests
# under Wine (tests/windows/wine_tests.py) run afterwards.
# Sourced by package.sh, not run on its own.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$TQ_ROOT/scripts/windows-qt.sh"

TQ_WIN_OUT="${TQ_WIN_OUT:-$TQ_ROOT/build-windows}"

tq_win_log() { printf '[windows] %s\n' "$*"; }

# The project's version, as CMake's project() says it.
tq_win_version() {
  sed -n 's/^project(tq7420-console VERSION \([0-9.]*\).*/\1/p' "$TQ_ROOT/CMakeLists.txt"
}

# Builds the programs against the Qt for Windows and installs them with
# their DLLs, plugins and translations into the stage folder.
tq_win_build() {
  local build="$TQ_WIN_OUT/build" stage="$TQ_WIN_OUT/stage" start=$SECONDS
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$TQ_ROOT" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TQ_QT_WIN/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_PRECOMPILE_HEADERS=OFF \
      -DCMAKE_INSTALL_PREFIX="$stage" >"$TQ_WIN_OUT/configure.log" 2>&1 ||
      { cat "$TQ_WIN_OUT/configure.log" >&2; return 1; }
  fi
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
  rm -rf "$stage"
  cmake --install "$build" --strip >/dev/null
  # Qt's and MinGW's DLLs too: their symbols are of no use to the user.
  find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  tq_win_log "programs built in $(tq_qt_seconds $((SECONDS - start)))"
}

# The uninstaller's list: a Delete for every installed file, then an RMDir for
# every folder, the deepest first, so that it removes what it installed and
# nothing else.
tq_win_file_list() {
  local stage="$1" path
  (cd "$stage" && find . -type f | sort) | while read -r path; do
    path="${path#./}"
    printf 'Delete "$INSTDIR\\%s"\n' "${path//\//\\}"
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r path; do
    path="${path#./}"
    printf 'RMDir "$INSTDIR\\%s"\n' "${path//\//\\}"
  done
}

tq_win_package() {
  local version stage="$TQ_WIN_OUT/stage"
  version="$(tq_win_version)"
  local setup="$TQ_WIN_OUT/tq7420-console-$version-setup.exe"
  local zip="$TQ_WIN_OUT/tq7420-console-$version-win64.zip"
  tq_win_file_list "$stage" >"$TQ_WIN_OUT/uninstall-files.nsh"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$TQ_ROOT/packaging/windows/tq7420-console.ico" \
    -DFILELIST="$TQ_WIN_OUT/uninstall-files.nsh" "$TQ_ROOT/packaging/windows/installer.nsi"
  # The portable folder: the same tree, under a folder of its name.
  local portable="$TQ_WIN_OUT/tq7420-console-$version-win64"
  rm -rf "$portable" "$zip"
  cp -r "$stage" "$portable"
  (cd "$TQ_WIN_OUT" && zip -qr9 "$(basename "$zip")" "$(basename "$portable")")
  rm -rf "$portable"
  tq_win_log "$(basename "$setup"): $(du -h "$setup" | cut -f1)"
  tq_win_log "$(basename "$zip"): $(du -h "$zip" | cut -f1)"
}

# The Linux simulator and tool that the tests under Wine run beside the
# Windows programs (the simulator serves the line, the tool's words are the
# reference), built without the tests.
tq_win_linux_programs() {
  TQ_BUILD="$TQ_WIN_OUT/linux" tq_configure -DTQ_BUILD_TESTS=OFF
  TQ_BUILD="$TQ_WIN_OUT/linux" tq_build tq7420-sim tq7420ctl tq7420-console
}

tq_windows_main() {
  local test=0 a
  for a in "$@"; do
    case "$a" in
      --test) test=1 ;;
      *)
        echo "Usage: ./package.sh windows [--test]" >&2
        return 1
        ;;
    esac
  done
  tq_install_packages windows
  mkdir -p "$TQ_WIN_OUT"
  tq_windows_qt
  tq_win_build
  tq_win_package
  if [ "$test" -eq 1 ]; then
    tq_win_linux_programs
    python3 "$TQ_ROOT/tests/windows/wine_tests.py" --out "$TQ_WIN_OUT" \
      --linux "$TQ_WIN_OUT/linux/bin" --version "$(tq_win_version)"
  fi
}
