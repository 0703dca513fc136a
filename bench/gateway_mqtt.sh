#!/usr/bin/env bash
# tq7420-gateway publishing to a Mosquitto broker of the bench's own:
# LINES simulated buses of 8 modules behind --listen ports, replies paced to
# 9600 baud, polled every second, read back by mosquitto_sub. In one run:
#  - readings published per second, and the time from a reply's arrival (the
#    state document's "time") to mosquitto_sub printing it: median and p99
#    (goal p99 <= 50 ms on loopback);
#  - the broker stopped for OUTAGE seconds and started again: the rate at
#    which the queued readings arrive (goal >= 5000 readings/s), and the
#    queue's size on disk per reading.
# Usage: bench/gateway_mqtt.sh [OUTAGE] [LINES]   (build first; OUTAGE default 600 s, LINES 32)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUTAGE="${1:-600}"
LINES="${2:-32}"
LIVE=60 # seconds of live readings measured
# shellcheck source=bench/gateway_common.sh
source "$ROOT/bench/gateway_common.sh"
for program in mosquitto mosquitto_sub; do
  command -v "$program" >/dev/null || [ -x "/usr/sbin/$program" ] ||
    { echo "$program is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done
MOSQUITTO=$(command -v mosquitto || echo /usr/sbin/mosquitto)

BROKER=""
STOP_ALSO=(BROKER)

BROKER_PORT=$(free_port)
# Persistence keeps the draining subscriber's session across the broker's
# restart, so that it misses nothing the gateway sends before it is back.
printf 'listener %d 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location %s/\n' \
  "$BROKER_PORT" "$WORK" >"$WORK/mosquitto.conf"
broker() { "$MOSQUITTO" -c "$WORK/mosquitto.conf" >>"$WORK/mosquitto.log" 2>&1 & BROKER=$!; sleep 0.5; }
broker

for i in $(seq "$LINES"); do
  "$BIN/tq7420-sim" --listen 127.0.0.1:0 --pace --stations 1-8 --id "$((1000 * i))" \
    >"$WORK/sim$i.log" 2>&1 &
  PIDS+=($!)
done
gateway_file bench 1s
{
  echo '[mqtt]'
  echo "url = \"mqtt://127.0.0.1:$BROKER_PORT\""
  echo 'discovery = false'
} >>"$WORK/gateway.toml"
for i in $(seq "$LINES"); do
  add_line "bus$i" "$(listen_url "$WORK/sim$i.log")" 8
done
start_gateway
sleep 10 # connections, identities, the first rounds

# Seconds since the epoch at printing, the topic, the payload: one line each.
# Replaces its shell with mosquitto_sub, so that $! of a background call is
# the subscriber itself.
# Live readings on .../state, those of an outage replayed on .../replay.
subscribe() { exec mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -q 1 -F '@s.@N %t %p' -t 'tq7420/bench/+/+/state' -t 'tq7420/bench/+/+/replay' "$@"; }
# The readings of a file of subscribed lines: count, rate, latency.
analyse() {
  python3 - "$1" "$2" <<'PY'
import json, sys, datetime
path, mode = sys.argv[1], sys.argv[2]
rows = []
for line in open(path, encoding="utf-8"):
    parts = line.rstrip("\n").split(" ", 2)
    if len(parts) < 3: continue
    try:
        doc = json.loads(parts[2])
        sent = datetime.datetime.fromisoformat(doc["time"]).timestamp()
    except Exception:
        continue
    rows.append((float(parts[0]), sent, parts[1]))
if not rows:
    print("no readings arrived"); sys.exit(1)
if mode == "live":
    span = rows[-1][0] - rows[0][0]
    lat = sorted((r[0] - r[1]) * 1000 for r in rows)
    p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))]
    print("live: %d readings in %.1f s: %.0f readings/s; reply to subscriber median %.1f ms, p99 %.1f ms (goal p99 <= 50 ms)"
          % (len(rows), span, len(rows) / span if span > 0 else 0, p(0.5), p(0.99)))
else:
    start, end = float(mode.split(":")[0]), float(mode.split(":")[1])
    # The readings of the outage; the drain is those that arrived after it.
    queued = [r for r in rows if start <= r[1] <= end]
    drained = [r for r in queued if r[0] > end]
    if len(drained) < 2:
        print("no queued readings arrived"); sys.exit(1)
    span = drained[-1][0] - drained[0][0]
    # Each module's readings of the outage, one an interval: the expected count.
    print("drain: %d readings of the outage arrived in %.1f s: %.0f readings/s (goal >= 5000)"
          % (len(drained), span, len(drained) / span if span > 0 else float("inf")))
    # Per module, in the order they came: out of order, and gaps of more
    # than two intervals (readings missing).
    by_topic = {}
    for r in queued:
        by_topic.setdefault(r[2].rsplit("/", 1)[0], []).append(r[1])
    late = sum(1 for t in by_topic.values() for a, b in zip(t, t[1:]) if b < a)
    gaps = sum(1 for t in by_topic.values() for a, b in zip(sorted(t), sorted(t)[1:]) if b - a > 2.0)
    print("drain: %d modules, %d readings out of order, %d gaps of more than 2 s" % (len(by_topic), late, gaps))
PY
}

echo "lines: $LINES x 8 modules, paced to 9600 baud, interval 1 s; live for $LIVE s, outage $OUTAGE s"
(subscribe -R -W "$LIVE" >"$WORK/live.txt" 2>/dev/null) || true
analyse "$WORK/live.txt" live

# A subscriber with a session of its own (QoS 1) through the outage: the
# broker keeps what it missed and it comes back by itself.
subscribe -c -i tq7420-bench-drain >"$WORK/drain.txt" 2>/dev/null &
SUB=$!
PIDS+=("$SUB")
sleep 2
OUT_START=$(date +%s.%N)
kill "$BROKER"; wait "$BROKER" 2>/dev/null || true; BROKER=""
sleep "$OUTAGE"
OUT_END=$(date +%s.%N)
ROWS=$(metric tq7420_mqtt_queue_rows)
BYTES=$(du -cb "$WORK/state"/* 2>/dev/null | tail -1 | cut -f1)
broker
# Until the queue is empty (at most OUTAGE / 10 + 90 s), then a few seconds
# more for the last acknowledged ones to be printed.
for _ in $(seq $((OUTAGE / 10 + 90))); do
  [ "$(metric tq7420_mqtt_queue_rows)" -eq 0 ] && break
  sleep 1
done
sleep 5
kill "$SUB"; wait "$SUB" 2>/dev/null || true
analyse "$WORK/drain.txt" "$OUT_START:$OUT_END"
awk -v r="$ROWS" -v b="$BYTES" 'BEGIN { printf "queue: %d readings held on disk in %d bytes: %.0f bytes per reading\n", r, b, (r > 0 ? b / r : 0) }'
echo "dropped while away: $(metric tq7420_mqtt_dropped_total)"
