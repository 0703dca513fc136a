#!/usr/bin/env bash
# The gateway's package under a real systemd: a minimal bookworm made with
# debootstrap, booted with systemd-nspawn -b, checks run inside it by a unit
# of the test's own (inside.sh), then powered off:
#   fresh    tq7420-gateway alone installed with apt, as on a plant's box
#   upgrade  tq7420-console 1.0 (the single package, built from the last
#            commit of version 1.0) installed and its gateway running, then
#            1.1's two packages installed over it
# and the install sizes on the same minimal bookworm: apt-get install
# --assume-no of the old single package, of the new tq7420-gateway and of the
# new tq7420-console. Slow (debootstrap, downloads): not part of ./test.sh;
# ./package.sh --system-test runs it. The bases and apt's downloads are kept
# in BUILD_DIR/system-test for the next run. Needs root.
#
# system_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir="$1"
build="$2"
version="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="$build/system-test"
mirror="${TQ_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "debootstrap and systemd-nspawn need root"
for tool in debootstrap systemd-nspawn dpkg-deb git; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh's system list installs it)"
done
console="$(echo "$build"/tq7420-console_"$version"_*.deb)"
gateway="$(echo "$build"/tq7420-gateway_"$version"_*.deb)"
[ -f "$console" ] && [ -f "$gateway" ] || fail "no packages of $version in $build: run ./package.sh"
mkdir -p "$cache/archives/partial"

# Runs COMMAND in ROOT as a container that does not boot, apt's downloads
# kept outside it. nspawn registers nothing and keeps the caller's cgroup:
# this machine's PID 1 is not systemd, and nspawn cannot ask one for a scope.
in_root() {
  local root="$1"
  shift
  systemd-nspawn --quiet --register=no --keep-unit -D "$root" \
    --bind="$cache/archives:/var/cache/apt/archives" --pipe "$@" </dev/null
}

# The minimal bookworm, once: debootstrap's minbase, apt's lists fresh.
if [ ! -f "$cache/minbase/.complete" ]; then
  rm -rf "$cache/minbase"
  echo "debootstrap: a minimal bookworm in $cache/minbase"
  debootstrap --variant=minbase bookworm "$cache/minbase" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log" >&2; fail "debootstrap failed"; }
  touch "$cache/minbase/.complete"
fi
fresh_copy() {  # fresh_copy BASE ROOT
  rm -rf "$2"
  cp -a "$1" "$2"
  rm -f "$2/.complete"
}

# The single package of 1.0, built from the last commit of that version.
old="$cache/tq7420-console_1.0.deb"
if [ ! -f "$old" ]; then
  commit="$(git -C "$source_dir" log --format=%H -1 -G'project\(tq7420-console VERSION 1\.0 ' -- CMakeLists.txt)"
  [ -n "$commit" ] || fail "no commit that left version 1.0"
  echo "building tq7420-console 1.0 from ${commit}^"
  rm -rf "$cache/old-src"
  mkdir -p "$cache/old-src"
  git -C "$source_dir" archive "${commit}^" | tar -x -C "$cache/old-src"
  cmake -S "$cache/old-src" -B "$cache/old-src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ_BUILD_TESTS=OFF >"$cache/old-build.log" 2>&1 &&
    cmake --build "$cache/old-src/build" -j "$(nproc)" --target package >>"$cache/old-build.log" 2>&1 ||
    { tail -20 "$cache/old-build.log" >&2; fail "the 1.0 package did not build"; }
  cp "$cache"/old-src/build/tq7420-console_1.0_*.deb "$old"
fi

# TQ_SYSTEM_PHASES chooses among "sizes fresh upgrade" (all by default).
phases=" ${TQ_SYSTEM_PHASES:-sizes fresh upgrade} "

# Install sizes: what apt would add to the minimal bookworm for each, its
# downloads counted afresh (apt's cache is not the test's here).
if [[ "$phases" == *" sizes "* ]]; then
sizes="$cache/sizes"
fresh_copy "$cache/minbase" "$sizes"
in_root "$sizes" apt-get update -qq
mkdir -p "$sizes/root/debs"
cp "$old" "$console" "$gateway" "$sizes/root/debs/"
report=()
for deb in "$old" "$gateway" "$console"; do
  out="$(systemd-nspawn --quiet --register=no --keep-unit -D "$sizes" --pipe \
    apt-get install --assume-no "/root/debs/$(basename "$deb")" </dev/null 2>&1 || true)"
  count="$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' <<<"$out")"
  get="$(sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' <<<"$out")"
  disk="$(sed -n 's/^After this operation, \([^ ]* [kMG]*B\) of additional disk space.*/\1/p' <<<"$out")"
  [ -n "$count" ] && [ -n "$disk" ] || { echo "$out" >&2; fail "apt-get said no sizes for $(basename "$deb")"; }
  report+=("$(basename "$deb"): $count packages, $get to download, $disk on disk")
done
printf 'install size on a minimal bookworm: %s\n' "${report[@]}"
rm -rf "$sizes"
fi

# The base that boots: systemd as init, curl for the scrapes.
if [ ! -f "$cache/bootbase/.complete" ]; then
  fresh_copy "$cache/minbase" "$cache/bootbase"
  in_root "$cache/bootbase" apt-get update -qq
  in_root "$cache/bootbase" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends systemd systemd-sysv dbus curl >/dev/null
  touch "$cache/bootbase/.complete"
fi

