#!/usr/bin/env bash
# tq7420-gateway through faults until it has made TRANSACTIONS transactions:
# 8 buses of 8 modules behind --listen ports, each dropping 5 % of the
# requests, one station of each cut off the line, and one bus whose simulator
# is stopped and started again every 20 s (its line lost and reconnected).
# Prints the gateway's resident memory and open files at the end against
# after the first tenth of the transactions (goals: memory <= 1.05 x, the
# same open files).
# Usage: bench/gateway_soak.sh [TRANSACTIONS]   (build first; default 100000)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOTAL="${1:-100000}"
LINES=8
# shellcheck source=bench/gateway_common.sh
source "$ROOT/bench/gateway_common.sh"
FLAPPING=""
STOP_ALSO=(FLAPPING)

sim() { # PORT LOG
  "$BIN/tq7420-sim" --listen "127.0.0.1:$1" --stations 1-8 --drop 5 --drop-station 8 >"$2" 2>&1 &
}
gateway_file soak 100ms 2s
PORTS=()
for i in $(seq "$LINES"); do
  port=$(free_port)
  PORTS+=("$port")
  sim "$port" "$WORK/sim$i.log"
  if [ "$i" -eq 1 ]; then FLAPPING=$!; else PIDS+=($!); fi
  add_line "bus$i" "tcp://127.0.0.1:$port" 8 $'timeout = "50ms"\nretries = 1\n'
done
sleep 0.5
start_gateway

transactions() { metric tq7420_transactions_total; }
open_files() { find "/proc/$GATEWAY/fd" -mindepth 1 -maxdepth 1 | wc -l; }

echo "soak: $LINES buses x 8 modules, 5 % of requests dropped, station 8 cut off," \
  "bus1 stopped and started every 20 s; until $TOTAL transactions"
flap_at=$(( $(date +%s) + 20 ))
RSS_TENTH=""; FILES_TENTH=""
START=$(date +%s)
while :; do
  n=$(transactions || echo 0)
  if [ -z "$RSS_TENTH" ] && [ "$n" -ge $((TOTAL / 10)) ]; then
    RSS_TENTH=$(rss_kib "$GATEWAY"); FILES_TENTH=$(open_files)
  fi
  [ "$n" -ge "$TOTAL" ] && break
  if [ "$(date +%s)" -ge "$flap_at" ]; then
    # The flapping bus: stopped, and a new simulator on its port 2 s later.
    # Its replacement is started between two checks of the lines.
    if [ -n "$FLAPPING" ]; then
      kill "$FLAPPING"; wait "$FLAPPING" 2>/dev/null || true; FLAPPING=""
      flap_at=$(( $(date +%s) + 2 ))
    else
      sim "${PORTS[0]}" "$WORK/sim1.log"; FLAPPING=$!
      flap_at=$(( $(date +%s) + 20 ))
    fi
  fi
  kill -0 "$GATEWAY" 2>/dev/null || { echo "the gateway ended" >&2; cat "$WORK/gateway.log" >&2; exit 1; }
  sleep 1
done
RSS_END=$(rss_kib "$GATEWAY"); FILES_END=$(open_files)
outcomes=$(curl -sf "$METRICS" | awk '/^tq7420_transactions_total/ {
    match($0, /result="[a-z_]+"/); s[substr($0, RSTART + 8, RLENGTH - 9)] += $NF }
  END { for (k in s) printf "%s %d, ", k, s[k] }')
echo "transactions: $n in $(( $(date +%s) - START )) s (${outcomes%, })"
awk -v a="$RSS_TENTH" -v b="$RSS_END" 'BEGIN { printf "RSS: %d KiB after a tenth, %d KiB at the end: %.3f x (goal <= 1.05)\n", a, b, b / a }'
echo "open files: $FILES_TENTH after a tenth, $FILES_END at the end (goal: the same)"
