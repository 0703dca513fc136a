#!/usr/bin/env bash
# How long tq7420ctl's transactions take, against peers on the same simulator
# link, side by side in one run:
#  (a) 200 reads of the eight temperatures inside one process: tq7420ctl log
#      against a small libmodbus program; goal: ratio <= 1.0;
#  (b) one read per process: tq7420ctl get id against mbpoll -1 (information);
#  (c) a whole dump against the line time of its own requests and replies, at
#      9600 and 115200 baud, with the simulator pacing its replies to the rate.
# Usage: bench/ctl_transactions.sh [RUNS]   (build first; RUNS default 5)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${TQ_BUILD:-$ROOT/build}/bin"
RUNS="${1:-5}"
READS=200
for program in tq7420ctl tq7420-sim; do
  [ -x "$BIN/$program" ] || { echo "build $program first (cmake --build build)" >&2; exit 1; }
done
command -v mbpoll >/dev/null || { echo "mbpoll is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK="$(mktemp -d)"
SIM=""
cleanup() {
  [ -n "$SIM" ] && kill "$SIM" 2>/dev/null && wait "$SIM" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

cc -O2 -o "$WORK/modbus_reads" "$ROOT/bench/modbus_reads.c" $(pkg-config --cflags --libs libmodbus)

LINE="$WORK/line"
start_sim() {
  "$BIN/tq7420-sim" --link "$LINE" --id 4660 --state "$WORK/state.json" "$@" >"$WORK/sim.log" 2>&1 &
  SIM=$!
  for _ in $(seq 100); do [ -e "$LINE" ] && return 0; sleep 0.05; done
  echo "the simulator did not start" >&2; exit 1
}
stop_sim() { kill "$SIM"; wait "$SIM" 2>/dev/null || true; SIM=""; }

# Wall time of a command in microseconds; its output is dropped, a failure stops the run.
usec() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>"$WORK/last.err" || { echo "failed: $*" >&2; cat "$WORK/last.err" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

CTL=("$BIN/tq7420ctl")
echo "runs: $RUNS each, alternating; figures are medians"

# (a) transactions inside one process; whole-process times minus a one-read
# run, so that start-up does not count. Once with replies at once (the cost
# of the masters alone), once paced to 9600 baud (what a line costs).
many_reads() {
local label="$1" ratios=() ctl_per=() mb_per=() c200 c1 m200 m1 c m
for _ in $(seq "$RUNS"); do
  c200=$(usec "${CTL[@]}" log --port "$LINE" --count "$READS" --interval 0)
  c1=$(usec "${CTL[@]}" log --port "$LINE" --count 1 --interval 0)
  m200=$(usec "$WORK/modbus_reads" "$LINE" "$READS")
  m1=$(usec "$WORK/modbus_reads" "$LINE" 1)
  c=$(awk -v a="$c200" -v b="$c1" -v n="$READS" 'BEGIN { printf "%.3f", (a - b) / (n - 1) / 1000 }')
  m=$(awk -v a="$m200" -v b="$m1" -v n="$READS" 'BEGIN { printf "%.3f", (a - b) / (n - 1) / 1000 }')
  ctl_per+=("$c"); mb_per+=("$m")
  ratios+=("$(awk -v c="$c" -v m="$m" 'BEGIN { printf "%.3f", c / m }')")
done
printf '(a) %s, per transaction over %d reads: tq7420ctl log %s ms, libmodbus %s ms, ratio %s (goal <= 1.0)\n' \
  "$label" "$READS" "$(printf '%s\n' "${ctl_per[@]}" | median)" \
  "$(printf '%s\n' "${mb_per[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
}
start_sim --pace
many_reads "replies paced to 9600 baud"
stop_sim
start_sim
many_reads "replies at once"

# (b) one read per process.
ctl_one=(); mb_one=(); ratios=()
for _ in $(seq "$RUNS"); do
  c=$(usec "${CTL[@]}" get id --port "$LINE")
  m=$(usec mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -r 34 -c 1 -1 -q "$LINE")
  ctl_one+=("$c"); mb_one+=("$m")
  ratios+=("$(awk -v c="$c" -v m="$m" 'BEGIN { printf "%.3f", c / m }')")
done
printf '(b) one read per process: tq7420ctl get id %s ms, mbpoll -1 %s ms, ratio %s (information)\n' \
  "$(printf '%s\n' "${ctl_one[@]}" | awk '{ printf "%.1f\n", $1 / 1000 }' | median)" \
  "$(printf '%s\n' "${mb_one[@]}" | awk '{ printf "%.1f\n", $1 / 1000 }' | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
stop_sim

# (c) a whole dump against the line time of what crossed the line, the
# simulator pacing its replies (10 bits a character at 8N1).
bytes_since() { tail -n +"$1" "$WORK/sim.log" | grep -E ' (RX|TX) ' | sed -E 's/.* (RX|TX) //' | wc -w; }
dump_at() {
  local baud="$1" times=() ratios=() before t chars limit
  for _ in $(seq "$RUNS"); do
    before=$(( $(wc -l <"$WORK/sim.log") + 1 ))
    t=$(usec "${CTL[@]}" dump --port "$LINE" --baud "$baud")
    chars=$(bytes_since "$before")
    limit=$(awk -v c="$chars" -v b="$baud" 'BEGIN { printf "%.3f", c * 10 * 1000 / b }')
    times+=("$(awk -v t="$t" 'BEGIN { printf "%.1f", t / 1000 }')")
    ratios+=("$(awk -v t="$t" -v l="$limit" 'BEGIN { printf "%.3f", t / 1000 / l }')")
  done
  printf '(c) dump at %6d baud: %s ms for %s characters, line-time limit %s ms, ratio %s\n' \
    "$baud" "$(printf '%s\n' "${times[@]}" | median)" "$chars" "$limit" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
}
rm -f "$WORK/state.json"
start_sim --pace
dump_at 9600
"${CTL[@]}" set baud 115200 --port "$LINE" >/dev/null
"${CTL[@]}" restart --port "$LINE" >/dev/null
sleep 1.5
dump_at 115200
