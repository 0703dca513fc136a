#!/usr/bin/env bash
# tq7420-gateway's Modbus TCP face under SCADA load: one simulated 9600-baud
# bus of 8 modules behind a --listen port with replies paced to the line
# time, polled every second; 10 SCADA clients (libmodbus, each on its own
# connection) each reading every module's eight temperatures 10 times a
# second (800 reads a second). The same program side by side in each run:
#  - cached: reads answered from the gateway's readings (cached_reads, the
#    default);
#  - pass-through: cached_reads = false, every read a transaction on the bus
#    in the line's turn (what a gateway without a cache does).
# Printed for each run and as medians of the runs:
#  - the bus's transactions a second with the clients against without them,
#    counted by the simulator (goal for cached: <= 1.02);
#  - the cached read latency p99 (goal <= 5 ms on loopback), and as a ratio
#    to the pass-through peer's p99;
#  - how many of the pass-through reads were answered, and how many got
#    0x06 (server busy) from its queue of 32.
# Debian 12 has no Modbus TCP to RTU gateway to put beside it (no mbusd);
# libmodbus is a library, and a pass-through built on it does what the peer
# does: one bus transaction per read, its latency the queue's.
# Usage: bench/gateway_modbus_tcp.sh [SECONDS] [RUNS]
#   (build first; SECONDS of each phase default 20; RUNS 3)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PHASE="${1:-20}"
RUNS="${2:-3}"
CLIENTS=10
UNITS=8
HZ=10
# shellcheck source=bench/gateway_common.sh
source "$ROOT/bench/gateway_common.sh"
if ! command -v pkg-config >/dev/null || ! pkg-config --exists libmodbus; then
  echo "libmodbus is needed (scripts/setup.sh installs libmodbus-dev)" >&2
  exit 1
fi
# shellcheck disable=SC2046 # pkg-config's flags are words
cc -O2 -o "$WORK/clients" "$ROOT/bench/modbus_tcp_clients.c" $(pkg-config --cflags --libs libmodbus) -lpthread

# Requests the simulator has heard so far.
heard() { grep -c ' RX ' "$WORK/sim.log" || true; }

# One run of one mode: prints "TPS_WITHOUT TPS_WITH CLIENT_LINE".
run_mode() { # CACHED(true|false)
  "$BIN/tq7420-sim" --listen 127.0.0.1:0 --pace --stations "1-$UNITS" >"$WORK/sim.log" 2>&1 &
  local sim=$!
  PIDS+=("$sim")
  gateway_file bench 1s 1h
  local modbus_port
  modbus_port=$(free_port)
  {
    echo '[modbus_tcp]'
    echo "listen = \"127.0.0.1:$modbus_port\""
    echo "cached_reads = $1"
  } >>"$WORK/gateway.toml"
  add_line bus1 "$(listen_url "$WORK/sim.log")" "$UNITS" 'timeout = "300ms"
'
  start_gateway
  sleep 3 # the identities read, the rounds settled
  local a b c d line
  a=$(heard)
  sleep "$PHASE"
  b=$(heard)
  line=$("$WORK/clients" 127.0.0.1 "$modbus_port" "$CLIENTS" "$UNITS" "$HZ" "$PHASE")
  c=$(heard)
  kill "$GATEWAY" "$sim"
  wait "$GATEWAY" "$sim" 2>/dev/null || true
  d=$((c - b))
  awk -v a="$a" -v b="$b" -v d="$d" -v p="$PHASE" -v l="$line" \
    'BEGIN { printf "%.3f %.3f %s\n", (b - a) / p, d / p, l }'
}

field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) { print $(i + 1); exit } }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$CLIENTS clients x $UNITS modules x $HZ Hz ($((CLIENTS * UNITS * HZ)) reads/s), a 9600 bus of $UNITS modules polled every 1 s; $PHASE s a phase, $RUNS runs"
printf '%-4s %-12s %9s %9s %7s %9s %9s %9s %7s\n' run mode "tps idle" "tps load" ratio answered busy p50_ms p99_ms
: >"$WORK/results"
for run in $(seq "$RUNS"); do
  for mode in cached pass-through; do
    cached=true
    [ "$mode" = pass-through ] && cached=false
    out=$(run_mode "$cached")
    read -r idle load rest <<<"$out"
    ratio=$(awk -v a="$idle" -v b="$load" 'BEGIN { printf "%.3f", b / a }')
    answered=$(field answered <<<"$rest")
    requests=$(field requests <<<"$rest")
    busy=$(field busy <<<"$rest")
    p50=$(field p50 <<<"$rest")
    p99=$(field p99 <<<"$rest")
    printf '%-4s %-12s %9s %9s %7s %9s %9s %9s %7s\n' "$run" "$mode" "$idle" "$load" "$ratio" \
      "$answered/$requests" "$busy" "$p50" "$p99"
    echo "$mode $ratio $p99 $answered $requests $busy" >>"$WORK/results"
  done
done

pick() { awk -v m="$1" -v c="$2" '$1 == m { print $c }' "$WORK/results"; }
ratio=$(pick cached 2 | median)
cached_p99=$(pick cached 3 | median)
peer_p99=$(pick pass-through 3 | median)
peer_ratio=$(pick pass-through 2 | median)
answered=$(pick pass-through 4 | median)
requests=$(pick pass-through 5 | median)
busy=$(pick pass-through 6 | median)
echo
echo "medians of $RUNS runs:"
echo "  bus transactions/s with the clients / without, cached:       $ratio (goal <= 1.02)"
echo "  the same for the pass-through peer:                           $peer_ratio"
echo "  cached read latency p99:                                      $cached_p99 ms (goal <= 5 ms)"
echo "  pass-through read latency p99:                                $peer_p99 ms"
awk -v c="$cached_p99" -v p="$peer_p99" \
  'BEGIN { printf "  cached p99 / pass-through p99:                                %.4f\n", c / p }'
awk -v a="$answered" -v r="$requests" -v b="$busy" \
  'BEGIN { printf "  pass-through reads answered:                                  %d of %d (%.1f %%), %d busy (0x06)\n", a, r, 100 * a / r, b }'
