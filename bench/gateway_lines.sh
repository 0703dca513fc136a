#!/usr/bin/env bash
# tq7420-gateway over many lines: LINES simulated buses of STATIONS modules,
# each behind a --listen port of its own with replies paced to the line time
# at 9600 baud, polled every second. In one run, side by side:
#  - each line's round (the mean of tq7420_poll_round_seconds over the run)
#    against the line-time limit of its transactions: the request's and the
#    reply's characters at 11 bits each over the baud rate, plus the
#    3.5-character silence before each (goal <= 1.1);
#  - the gateway's CPU time over wall time (goal <= 5 % of one core);
#  - its resident memory at the end against after the first minute
#    (goal <= 1.05);
#  - the rounds while a scraper reads /metrics every second against the
#    rounds of the periods unscraped, alternating (goal <= 1.02).
# Usage: bench/gateway_lines.sh [SECONDS] [LINES] [STATIONS]
#   (build first; SECONDS default 3600, at least 240; LINES 32; STATIONS 8)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TOTAL="${1:-3600}"
LINES="${2:-32}"
STATIONS="${3:-8}"
PERIOD=60 # seconds of each scraped or unscraped period
[ "$SECONDS_TOTAL" -ge 240 ] || { echo "run at least 240 s" >&2; exit 1; }
# shellcheck source=bench/gateway_common.sh
source "$ROOT/bench/gateway_common.sh"

for i in $(seq "$LINES"); do
  "$BIN/tq7420-sim" --listen 127.0.0.1:0 --pace --stations "1-$STATIONS" --id "$((1000 * i))" \
    >"$WORK/sim$i.log" 2>&1 &
  PIDS+=($!)
done
gateway_file bench 1s 1h
for i in $(seq "$LINES"); do
  add_line "bus$i" "$(listen_url "$WORK/sim$i.log")" "$STATIONS"
done
start_gateway

# The sums and counts of every line's round histogram, summed: "SUM COUNT".
rounds() {
  curl -sf "$METRICS" | awk '
    /^tq7420_poll_round_seconds_sum/ { s += $NF }
    /^tq7420_poll_round_seconds_count/ { c += $NF }
    END { printf "%.6f %d\n", s, c }'
}
mean_between() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
  n = y[2] - x[2]; if (n <= 0) { print "nan"; exit } printf "%.6f", (y[1] - x[1]) / n }'; }

# The line-time limit of one round: per station one block read of the eight
# temperatures, 8 request and 21 reply characters, each frame after 3.5
# characters of silence.
LIMIT=$(awk -v n="$STATIONS" 'BEGIN { c = 11 / 9600; printf "%.6f", n * ((8 + 21) * c + 2 * 3.5 * c) }')

echo "lines: $LINES x $STATIONS stations behind --listen ports, replies paced to 9600 baud;" \
  "interval 1 s; $SECONDS_TOTAL s in all"
sleep "$PERIOD"   # the first minute: connections, identities, first rounds
RSS_START=$(rss_kib "$GATEWAY")
CPU_START=$(cpu_ticks "$GATEWAY")
T_START=$(date +%s.%N)
FIRST=$(rounds)

scraped=(); unscraped=()
end=$(( $(date +%s) + SECONDS_TOTAL - PERIOD ))
scrape=0
while [ "$(date +%s)" -lt "$end" ]; do
  before=$(rounds)
  if [ "$scrape" -eq 1 ]; then
    for _ in $(seq "$PERIOD"); do curl -sf "$METRICS" >/dev/null; sleep 1; done
  else
    sleep "$PERIOD"
  fi
  after=$(rounds)
  m=$(mean_between "$before" "$after")
  if [ "$scrape" -eq 1 ]; then scraped+=("$m"); else unscraped+=("$m"); fi
  scrape=$((1 - scrape))
done
LAST=$(rounds)
CPU_END=$(cpu_ticks "$GATEWAY")
T_END=$(date +%s.%N)
RSS_END=$(rss_kib "$GATEWAY")
HZ=$(getconf CLK_TCK)

ROUND=$(mean_between "$FIRST" "$LAST")
mean() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.6f", s / NR }'; }
S=$(mean "${scraped[@]}")
U=$(mean "${unscraped[@]}")
awk -v r="$ROUND" -v l="$LIMIT" 'BEGIN { printf "round per line: %.1f ms, line-time limit %.1f ms: %.3f x (goal <= 1.1)\n", r * 1000, l * 1000, r / l }'
awk -v c0="$CPU_START" -v c1="$CPU_END" -v t0="$T_START" -v t1="$T_END" -v hz="$HZ" \
  'BEGIN { printf "CPU: %.2f %% of one core (goal <= 5 %%)\n", 100 * (c1 - c0) / hz / (t1 - t0) }'
awk -v a="$RSS_START" -v b="$RSS_END" -v s="$SECONDS_TOTAL" \
  'BEGIN { printf "RSS: %d KiB after the first minute, %d KiB after %d s: %.3f x (goal <= 1.05)\n", a, b, s, b / a }'
awk -v s="$S" -v u="$U" -v n="${#scraped[@]}" \
  'BEGIN { printf "rounds scraped every second %.1f ms, unscraped %.1f ms (%d periods each): %.3f x (goal <= 1.02)\n", s * 1000, u * 1000, n, s / u }'
