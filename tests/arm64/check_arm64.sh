#!/usr/bin/env bash
# The arm64 build, tested on this amd64 machine without arm64 hardware: its
# packages say Architecture: arm64 and depend on what the programs' NEEDED
# entries name; under qemu-aarch64 (Debian's qemu-user, the arm64 libraries
# from multiarch) each program prints its version, the gateway checks the
# sample configuration, then polls the amd64 simulator on a pseudo-terminal
# and serves its temperatures, scraped once, and tq7420ctl reads the same
# simulator. Exit 77 (skipped, with the reason) without qemu-aarch64.
#
# check_arm64.sh SOURCE_DIR ARM64_BUILD_DIR SIMULATOR VERSION
set -euo pipefail
source_dir="$1"
build="$2"
sim="$3"
version="$4"

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v qemu-aarch64 >/dev/null ||
  { echo "qemu-aarch64 is missing (Debian's qemu-user runs the arm64 programs): skipped"; exit 77; }
for tool in dpkg-deb curl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

work="$(mktemp -d)"
sim_pid=""
gateway_pid=""
cleanup() {
  # Only the processes this script started, by their ids.
  for pid in $gateway_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $gateway_pid $sim_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
arm64() { QT_QPA_PLATFORM=offscreen qemu-aarch64 -L / "$@"; }

# The packages: arm64, and Depends from NEEDED with no display library in
# the gateway's.
for name in tq7420-console tq7420-gateway; do
  deb="$build/${name}_${version}_arm64.deb"
  [ -f "$deb" ] || fail "no $deb: run ./package.sh arm64 first"
  [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is not Architecture: arm64"
  echo "$name: Architecture: arm64; Depends: $(dpkg-deb -f "$deb" Depends)"
done
"$source_dir/tests/packaging/check_depends.sh" "$build" "$version" | grep -v ' needs '

for program in tq7420-console tq7420-sim tq7420ctl tq7420-gateway; do
  [ "$(file -b "$build/bin/$program" | cut -d, -f2)" = " ARM aarch64" ] || fail "$program is not an arm64 program"
  out="$(arm64 "$build/bin/$program" --version)" || fail "$program --version failed under qemu"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
  echo "qemu-aarch64: $out"
done

out="$(arm64 "$build/bin/tq7420-gateway" --check-config "$source_dir/packaging/gateway.toml")" ||
  fail "the sample configuration is not valid to the arm64 gateway: $out"
echo "qemu-aarch64: $out"

# The amd64 simulator on a pseudo-terminal.
"$sim" --link "$work/line" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q "line at" "$work/sim.log" && break
  sleep 0.05
done
grep -q "line at" "$work/sim.log" || fail "the simulator did not link its line: $(cat "$work/sim.log")"

# The tool, as a script would read it.
out="$(arm64 "$build/bin/tq7420ctl" get temp1 id --port "$work/line")" ||
  fail "tq7420ctl get failed under qemu: $out"
echo "qemu-aarch64: tq7420ctl get: $(echo "$out" | tr '\n' ' ')"
# The simulated channels drift about the room's 23 °C.
grep -qx "temp1 = 2[0-9]\.[0-9]" <<<"$out" || fail "tq7420ctl read '$out'"
id="$(sed -n 's/^id = //p' <<<"$out")"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$work/gateway.toml" <<TOML
id = "arm64"
interval = "500ms"
state_directory = "$work/state"
[metrics]
listen = "127.0.0.1:$port"
[[line]]
name = "bus1"
port = "$work/line"
baud = 9600
parity = "none"
stop_bits = 1
[[line.module]]
station = 1
name = "sim-1"
TOML
mkdir -p "$work/state"
# qemu-aarch64 itself in the background, not a shell around it: its id is
# the gateway's, and SIGTERM reaches the gateway.
QT_QPA_PLATFORM=offscreen qemu-aarch64 -L / "$build/bin/tq7420-gateway" --config "$work/gateway.toml" \
  >"$work/gateway.log" 2>&1 &
gateway_pid=$!
want="tq7420_temperature_celsius{gateway=\"arm64\",line=\"bus1\",station=\"1\",module=\"sim-1\",channel=\"1\"} 2[0-9.]*"
page=""
for _ in $(seq 200); do
  page="$(curl -sf "http://127.0.0.1:$port/metrics" 2>/dev/null)" || page=""
  grep -qx "$want" <<<"$page" && break
  kill -0 "$gateway_pid" 2>/dev/null || fail "the arm64 gateway ended: $(cat "$work/gateway.log")"
  sleep 0.1
done
grep -qx "$want" <<<"$page" || fail "the scrape lacks '$want': $page $(cat "$work/gateway.log")"
grep -qF "hardware_id=\"$id\"" <<<"$page" || fail "the scrape lacks the hardware ID $id"
echo "qemu-aarch64: the gateway's scrape: $(grep -c '^tq7420_' <<<"$page") series, $(grep -x "$want" <<<"$page")"
kill -TERM "$gateway_pid"
status=0
wait "$gateway_pid" || status=$?
gateway_pid=""
[ "$status" -eq 0 ] || fail "the arm64 gateway ended with $status on SIGTERM: $(cat "$work/gateway.log")"
echo "arm64 checked under qemu-aarch64"
