#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks what it holds, unpacks
# it into a temporary root and runs each program's --version from there; runs
# lintian on it where lintian is installed. Exit 77 (skipped) without dpkg-deb.
#
# check_package.sh BUILD_DIR VERSION PROGRAM...
set -euo pipefail
build="$1"
version="$2"
shift 2
programs=("$@")

command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not make the package"; }
debs=("$work"/out/tq7420-console_"$version"_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in $work/out"
deb="${debs[0]}"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expect() { grep -qxF "$1" "$work/contents" || fail "the package has no $1"; }
for program in "${programs[@]}"; do
  expect "/usr/bin/$program"
  expect "/usr/share/man/man1/$program.1.gz"
done
expect /usr/share/applications/tq7420-console.desktop
expect /usr/share/metainfo/com.example.tq7420.console.metainfo.xml
expect /usr/share/icons/hicolor/scalable/apps/tq7420-console.svg
for size in 16 22 24 32 48 64 128 256; do
  expect "/usr/share/icons/hicolor/${size}x${size}/apps/tq7420-console.png"
done
expect /usr/share/doc/tq7420-console/copyright
expect /usr/share/doc/tq7420-console/changelog.gz
# The gateway comes with its unit, installed but enabled by nothing, and its
# sample configuration as a conffile, so that an upgrade keeps its edits.
if [[ " ${programs[*]} " == *" tq7420-gateway "* ]]; then
  expect /lib/systemd/system/tq7420-gateway.service
  expect /etc/tq7420/gateway.toml
  for example in tq7420-gateway.rules.yml tq7420-gateway.rules.test.yml \
    tq7420-gateway-dashboard.json; do
    expect "/usr/share/doc/tq7420-gateway/examples/$example"
  done
  conffiles="$(dpkg-deb -I "$deb" conffiles 2>/dev/null)" || fail "the package has no conffiles"
  grep -qxF /etc/tq7420/gateway.toml <<<"$conffiles" ||
    fail "/etc/tq7420/gateway.toml is not a conffile: $conffiles"
  ! grep -q '\.wants/' "$work/contents" || fail "the package enables a unit: $(grep '\.wants/' "$work/contents")"
  for script in preinst postinst; do
    if body="$(dpkg-deb -I "$deb" "$script" 2>/dev/null)" && grep -q 'enable' <<<"$body"; then
      fail "the $script script enables something"
    fi
  done
fi
# Nothing else lands in /usr/bin, so a program without rules cannot slip in.
bins="$(grep -c '^/usr/bin/.' "$work/contents" || true)"
[ "$bins" -eq "${#programs[@]}" ] || fail "/usr/bin holds $bins files, expected ${#programs[@]}"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in fonts-noto-cjk libqt6core6 libqt6widgets6 libqt6network6 libqt6serialport6 \
  libqt6sql6-sqlite libmosquitto1 libtomlplusplus3 libsystemd0; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ "$recommends" == *qt6-translations-l10n* ]] || fail "Recommends lacks qt6-translations-l10n: $recommends"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in "${programs[@]}"; do
  binary="$root/usr/bin/$program"
  sections="$(readelf -S "$binary")"
  if grep -q '\.debug_info\|\.symtab' <<<"$sections"; then
    fail "$program is not stripped"
  fi
  # The console is a window program: --version needs no display, but Qt
  # still wants a platform.
  out="$(QT_QPA_PLATFORM=offscreen "$binary" --version 2>/dev/null)" ||
    fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
done
gzip -t "$root"/usr/share/man/man1/*.gz "$root/usr/share/doc/tq7420-console/changelog.gz" ||
  fail "a compressed file is damaged"

if command -v lintian >/dev/null; then
  # Errors fail the test; warnings and infos are printed for the reader.
  lintian --fail-on error "$deb" || fail "lintian reports errors"
else
  echo "lintian is missing: the package's lintian check is skipped"
fi
echo "package $deb checked"
