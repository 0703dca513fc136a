#!/usr/bin/env bash
# The trend window's CPU per request against tq7420ctl log's on the same
# line: one simulator behind a pseudo-terminal; tq7420ctl log reads it
# ROUNDS x 10 times at --interval 0 (its CPU time, process start included,
# over the requests), then the trend window polls it ROUNDS times at its
# shortest interval, shown offscreen as the console shows it (its CPU time
# over the rounds, one request each). Goal: trend <= 3 x tq7420ctl log.
# Usage: bench/trend_cpu.sh [ROUNDS]   (default 200; builds the programs)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
[ -f "$BUILD/CMakeCache.txt" ] || { echo "configure first (./test.sh or cmake -S . -B build)" >&2; exit 1; }
cmake --build "$BUILD" --target tq7420-trend-cpu-bench tq7420ctl tq7420-sim -j 2 >/dev/null
export QT_QPA_PLATFORM=offscreen
ROUNDS="${1:-200}"
CTL_READS=$((ROUNDS * 10))
DIR="$(mktemp -d)"
SIM_PID=""
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  rm -rf "$DIR"
}
trap cleanup EXIT
"$BUILD/bin/tq7420-sim" --link "$DIR/line" >"$DIR/sim.log" 2>&1 &
SIM_PID=$!
for _ in $(seq 50); do [ -e "$DIR/line" ] && break; sleep 0.1; done
[ -e "$DIR/line" ] || { echo "the simulator did not start" >&2; exit 1; }

# User and system CPU seconds of a command, from bash's own time.
cpu_seconds() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
ctl_s="$(cpu_seconds "$BUILD/bin/tq7420ctl" log --port "$DIR/line" --count "$CTL_READS" \
  --interval 0 --retries 0)"
ctl_ms="$(awk -v s="$ctl_s" -v n="$CTL_READS" 'BEGIN { printf "%.3f", s * 1000 / n }')"
echo "tq7420ctl log: $CTL_READS requests; CPU $ctl_ms ms per request"

trend_line="$("$BUILD/bin/tq7420-trend-cpu-bench" --port "$DIR/line" --rounds "$ROUNDS" \
  2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2))"
echo "$trend_line"
trend_ms="$(sed -n 's/.*CPU \([0-9.]*\) ms per request.*/\1/p' <<<"$trend_line")"
awk -v t="$trend_ms" -v c="$ctl_ms" 'BEGIN {
  r = t / c
  printf "ratio trend / tq7420ctl log: %.1f (goal <= 3)\n", r
  print (r <= 3 ? "goal met" : "goal missed")
  exit (r <= 3 ? 0 : 1)
}'
