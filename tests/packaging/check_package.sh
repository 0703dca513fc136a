#!/usr/bin/env bash
# Builds the Debian packages from a built tree, checks what each holds,
# unpacks them into a temporary root and runs each program's --version from
# there; runs lintian on both where lintian is installed. Exit 77 (skipped)
# without dpkg-deb.
#
# check_package.sh BUILD_DIR VERSION CONSOLE_PROGRAM... [-- GATEWAY_PROGRAM]
set -euo pipefail
build="$1"
version="$2"
shift 2
console_programs=()
gateway_programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  console_programs+=("$1")
  shift
done
[ $# -gt 0 ] && shift
gateway_programs=("$@")

command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not make the packages"; }

# The one package of NAME in the output.
package_of() {
  local debs=("$work"/out/"$1"_"$version"_*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package $1 in $work/out"
  echo "${debs[0]}"
}
# Files of a package, as absolute paths.
contents_of() { dpkg-deb -c "$1" | awk '{print $NF}' | sed 's|^\./|/|'; }
expect() { grep -qxF "$2" "$work/$1.contents" || fail "$1 has no $2"; }
refuse() { ! grep -qxF "$2" "$work/$1.contents" || fail "$1 holds $2"; }

console="$(package_of tq7420-console)"
contents_of "$console" >"$work/tq7420-console.contents"
packages=("$console")
for program in "${console_programs[@]}"; do
  expect tq7420-console "/usr/bin/$program"
  expect tq7420-console "/usr/share/man/man1/$program.1.gz"
done
expect tq7420-console /usr/share/applications/tq7420-console.desktop
expect tq7420-console /usr/share/metainfo/com.example.tq7420.console.metainfo.xml
expect tq7420-console /usr/share/icons/hicolor/scalable/apps/tq7420-console.svg
for size in 16 22 24 32 48 64 128 256; do
  expect tq7420-console "/usr/share/icons/hicolor/${size}x${size}/apps/tq7420-console.png"
done
expect tq7420-console /usr/share/doc/tq7420-console/copyright
expect tq7420-console /usr/share/doc/tq7420-console/changelog.gz

# The gateway is a package of its own, with its unit, installed but enabled
# by nothing, and its sample configuration as a conffile, so that an upgrade
# keeps its edits; none of it stays in the console's package.
if [ "${#gateway_programs[@]}" -gt 0 ]; then
  gateway="$(package_of tq7420-gateway)"
  contents_of "$gateway" >"$work/tq7420-gateway.contents"
  packages+=("$gateway")
  expect tq7420-gateway /usr/bin/tq7420-gateway
  expect tq7420-gateway /usr/share/man/man1/tq7420-gateway.1.gz
  expect tq7420-gateway /lib/systemd/system/tq7420-gateway.service
  expect tq7420-gateway /etc/tq7420/gateway.toml
  expect tq7420-gateway /usr/share/doc/tq7420-gateway/copyright
  expect tq7420-gateway /usr/share/doc/tq7420-gateway/changelog.gz
  expect tq7420-gateway /usr/share/doc/tq7420-gateway/gateway.md
  for example in tq7420-gateway.rules.yml tq7420-gateway.rules.test.yml \
    tq7420-gateway-dashboard.json; do
    expect tq7420-gateway "/usr/share/doc/tq7420-gateway/examples/$example"
  done
  for file in /usr/bin/tq7420-gateway /usr/share/man/man1/tq7420-gateway.1.gz \
    /lib/systemd/system/tq7420-gateway.service /etc/tq7420/gateway.toml; do
    refuse tq7420-console "$file"
  done
  # Nothing of the window: no desktop entry, icon or metadata.
  ! grep -q '^/usr/share/\(applications\|icons\|metainfo\)/.' "$work/tq7420-gateway.contents" ||
    fail "tq7420-gateway holds the window's files"
  conffiles="$(dpkg-deb -I "$gateway" conffiles 2>/dev/null)" || fail "tq7420-gateway has no conffiles"
  [ "$conffiles" = /etc/tq7420/gateway.toml ] ||
    fail "the conffiles are not /etc/tq7420/gateway.toml alone: $conffiles"
  ! grep -q '\.wants/' "$work/tq7420-gateway.contents" ||
    fail "tq7420-gateway enables a unit: $(grep '\.wants/' "$work/tq7420-gateway.contents")"
  for script in preinst postinst prerm postrm; do
    if body="$(dpkg-deb -I "$gateway" "$script" 2>/dev/null)" && grep -q 'enable\|start' <<<"$body" &&
      ! grep -q 'try-restart' <<<"$body"; then
      fail "the $script script enables or starts something"
    fi
  done
  # Debian policy 7.6.1: the files it took over from the single package of
  # 1.0 need Replaces, and Breaks keeps that package from being unpacked
  # after it.
  [ "$(dpkg-deb -f "$gateway" Replaces)" = "tq7420-console (<< 1.1)" ] ||
    fail "Replaces is '$(dpkg-deb -f "$gateway" Replaces)'"
  [ "$(dpkg-deb -f "$gateway" Breaks)" = "tq7420-console (<< 1.1)" ] ||
    fail "Breaks is '$(dpkg-deb -f "$gateway" Breaks)'"
  [[ "$(dpkg-deb -f "$console" Recommends)" == *tq7420-gateway* ]] ||
    fail "tq7420-console does not recommend tq7420-gateway"
  gateway_depends="$(dpkg-deb -f "$gateway" Depends)"
  for needed in libqt6core6 libqt6network6 libqt6serialport6 libqt6sql6 \
    libqt6sql6-sqlite libmosquitto1 libtomlplusplus3 libsystemd0; do
    [[ "$gateway_depends" == *"$needed"* ]] || fail "tq7420-gateway's Depends lacks $needed: $gateway_depends"
  done
  for gui in libqt6gui6 libqt6widgets6 fonts-noto-cjk; do
    [[ "$gateway_depends" != *"$gui"* ]] || fail "tq7420-gateway depends on $gui: $gateway_depends"
  done
fi

# Nothing else lands in /usr/bin, so a program without rules cannot slip in.
for name in tq7420-console tq7420-gateway; do
  [ -f "$work/$name.contents" ] || continue
  if [ "$name" = tq7420-console ]; then want="${#console_programs[@]}"; else want="${#gateway_programs[@]}"; fi
  bins="$(grep -c '^/usr/bin/.' "$work/$name.contents" || true)"
  [ "$bins" -eq "$want" ] || fail "$name's /usr/bin holds $bins files, expected $want"
done

console_depends="$(dpkg-deb -f "$console" Depends)"
for needed in fonts-noto-cjk fonts-dejavu-core libqt6core6 libqt6widgets6 libqt6serialport6; do
  [[ "$console_depends" == *"$needed"* ]] || fail "tq7420-console's Depends lacks $needed: $console_depends"
done
recommends="$(dpkg-deb -f "$console" Recommends)"
[[ "$recommends" == *qt6-translations-l10n* ]] || fail "Recommends lacks qt6-translations-l10n: $recommends"
for deb in "${packages[@]}"; do
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$deb: no Maintainer"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: Version is not $version"
  [ "$(dpkg-deb -f "$deb" Source)" = tq7420-console ] || fail "$deb: Source is not tq7420-console"
done

root="$work/root"
for deb in "${packages[@]}"; do dpkg-deb -x "$deb" "$root"; done
for program in "${console_programs[@]}" "${gateway_programs[@]}"; do
  binary="$root/usr/bin/$program"
  sections="$(readelf -S "$binary")"
  if grep -q '\.debug_info\|\.symtab\|\.comment' <<<"$sections"; then
    fail "$program is not stripped"
  fi
  # The console is a window program: --version needs no display, but Qt
  # still wants a platform.
  out="$(QT_QPA_PLATFORM=offscreen "$binary" --version 2>/dev/null)" ||
    fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
done
gzip -t "$root"/usr/share/man/man1/*.gz "$root"/usr/share/doc/tq7420-*/changelog.gz ||
  fail "a compressed file is damaged"

if command -v lintian >/dev/null; then
  # Errors and warnings fail the test; infos are printed for the reader.
  lintian --fail-on error,warning "${packages[@]}" || fail "lintian reports errors or warnings"
else
  echo "lintian is missing: the packages' lintian check is skipped"
fi
echo "packages ${packages[*]} checked"
