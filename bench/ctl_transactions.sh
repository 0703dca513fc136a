#!/usr/bin/env bash
# How long tq7420ctl's transactions take, against peers on the same simulator
# link, side by side in one run:
#  (a) 200 reads of the eight temperatures inside one process: tq7420ctl log
#      against a small libmodbus program that keeps the same RTU silence
#      before each request (libmodbus alone sends at once: its ratio is
#      information); goal: ratio <= 1.0;
#  (b) one read per process: tq7420ctl get id against mbpoll -1 (information);
#  (c) a whole dump against the line time of its own requests and replies, at
#      9600 and 115200 baud, with the simulator pacing its replies to the rate;
#  (d) the silence's cost: back-to-back transactions with replies at once
#      against the figure before the silence (TQ7420CTL_BEFORE names a build
#      from before it to measure; else the figure recorded below) plus 3.5
#      characters at 9600 baud plus 0.5 ms; and rounds further apart than the
#      silence, which must cost none of it;
#  (e) CPU per transaction, replies at once, 2000 reads: tq7420ctl log against
#      the libmodbus program printing the same row and keeping the same
#      silence; goal: ratio <= 2.0 (against libmodbus sending at once: information);
#  (f) a round over a bus of 8 stations against 8 times one station's
#      transaction; goal: ratio <= 1.05.
# Usage: bench/ctl_transactions.sh [RUNS]   (build first; RUNS default 5)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${TQ_BUILD:-$ROOT/build}/bin"
RUNS="${1:-5}"
READS=200
CPU_READS=2000
# 3.5 characters of 11 bits at 9600 baud (LineTiming::SilenceUs).
SILENCE_US=4011
# A back-to-back transaction with replies at once before the silence came, in
# ms (this benchmark's (a) on the build before it, on the development machine).
BEFORE_MS=0.099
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