# Boots ROOT for PHASE and prints its checks; false when one failed or the
# container did not come up.
boot() {
  local root="$1" phase="$2"
  install -m 755 "$here/inside.sh" "$root/usr/local/sbin/tq7420-system-test"
  sed "s/@PHASE@/$phase/" "$here/tq7420-system-test.service" \
    >"$root/etc/systemd/system/tq7420-system-test.service"
  mkdir -p "$root/etc/systemd/system/multi-user.target.wants" \
    "$root/etc/systemd/system/tq7420-gateway.service.d"
  ln -sf /etc/systemd/system/tq7420-system-test.service \
    "$root/etc/systemd/system/multi-user.target.wants/tq7420-system-test.service"
  install -m 644 "$here/test-drop-in.conf" "$root/etc/systemd/system/tq7420-gateway.service.d/test.conf"
  rm -f "$root/root/system-test.result"
  echo "systemd-nspawn -b: $phase"
  local status=0
  timeout 600 systemd-nspawn --register=no --keep-unit --private-network -b -D "$root" \
    >"$cache/nspawn-$phase.log" 2>&1 </dev/null || status=$?
  if [ ! -f "$root/root/system-test.result" ]; then
    tail -30 "$cache/nspawn-$phase.log" >&2
    fail "$phase: the container gave no result (systemd-nspawn exit $status)"
  fi
  sed "s/^/$phase: /" "$root/root/system-test.result"
  grep -qx DONE "$root/root/system-test.result" || fail "$phase: the checks did not finish"
  ! grep -q '^FAIL' "$root/root/system-test.result"
}

failed=0
# fresh: the gateway's package alone, with its dependencies from apt.
if [[ "$phases" == *" fresh "* ]]; then
root="$cache/fresh"
fresh_copy "$cache/bootbase" "$root"
mkdir -p "$root/root/new"
cp "$gateway" "$root/root/new/"
in_root "$root" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq "/root/new/$(basename "$gateway")" >"$cache/apt-fresh.log" 2>&1 ||
  { tail -20 "$cache/apt-fresh.log" >&2; fail "apt did not install $(basename "$gateway")"; }
# The simulator is the console package's; its libraries are the gateway's.
dpkg-deb --fsys-tarfile "$console" | tar -xOf - ./usr/bin/tq7420-sim >"$root/usr/local/bin/tq7420-sim"
chmod 755 "$root/usr/local/bin/tq7420-sim"
boot "$root" fresh || failed=1
fi

# upgrade: 1.0 installed, its gateway enabled and running on the simulator
# with an edited configuration and state of its own, when the container
# boots; 1.1 installed over it inside.
if [[ "$phases" == *" upgrade "* ]]; then
root="$cache/upgrade"
fresh_copy "$cache/bootbase" "$root"
mkdir -p "$root/root/new"
cp "$old" "$console" "$gateway" "$root/root/new/"
in_root "$root" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends /root/new/tq7420-console_1.0.deb >"$cache/apt-upgrade.log" 2>&1 ||
  { tail -20 "$cache/apt-upgrade.log" >&2; fail "apt did not install 1.0"; }
rm "$root/root/new/tq7420-console_1.0.deb"
# The samples of 1.0 and 1.1, to tell whether dpkg had a new one to offer.
cp "$root/etc/tq7420/gateway.toml" "$root/root/old-sample.toml"
dpkg-deb --fsys-tarfile "$gateway" | tar -xOf - ./etc/tq7420/gateway.toml >"$root/root/new/gateway.toml"
cp "$root/usr/bin/tq7420-sim" "$root/usr/local/bin/tq7420-sim"
cat >"$root/etc/tq7420/gateway.toml" <<'TOML'
id = "plant-7"
interval = "500ms"
[metrics]
listen = "127.0.0.1:9742"
[[line]]
name = "bus1"
port = "/run/tq7420-sim/line"
baud = 9600
parity = "none"
stop_bits = 1
[[line.module]]
station = 1
name = "sim-1"
TOML
mkdir -p "$root/var/lib/private/tq7420-gateway"
chmod 700 "$root/var/lib/private"
echo "written before the upgrade" >"$root/var/lib/private/tq7420-gateway/kept"
ln -sfn private/tq7420-gateway "$root/var/lib/tq7420-gateway"
ln -sf /lib/systemd/system/tq7420-gateway.service \
  "$root/etc/systemd/system/multi-user.target.wants/tq7420-gateway.service"
# The simulator before the gateway: a unit of its own in the container.
cat >"$root/etc/systemd/system/tq7420-sim.service" <<'UNIT'
[Unit]
Description=the simulated module of the system test
Before=tq7420-gateway.service
[Service]
ExecStartPre=/bin/mkdir -p /run/tq7420-sim
ExecStart=/usr/local/bin/tq7420-sim --link /run/tq7420-sim/line
# Its line's device as an adapter's: root and the group dialout, 0660.
ExecStartPost=/bin/sh -c 'for i in $(seq 50); do [ -L /run/tq7420-sim/line ] && break; sleep 0.1; done; \
  pts="$(readlink -f /run/tq7420-sim/line)"; chown root:dialout "$pts" && chmod 0660 "$pts"'
[Install]
WantedBy=multi-user.target
UNIT
ln -sf /etc/systemd/system/tq7420-sim.service \
  "$root/etc/systemd/system/multi-user.target.wants/tq7420-sim.service"
boot "$root" upgrade || failed=1
fi

[ "$failed" -eq 0 ] || fail "a check under systemd failed (above; logs in $cache)"
echo "the gateway's package checked under systemd"
