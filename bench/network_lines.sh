#!/usr/bin/env bash
# tq7420ctl log over many lines at once: 16 simulated modules, each behind a
# --listen port of its own (a free port, printed by the simulator), replies
# paced to the line time at 9600 baud. In one run, side by side:
#  - one round of `log --count 20` over all 16 lines;
#  - each line alone: its transaction time, the same log over that line only.
# Prints the round against the slowest single line (goal <= 1.3) and against
# the sum of the lines (what asking them one after another would take).
# Usage: bench/network_lines.sh [RUNS]   (build first; RUNS default 3)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${TQ_BUILD:-$ROOT/build}/bin"
RUNS="${1:-3}"
LINES=16
COUNT=20
for program in tq7420ctl tq7420-sim; do
  [ -x "$BIN/$program" ] || { echo "build $program first (cmake --build build)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
SIMS=()
cleanup() {
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SIMS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Each simulator takes a free port of 127.0.0.1 and says which.
URLS=()
for i in $(seq "$LINES"); do
  "$BIN/tq7420-sim" --listen 127.0.0.1:0 --pace --id "$((1000 + i))" >"$WORK/sim$i.log" 2>&1 &
  SIMS+=($!)
done
for i in $(seq "$LINES"); do
  url=""
  for _ in $(seq 100); do
    url=$(grep -o 'line at tcp://[^ ]*' "$WORK/sim$i.log" | sed 's/line at //' || true)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "simulator $i did not listen" >&2; cat "$WORK/sim$i.log" >&2; exit 1; }
  URLS+=("$url")
done
ALL=()
for url in "${URLS[@]}"; do ALL+=(--port "$url"); done

# Wall time of a command in microseconds; its output is dropped, a failure stops the run.
usec() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>"$WORK/last.err" || { echo "failed: $*" >&2; cat "$WORK/last.err" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Milliseconds a round takes: a COUNT-round log minus a one-round log, so
# that start-up and the connections do not count.
per_round() {
  local many one
  many=$(usec "$BIN/tq7420ctl" log --count "$COUNT" --interval 0 "$@")
  one=$(usec "$BIN/tq7420ctl" log --count 1 --interval 0 "$@")
  awk -v a="$many" -v b="$one" -v n="$COUNT" 'BEGIN { printf "%.3f", (a - b) / (n - 1) / 1000 }'
}

echo "lines: $LINES behind --listen ports, replies paced to 9600 baud; log --count $COUNT;" \
  "runs: $RUNS, figures are medians"
rounds=(); slowest=(); sums=(); to_slowest=(); to_sum=()
for _ in $(seq "$RUNS"); do
  round=$(per_round "${ALL[@]}")
  max=0; sum=0
  for url in "${URLS[@]}"; do
    t=$(per_round --port "$url")
    max=$(awk -v a="$max" -v b="$t" 'BEGIN { print (b > a) ? b : a }')
    sum=$(awk -v a="$sum" -v b="$t" 'BEGIN { printf "%.3f", a + b }')
  done
  rounds+=("$round"); slowest+=("$max"); sums+=("$sum")
  to_slowest+=("$(awk -v r="$round" -v m="$max" 'BEGIN { printf "%.3f", r / m }')")
  to_sum+=("$(awk -v r="$round" -v s="$sum" 'BEGIN { printf "%.3f", r / s }')")
done
m() { printf '%s\n' "$@" | median; }
printf 'one round over %d lines: %s ms; slowest single line: %s ms; sum of the lines: %s ms\n' \
  "$LINES" "$(m "${rounds[@]}")" "$(m "${slowest[@]}")" "$(m "${sums[@]}")"
printf 'round / slowest line: %s (goal <= 1.3)\n' "$(m "${to_slowest[@]}")"
printf 'round / sum of the lines (asking them one after another): %s\n' "$(m "${to_sum[@]}")"

# The whole 16-line log once more under /usr/bin/time: its processor time and memory.
/usr/bin/time -f "log over $LINES lines, $COUNT rounds: %e s wall, %U s user, %S s system, %M KiB peak" \
  "$BIN/tq7420ctl" log --count "$COUNT" --interval 0 "${ALL[@]}" >/dev/null
