#!/usr/bin/env bash
# An upgrade from the single package of 1.0, which held the gateway, to the
# two packages: the plant's edited /etc/tq7420/gateway.toml stays as edited
# with no question asked, the service's state and its enabling stay, and the
# files belong to tq7420-gateway afterwards. dpkg works in a root of its own
# (--root); the old package is made here with 1.0's layout: every file in
# tq7420-console, the configuration its conffile, no maintainer scripts.
# Each order dpkg or apt may take: both at once, the console first, the
# gateway first. Then a purge of the gateway takes its state with it.
# Exit 77 (skipped) without dpkg or when not root.
#
# check_upgrade.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"

for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "dpkg installs files as root only: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not make the packages"; }
console="$(echo "$work"/out/tq7420-console_"$version"_*.deb)"
gateway="$(echo "$work"/out/tq7420-gateway_"$version"_*.deb)"
[ -f "$console" ] && [ -f "$gateway" ] || fail "cpack made no two packages"
arch="$(dpkg-deb -f "$console" Architecture)"

# 1.0: both packages' files in one, less what only the split brought.
old="$work/old"
dpkg-deb -x "$console" "$old"
dpkg-deb -x "$gateway" "$old"
rm -rf "$old/usr/share/doc/tq7420-gateway" "$old/usr/share/lintian"
mkdir -p "$old/DEBIAN"
cat >"$old/DEBIAN/control" <<CONTROL
Package: tq7420-console
Version: 1.0
Architecture: $arch
Maintainer: The tq7420-console developers <maintainers@example.com>
Description: console for TQ7420 temperature transmitter modules
 The single package of 1.0, window and gateway together.
CONTROL
echo /etc/tq7420/gateway.toml >"$old/DEBIAN/conffiles"
dpkg-deb --root-owner-group -b "$old" "$work/old.deb" >/dev/null

edit='id = "plant-7"    # edited by the plant'
state_file=var/lib/private/tq7420-gateway/queue.sqlite
wants=etc/systemd/system/multi-user.target.wants/tq7420-gateway.service

# A root with 1.0 installed, its configuration edited, the service enabled
# and its state written.
fresh_root() {
  local root="$1"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  dpkg_in "$root" -i "$work/old.deb"
  sed -i "s/^id = .*/$edit/" "$root/etc/tq7420/gateway.toml"
  grep -qxF "$edit" "$root/etc/tq7420/gateway.toml" || fail "the edit did not take"
  mkdir -p "$root/$(dirname "$state_file")" "$root/$(dirname "$wants")"
  echo "readings waiting for the broker" >"$root/$state_file"
  ln -s private/tq7420-gateway "$root/var/lib/tq7420-gateway"
  ln -s /lib/systemd/system/tq7420-gateway.service "$root/$wants"
}
# dpkg in ROOT, with no terminal to ask on: a conffile question fails it.
# Its scripts run outside the root, told where it is by DPKG_ROOT; the
# libraries the programs need are not in the root.
dpkg_in() {
  local root="$1"
  shift
  dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null "$@" \
    </dev/null >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $* failed"; }
}
query_in() { dpkg-query --admindir="$1/var/lib/dpkg" "${@:2}"; }

check_kept() {
  local root="$1" how="$2"
  grep -qxF "$edit" "$root/etc/tq7420/gateway.toml" || fail "$how: the plant's edit is gone"
  ! ls "$root"/etc/tq7420/*.dpkg-* >/dev/null 2>&1 || fail "$how: dpkg left $(ls "$root"/etc/tq7420/*.dpkg-*)"
  [ "$(cat "$root/$state_file")" = "readings waiting for the broker" ] || fail "$how: the state is gone"
  [ -L "$root/var/lib/tq7420-gateway" ] || fail "$how: the state's link is gone"
  [ -L "$root/$wants" ] && [ -f "$root/lib/systemd/system/tq7420-gateway.service" ] ||
    fail "$how: the service is no longer enabled"
  [ -x "$root/usr/bin/tq7420-gateway" ] || fail "$how: the program is gone"
  local file owner
  for file in /etc/tq7420/gateway.toml /usr/bin/tq7420-gateway /lib/systemd/system/tq7420-gateway.service; do
    owner="$(query_in "$root" -S "$file" | cut -d: -f1)"
    [ "$owner" = tq7420-gateway ] || fail "$how: $file belongs to '$owner'"
  done
  # The gateway knows the shipped file's sum, so that a later upgrade still
  # tells the plant's edits from its own.
  local shipped recorded
  shipped="$(dpkg-deb --fsys-tarfile "$gateway" | tar -xOf - ./etc/tq7420/gateway.toml | md5sum | cut -d' ' -f1)"
  recorded="$(query_in "$root" -W -f='${Conffiles}\n' tq7420-gateway | awk '$1 == "/etc/tq7420/gateway.toml" {print $2}')"
  [ "$recorded" = "$shipped" ] || fail "$how: the conffile's recorded sum is '$recorded', not the shipped $shipped"
  for package in tq7420-console tq7420-gateway; do
    [ "$(query_in "$root" -W -f='${Status} ${Version}' "$package")" = "install ok installed $version" ] ||
      fail "$how: $package is $(query_in "$root" -W -f='${Status} ${Version}' "$package")"
  done
  echo "$how: the edited configuration, the state and the enabling are kept"
}

root="$work/together"
fresh_root "$root"
dpkg_in "$root" -i "$console" "$gateway"
check_kept "$root" "both at once"

root="$work/console-first"
fresh_root "$root"
dpkg_in "$root" -i "$console"
grep -qxF "$edit" "$root/etc/tq7420/gateway.toml" ||
  fail "console first: the configuration went with the old console"
dpkg_in "$root" -i "$gateway"
check_kept "$root" "console first"

# Breaks holds the old console back: apt unpacks the gateway first only by
# deconfiguring the old console until the new one is unpacked, then
# configures both, as here.
root="$work/gateway-first"
fresh_root "$root"
dpkg_in "$root" --auto-deconfigure --unpack "$gateway"
dpkg_in "$root" --unpack "$console"
dpkg_in "$root" --configure --pending
check_kept "$root" "gateway first"

# Breaks: the old console is not unpacked over the new gateway.
if dpkg --root="$root" --force-script-chrootless --log=/dev/null -i "$work/old.deb" \
  </dev/null >"$work/downgrade.log" 2>&1; then
  fail "1.0 was unpacked beside tq7420-gateway $version"
fi
grep -q "breaks\|Breaks" "$work/downgrade.log" || { cat "$work/downgrade.log" >&2; fail "refused, but not for Breaks"; }

dpkg_in "$root" --purge tq7420-gateway
[ ! -e "$root/etc/tq7420/gateway.toml" ] || fail "a purge left the configuration"
[ ! -e "$root/var/lib/private/tq7420-gateway" ] && [ ! -L "$root/var/lib/tq7420-gateway" ] ||
  fail "a purge left the state"
echo "a purge removes the configuration and the state"
