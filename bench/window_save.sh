#!/usr/bin/env bash
# The window's 文件 → 保存模块配置… against `tq7420ctl dump` on the same line,
# the simulator pacing its replies to the module's rate, at 9600 and at
# 115200 baud; the window's monitor box already holds 10 000 lines.
# The window's time runs from the menu entry to the message that the file is
# saved (tq7420-window-save-bench); tq7420ctl's is the whole process. Runs
# alternate; figures are medians, the ratio the median of the runs' ratios.
# Goal: the window's save <= 1.2 x tq7420ctl dump at each rate.
# Usage: bench/window_save.sh [RUNS]   (default 5; builds in build/ or $TQ_BUILD first)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
BIN="$BUILD/bin"
RUNS="${1:-5}"
LINES=10000
GOAL=1.2
cmake -S "$ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j2 --target tq7420-window-save-bench tq7420ctl tq7420-sim >/dev/null

WORK="$(mktemp -d)"
SIM=""
cleanup() {
  [ -n "$SIM" ] && kill "$SIM" 2>/dev/null && wait "$SIM" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

LINE="$WORK/line"
start_sim() {
  rm -f "$LINE"
  "$BIN/tq7420-sim" --link "$LINE" --id 4660 --state "$WORK/state.json" --pace >>"$WORK/sim.log" 2>&1 &
  SIM=$!
  for _ in $(seq 100); do [ -e "$LINE" ] && return 0; sleep 0.05; done
  echo "the simulator did not start" >&2; exit 1
}
stop_sim() { kill "$SIM"; wait "$SIM" 2>/dev/null || true; SIM=""; }

fail() { echo "failed: $1" >&2; cat "$WORK/last.err" >&2; exit 1; }
# Characters on the line since log line $1 (requests and replies).
chars_since() { tail -n +"$1" "$WORK/sim.log" | grep -E ' (RX|TX) ' | sed -E 's/.* (RX|TX) //' | wc -w; }
log_lines() { echo $(( $(wc -l <"$WORK/sim.log") + 1 )); }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

export QT_QPA_PLATFORM=offscreen
echo "runs: $RUNS each, alternating; $LINES lines in the window's monitor box before each save"
save_against_dump() {
  local baud="$1" window=() ctl=() ratios=() w c t0 t1 mark wchars cchars
  for _ in $(seq "$RUNS"); do
    mark=$(log_lines)
    "$BIN/tq7420-window-save-bench" --device "$LINE" --baud "$baud" --lines "$LINES" \
      >"$WORK/window.out" 2>"$WORK/last.err" || fail "the window's save"
    w=$(sed -nE 's/^save 1: ([0-9]+) ms$/\1/p' "$WORK/window.out")
    wchars=$(chars_since "$mark")
    mark=$(log_lines)
    t0=$(date +%s%N)
    "$BIN/tq7420ctl" dump --port "$LINE" --baud "$baud" -o "$WORK/dump.json" \
      >/dev/null 2>"$WORK/last.err" || fail "tq7420ctl dump"
    t1=$(date +%s%N)
    c=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
    cchars=$(chars_since "$mark")
    window+=("$w"); ctl+=("$c")
    ratios+=("$(awk -v w="$w" -v c="$c" 'BEGIN { printf "%.3f", w / c }')")
  done
  local wm cm rm line verdict
  wm=$(printf '%s\n' "${window[@]}" | median)
  cm=$(printf '%s\n' "${ctl[@]}" | median)
  rm=$(printf '%s\n' "${ratios[@]}" | median)
  line=$(awk -v n="$cchars" -v b="$baud" 'BEGIN { printf "%.1f", n * 10 * 1000 / b }')
  verdict=$(awk -v r="$rm" -v g="$GOAL" 'BEGIN { print (r <= g ? "met" : "missed") }')
  echo
  echo "at $baud baud (characters on the line: window $wchars, tq7420ctl $cchars; line time $line ms):"
  printf '  %-34s %8s ms\n' "window save (menu entry to message)" "$wm" \
    "tq7420ctl dump (whole process)" "$cm"
  printf '  %-34s %8s    (goal <= %s: %s)\n' "ratio" "$rm" "$GOAL" "$verdict"
}

rm -f "$WORK/state.json"
start_sim
save_against_dump 9600
# The module's rate is stored at once and taken at its next start.
"$BIN/tq7420ctl" set baud 115200 --port "$LINE" >/dev/null 2>"$WORK/last.err" || fail "set baud"
stop_sim
start_sim
save_against_dump 115200
