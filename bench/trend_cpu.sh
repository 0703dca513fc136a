#!/usr/bin/env bash
# The trend window's CPU per request against tq7420ctl log's on the same
# kind of line, side by side in one run: two simulators behind
# pseudo-terminals; the trend window polls one ROUNDS times at its shortest
# interval, shown offscreen as the console shows it (its CPU over the
# rounds, the first ten left out), while tq7420ctl log polls the other at
# the same interval ROUNDS times (its CPU less that of a run of one request,
# so that neither figure holds a process start). Goal: trend <= 3 x log.
#
# A poller that sleeps between requests finds its caches cold at each one,
# so a request costs several times what it costs in a loop; the figure of
# tq7420ctl log back to back (--interval 0) is printed too, for reference.
#
# The programs are built as they ship (RelWithDebInfo) in build-bench/, or
# in TQ_BUILD when it is set.
# Usage: bench/trend_cpu.sh [ROUNDS]   (default 200)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build-bench}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target tq7420-trend-cpu-bench tq7420ctl tq7420-sim \
  -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
export QT_QPA_PLATFORM=offscreen
ROUNDS="${1:-200}"
BACK_TO_BACK=$((ROUNDS * 10))
DIR="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$DIR"
}
trap cleanup EXIT
for line in trend log; do
  "$BUILD/bin/tq7420-sim" --link "$DIR/$line" >"$DIR/$line-sim.log" 2>&1 &
  PIDS+=($!)
done
for _ in $(seq 50); do [ -e "$DIR/trend" ] && [ -e "$DIR/log" ] && break; sleep 0.1; done
[ -e "$DIR/trend" ] && [ -e "$DIR/log" ] || { echo "the simulators did not start" >&2; exit 1; }

# User and system CPU seconds of a command, from bash's own time.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
log() {
  "$BUILD/bin/tq7420ctl" log --port "$DIR/log" --retries 0 "$@"
}
interval_ms="$("$BUILD/bin/tq7420-trend-cpu-bench" --print-interval)"
interval_s="$(awk -v ms="$interval_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"

start_s="$(cpu_seconds log --count 1 --interval 0)"
"$BUILD/bin/tq7420-trend-cpu-bench" --port "$DIR/trend" --rounds "$ROUNDS" \
  >"$DIR/trend.out" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2) &
trend_pid=$!
paced_s="$(cpu_seconds log --count "$((ROUNDS + 1))" --interval "$interval_s")"
wait "$trend_pid"
log_ms="$(awk -v s="$paced_s" -v s0="$start_s" -v n="$ROUNDS" \
  'BEGIN { printf "%.3f", (s - s0) * 1000 / n }')"
echo "tq7420ctl log: $ROUNDS requests at $interval_ms ms; CPU $log_ms ms per request"
trend_line="$(cat "$DIR/trend.out")"
echo "$trend_line"
trend_ms="$(sed -n 's/.*CPU \([0-9.]*\) ms per request.*/\1/p' <<<"$trend_line")"

loop_s="$(cpu_seconds log --count "$((BACK_TO_BACK + 1))" --interval 0)"
loop_ms="$(awk -v s="$loop_s" -v s0="$start_s" -v n="$BACK_TO_BACK" \
  'BEGIN { printf "%.3f", (s - s0) * 1000 / n }')"
echo "tq7420ctl log back to back: $BACK_TO_BACK requests; CPU $loop_ms ms per request" \
  "(trend / back to back: $(awk -v t="$trend_ms" -v c="$loop_ms" 'BEGIN { printf "%.1f", t / c }'))"

awk -v t="$trend_ms" -v c="$log_ms" 'BEGIN {
  r = t / c
  printf "ratio trend / tq7420ctl log at the same interval: %.1f (goal <= 3)\n", r
  print (r <= 3 ? "goal met" : "goal missed")
  exit (r <= 3 ? 0 : 1)
}'
