#!/usr/bin/env bash
# tq7420ctl against the simulator for TRANSACTIONS reads (default 100000) with
# the simulator's line faults on: some requests dropped, every reply delayed,
# split in two bursts and sent twice. Checks that the log reports every round,
# that no round lost goes unreported (a missing value always carries a note),
# that no round is out of step (a reply taken for another's: a wrong CRC, an
# incomplete reply) and that the rounds completed are as many as the faults
# leave: a round is lost only when every attempt is dropped, so at most 2.5
# times the drop rate may be lost (95 % complete with --drop 2); and prints
# the tool's memory and open files after the first thousand rounds against
# those at the end, as ratios. Exit 1 when a check fails.
#
#   bench/soak_ctl.sh [TRANSACTIONS]
#
# Environment: TQ7420CTL and TQ7420SIM name other builds of the two programs;
# SOAK_FAULTS replaces the simulator's fault options.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ctl="${TQ7420CTL:-$root/build/bin/tq7420ctl}"
sim="${TQ7420SIM:-$root/build/bin/tq7420-sim}"
rounds="${1:-100000}"
first=1000
faults=(${SOAK_FAULTS:---drop 2 --delay 2 --split 2 --twice})

case "$rounds" in
  '' | *[!0-9]*)
    echo "usage: bench/soak_ctl.sh [TRANSACTIONS]   (at least $((2 * first)))" >&2
    exit 1
    ;;
esac
if [ "$rounds" -lt $((2 * first)) ]; then
  echo "soak_ctl: TRANSACTIONS must be at least $((2 * first))" >&2
  exit 1
fi
if [ ! -x "$ctl" ]; then
  echo "soak_ctl: skipped: $ctl is not built (build tq7420ctl first)"
  exit 0
fi
if [ ! -x "$sim" ]; then
  echo "soak_ctl: $sim is not built: run ./test.sh or scripts/setup.sh first" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tq7420-soak.XXXXXX")"
sim_pid=""
ctl_pid=""
cleanup() {
  [ -n "$ctl_pid" ] && kill "$ctl_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The simulator on a pseudo-terminal of our own.
link="$work/line"
"$sim" --link "$link" "${faults[@]}" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [ -e "$link" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$link" ]; then
  echo "soak_ctl: the simulator did not start:" >&2
  cat "$work/sim.log" >&2
  exit 1
fi

# Resident memory (kB) and open files of a process.
rss_of() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
files_of() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
rows_of() { [ -f "$1" ] && echo $(($(wc -l <"$1") - 1)) || echo 0; }

csv="$work/log.csv"
"$ctl" log --port "$link" --interval 0 --count "$rounds" --csv "$csv" \
  >"$work/ctl.out" 2>"$work/ctl.err" &
ctl_pid=$!

first_rss=""
first_files=""
last_rss=""
last_files=""
started=$SECONDS
while kill -0 "$ctl_pid" 2>/dev/null; do
  rss="$(rss_of "$ctl_pid")"
  files="$(files_of "$ctl_pid")"
  # The last figures taken while the tool still runs are the ones at the end.
  if [ -n "$rss" ]; then
    if [ -z "$first_rss" ] && [ "$(rows_of "$csv")" -ge "$first" ]; then
      first_rss="$rss"
      first_files="$files"
    fi
    last_rss="$rss"
    last_files="$files"
  fi
  sleep 0.2
done
set +e
wait "$ctl_pid"
ctl_status=$?
set -e
ctl_pid=""
elapsed=$((SECONDS - started))

failed=0
fail() {
  echo "soak_ctl: FAILED: $*" >&2
  failed=1
}

[ "$ctl_status" -eq 0 ] || fail "tq7420ctl log exited with $ctl_status: $(head -c 500 "$work/ctl.err")"

# time,port,station,ch1..ch8,note: a round whose values are missing must say so.
read -r rows complete noted unreported out_of_step < <(awk -F, 'NR > 1 {
    rows++
    missing = 0
    for (i = 4; i <= 11; i++) if ($i == "") missing = 1
    note = ""
    for (i = 12; i <= NF; i++) note = note $i
    if (!missing) complete++
    if (note != "") noted++
    if (missing && note == "") unreported++
    if (note ~ /wrong CRC|incomplete/) out_of_step++
  } END { printf "%d %d %d %d %d\n", rows, complete, noted, unreported, out_of_step }' "$csv" 2>/dev/null || echo "0 0 0 0 0")
dropped="$(grep -c "dropped (fault)" "$work/sim.log" || true)"

# The drop rate that the faults name (none: every round must complete).
drop_percent=0
for ((i = 0; i < ${#faults[@]}; i++)); do
  [ "${faults[$i]}" = "--drop" ] && drop_percent="${faults[$((i + 1))]:-0}"
done
least_complete="$(awk -v n="$rounds" -v d="$drop_percent" 'BEGIN {
    lost = 2.5 * d; if (lost > 100) lost = 100
    printf "%d", n * (100 - lost) / 100 }')"

[ "$rows" -eq "$rounds" ] || fail "$rows rounds logged of $rounds"
[ "$unreported" -eq 0 ] || fail "$unreported rounds lost without a note"
[ "$out_of_step" -eq 0 ] || fail "$out_of_step rounds out of step (a wrong CRC or an incomplete reply)"
[ "$complete" -ge "$least_complete" ] ||
  fail "$complete rounds complete, fewer than the $least_complete that the faults leave"
[ -n "$first_rss" ] || fail "no figures after the first $first rounds"

echo "tq7420ctl soak: $rounds rounds in ${elapsed} s against tq7420-sim ${faults[*]}"
echo "rounds logged: $rows, complete: $complete (at least $least_complete), with a note: $noted, lost without a note: $unreported, out of step: $out_of_step"
echo "requests the simulator dropped: $dropped"
if [ -n "$first_rss" ] && [ -n "$last_rss" ]; then
  rss_ratio="$(awk -v a="$last_rss" -v b="$first_rss" 'BEGIN { printf "%.3f", a / b }')"
  files_ratio="$(awk -v a="$last_files" -v b="$first_files" 'BEGIN { printf "%.3f", a / b }')"
  echo "after $first rounds: RSS $first_rss kB, $first_files open files"
  echo "at the end:        RSS $last_rss kB, $last_files open files"
  echo "RSS ratio (end / first thousand): $rss_ratio (limit 1.02)"
  echo "open files ratio (end / first thousand): $files_ratio (limit 1.000)"
  awk -v r="$rss_ratio" 'BEGIN { exit !(r <= 1.02) }' || fail "memory grew"
  [ "$last_files" -eq "$first_files" ] || fail "open files changed"
fi
exit "$failed"