# CPU time (user + system) of a command in microseconds; its output is dropped.
cpu_usec() {
  local TIMEFORMAT='%3U %3S' t
  t=$( { time "$@" >/dev/null 2>"$WORK/last.err"; } 2>&1 ) || { echo "failed: $*" >&2; exit 1; }
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%d", (p[1] + p[2]) * 1000000 }'
}
# Per transaction in ms of N reads, less a one-read run, so that start-up
# does not count: per_read N TIMER COMMAND... (the count is appended).
per_read() {
  local n="$1" timer="$2"; shift 2
  local a b
  a=$("$timer" "$@" "$n"); b=$("$timer" "$@" 1)
  awk -v a="$a" -v b="$b" -v n="$n" 'BEGIN { printf "%.4f", (a - b) / (n - 1) / 1000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ctl_reads() { "${CTL[@]}" log --port "$LINE" "${@:1:$#-1}" --count "${!#}"; }

# (a) transactions inside one process. Once with replies at once (the cost
# of the masters alone), once paced to 9600 baud (what a line costs).
many_reads() {
local label="$1" ratios=() raw=() ctl_per=() mb_per=() mb_raw=() c m r
for _ in $(seq "$RUNS"); do
  c=$(per_read "$READS" usec ctl_reads --interval 0)
  m=$(per_read "$READS" usec "$WORK/modbus_reads" --silence-us "$SILENCE_US" "$LINE")
  r=$(per_read "$READS" usec "$WORK/modbus_reads" "$LINE")
  ctl_per+=("$c"); mb_per+=("$m"); mb_raw+=("$r")
  ratios+=("$(ratio "$c" "$m")"); raw+=("$(ratio "$c" "$r")")
done
printf '(a) %s, per transaction over %d reads: tq7420ctl log %s ms, libmodbus with the silence %s ms, ratio %s (goal <= 1.0); libmodbus sending at once %s ms, ratio %s (information)\n' \
  "$label" "$READS" "$(printf '%s\n' "${ctl_per[@]}" | median)" \
  "$(printf '%s\n' "${mb_per[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)" \
  "$(printf '%s\n' "${mb_raw[@]}" | median)" "$(printf '%s\n' "${raw[@]}" | median)"
}
start_sim --pace
many_reads "replies paced to 9600 baud"
stop_sim
start_sim
many_reads "replies at once"

# (d) the silence's cost, replies at once.
back=(); apart=(); before=(); before_apart=()
for _ in $(seq "$RUNS"); do
  back+=("$(per_read "$READS" usec ctl_reads --interval 0)")
  # Rounds 10 ms apart, longer than the silence: the time beyond the interval.
  apart+=("$(awk -v t="$(per_read 100 usec ctl_reads --interval 0.01)" 'BEGIN { printf "%.4f", t - 10 }')")
  if [ -n "${TQ7420CTL_BEFORE:-}" ]; then
    before+=("$(per_read "$READS" usec "$TQ7420CTL_BEFORE" log --port "$LINE" --interval 0 --count)")
    before_apart+=("$(awk -v t="$(per_read 100 usec "$TQ7420CTL_BEFORE" log --port "$LINE" --interval 0.01 --count)" 'BEGIN { printf "%.4f", t - 10 }')")
  fi
done
[ ${#before[@]} -gt 0 ] && BEFORE_MS="$(printf '%s\n' "${before[@]}" | median)"
back_ms="$(printf '%s\n' "${back[@]}" | median)"
limit_ms="$(awk -v b="$BEFORE_MS" -v s="$SILENCE_US" 'BEGIN { printf "%.3f", b + s / 1000 + 0.5 }')"
apart_before="(no build before it given)"
[ ${#before_apart[@]} -gt 0 ] && apart_before="$(printf '%s\n' "${before_apart[@]}" | median) ms before it"
printf '(d) the silence, replies at once: back to back %s ms a transaction, limit %s ms (%s ms before it + %.3f ms of silence + 0.5 ms)%s; rounds 10 ms apart: %s ms beyond the interval against %s (goal: no silence paid)\n' \
  "$back_ms" "$limit_ms" "$BEFORE_MS" "$(awk -v s="$SILENCE_US" 'BEGIN { print s / 1000 }')" \
  "$(awk -v a="$back_ms" -v l="$limit_ms" 'BEGIN { print (a <= l ? ", within" : ", OVER") }')" \
  "$(printf '%s\n' "${apart[@]}" | median)" "$apart_before"

# (e) CPU per transaction, replies at once.
ctl_cpu=(); mb_cpu=(); mb_raw=(); ratios=(); raw=()
for _ in $(seq "$RUNS"); do
  c=$(per_read "$CPU_READS" cpu_usec ctl_reads --interval 0)
  m=$(per_read "$CPU_READS" cpu_usec "$WORK/modbus_reads" --rows --silence-us "$SILENCE_US" "$LINE")
  r=$(per_read "$CPU_READS" cpu_usec "$WORK/modbus_reads" --rows "$LINE")
  ctl_cpu+=("$c"); mb_cpu+=("$m"); mb_raw+=("$r")
  ratios+=("$(ratio "$c" "$m")"); raw+=("$(ratio "$c" "$r")")
done
printf '(e) CPU per transaction over %d reads, rows printed: tq7420ctl log %s ms, libmodbus with the silence %s ms, ratio %s (goal <= 2.0); libmodbus sending at once %s ms, ratio %s (information)\n' \
  "$CPU_READS" "$(printf '%s\n' "${ctl_cpu[@]}" | median)" "$(printf '%s\n' "${mb_cpu[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${mb_raw[@]}" | median)" \
  "$(printf '%s\n' "${raw[@]}" | median)"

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
# (f) a round over a bus of eight stations against eight single transactions.
start_sim --stations 1-8
bus=(); one=(); ratios=()
for _ in $(seq "$RUNS"); do
  b=$(per_read 50 usec ctl_reads --interval 0 --stations 1-8)
  o=$(per_read 400 usec ctl_reads --interval 0 --station 5)
  bus+=("$b"); one+=("$o"); ratios+=("$(awk -v b="$b" -v o="$o" 'BEGIN { printf "%.3f", b / (8 * o) }')")
done
printf '(f) a round over a bus of 8 stations: %s ms, one station'"'"'s transaction %s ms, ratio %s (goal <= 1.05)\n' \
  "$(printf '%s\n' "${bus[@]}" | median)" "$(printf '%s\n' "${one[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
stop_sim
rm -f "$WORK/state.json"

start_sim --pace
dump_at 9600
"${CTL[@]}" set baud 115200 --port "$LINE" >/dev/null
"${CTL[@]}" restart --port "$LINE" >/dev/null
sleep 1.5
dump_at 115200
