#!/usr/bin/env bash
# tq7420-gateway against Debian's collectd with its modbus plugin, on the
# same simulated lines: LINES buses of STATIONS modules, each a simulator on
# a pseudo-terminal with replies paced to 9600 baud, polled every second.
# One program at a time holds the lines (two masters on one bus collide);
# the simulators count the requests they hear. Three runs of SECONDS each,
# after a warm-up:
#   gateway          one block read of the eight temperatures per module
#   collectd blocks  one request per module (one register: its one block)
#   collectd values  eight requests per module, one register each, as
#                    collectd reads a module's eight temperatures
# and prints, each against its goal:
#   - resident memory, gateway against collectd reading every value
#     (goal <= 2 x);
#   - CPU per transaction, gateway against collectd reading one block per
#     module (goal <= 1.0 x);
#   - CPU per reading (a temperature), gateway against collectd's values
#     (keep it near today's 0.13 x);
#   - a scrape's server CPU per series, the gateway's /metrics against
#     collectd's write_prometheus (goal <= 2 x), over SCRAPES scrapes each.
# collectd runs in the foreground (-f) with a file of this script's own; its
# Debian service is never started or enabled.
# Usage: bench/gateway_collectd.sh [SECONDS] [LINES] [STATIONS] [SCRAPES]
#   (build first; SECONDS default 60; LINES 32; STATIONS 8; SCRAPES 500)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_RUN="${1:-60}"
LINES="${2:-32}"
STATIONS="${3:-8}"
SCRAPES="${4:-500}"
WARMUP=15
COLLECTD=/usr/sbin/collectd
[ -x "$COLLECTD" ] && [ -f /usr/lib/collectd/modbus.so ] ||
  { echo "collectd is needed (scripts/setup.sh's bench list installs collectd-core)" >&2; exit 1; }
# shellcheck source=bench/gateway_common.sh
source "$ROOT/bench/gateway_common.sh"
HZ=$(getconf CLK_TCK)

for i in $(seq "$LINES"); do
  "$BIN/tq7420-sim" --link "$WORK/line$i" --pace --stations "1-$STATIONS" --id "$((1000 * i))" \
    >"$WORK/sim$i.log" 2>&1 &
  PIDS+=($!)
done
for i in $(seq "$LINES"); do
  for _ in $(seq 100); do [ -L "$WORK/line$i" ] && break; sleep 0.05; done
  [ -L "$WORK/line$i" ] || { echo "simulator $i did not link its line" >&2; exit 1; }
done

# Requests the simulators have heard so far, all lines together.
heard() { cat "$WORK"/sim*.log | grep -c ' RX ' || true; }

# Measures the program PID over SECONDS_RUN after the warm-up: prints
# "CPU_TICKS REQUESTS RSS_KIB". The ticks count every thread the program has
# had (collectd's web server serves each scrape on a thread that then ends);
# they are coarse (10 ms): the runs are long enough for a few per cent.
measure() {
  local pid="$1" c0 h0 c1 h1
  sleep "$WARMUP"
  c0=$(cpu_ticks "$pid")
  h0=$(heard)
  sleep "$SECONDS_RUN"
  c1=$(cpu_ticks "$pid")
  h1=$(heard)
  echo "$((c1 - c0)) $((h1 - h0)) $(rss_kib "$pid")"
}

# The server's CPU ticks per scrape of URL, less what it spends meanwhile
# without scrapes, and the series on one page: "TICKS_PER_SCRAPE SERIES".
scrape_cost() {
  local pid="$1" url="$2" c0 c1 t0 t1 idle busy series
  series=$(curl -sf "$url" | grep -vc '^#')
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  sleep 5
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  idle=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" 'BEGIN { print (b - a) / (e - s) }')
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  for _ in $(seq "$SCRAPES"); do curl -sf "$url" >/dev/null; done
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  busy=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v i="$idle" -v n="$SCRAPES" \
    'BEGIN { t = (b - a) - i * (e - s); if (t < 0) t = 0; print t / n }')
  echo "$busy $series"
}

# The gateway.
gateway_file bench 1s 1h
for i in $(seq "$LINES"); do add_line "bus$i" "$WORK/line$i" "$STATIONS"; done
start_gateway
read -r G_CPU G_REQ G_RSS < <(measure "$GATEWAY")
read -r G_SCRAPE G_SERIES < <(scrape_cost "$GATEWAY" "$METRICS")
kill "$GATEWAY"
wait "$GATEWAY" 2>/dev/null || true

# collectd, with NAME's file: Data blocks of REGISTERS registers of CH1 on,
# each module collecting them all.
run_collectd() { # NAME REGISTERS
  local name="$1" registers="$2" port conf="$WORK/collectd-$1.conf"
  port=$(free_port)
  mkdir -p "$WORK/collectd-$name"
  {
    echo "BaseDir \"$WORK/collectd-$name\""
    echo "PIDFile \"$WORK/collectd-$name/collectd.pid\""
    echo 'PluginDir "/usr/lib/collectd"'
    echo 'TypesDB "/usr/share/collectd/types.db"'
    echo 'Interval 1'
    echo "ReadThreads $LINES"
    echo 'LoadPlugin logfile'
    echo "<Plugin logfile>"
    echo "  File \"$WORK/collectd-$name/collectd.log\""
    echo '  LogLevel warning'
    echo '</Plugin>'
    echo 'LoadPlugin modbus'
    echo 'LoadPlugin write_prometheus'
    echo '<Plugin modbus>'
    for r in $(seq "$registers"); do
      echo "  <Data \"ch$r\">"
      echo "    RegisterBase $((0x28 + r - 1))"
      echo '    RegisterType Int16'
      echo '    Type temperature'
      echo "    Instance \"ch$r\""
      echo '  </Data>'
    done
    for i in $(seq "$LINES"); do
      echo "  <Host \"bus$i\">"
      echo "    Device \"$WORK/line$i\""
      echo '    Baudrate 9600'
      echo '    Interval 1'
      for s in $(seq "$STATIONS"); do
        echo "    <Slave $s>"
        echo "      Instance \"m$s\""
        for r in $(seq "$registers"); do echo "      Collect \"ch$r\""; done
        echo '    </Slave>'
      done
      echo '  </Host>'
    done
    echo '</Plugin>'
    echo '<Plugin write_prometheus>'
    echo "  Port \"$port\""
    echo '</Plugin>'
  } >"$conf"
  "$COLLECTD" -f -C "$conf" >"$WORK/collectd-$name/out.log" 2>&1 &
  COLLECTD_PID=$!
  PIDS+=("$COLLECTD_PID")
  COLLECTD_URL="http://127.0.0.1:$port/metrics"
  for _ in $(seq 100); do curl -sf "$COLLECTD_URL" >/dev/null && break; sleep 0.1; done
  curl -sf "$COLLECTD_URL" >/dev/null ||
    { echo "collectd does not serve its metrics:" >&2; cat "$WORK/collectd-$name"/*.log >&2; exit 1; }
}

run_collectd blocks 1
read -r B_CPU B_REQ B_RSS < <(measure "$COLLECTD_PID")
kill "$COLLECTD_PID"
wait "$COLLECTD_PID" 2>/dev/null || true

run_collectd values 8
read -r V_CPU V_REQ V_RSS < <(measure "$COLLECTD_PID")
read -r V_SCRAPE V_SERIES < <(scrape_cost "$COLLECTD_PID" "$COLLECTD_URL")
kill "$COLLECTD_PID"
wait "$COLLECTD_PID" 2>/dev/null || true

echo "$LINES lines x $STATIONS modules on pseudo-terminals, replies paced to 9600 baud, interval 1 s;" \
  "$SECONDS_RUN s measured after $WARMUP s; collectd $(dpkg-query -W -f='${Version}' collectd-core 2>/dev/null)"
per() { awk -v c="$1" -v n="$2" -v hz="$HZ" 'BEGIN { printf "%.1f", (n > 0 ? 1e6 * c / hz / n : 0) }'; }
echo "requests heard: gateway $G_REQ, collectd blocks $B_REQ, collectd values $V_REQ;" \
  "CPU ticks: gateway $G_CPU, collectd blocks $B_CPU, collectd values $V_CPU"
awk -v g="$G_RSS" -v c="$V_RSS" -v b="$B_RSS" 'BEGIN { printf "RSS: gateway %.1f MB, collectd %.1f MB (blocks %.1f MB): %.2f x (goal <= 2)\n", g / 1024, c / 1024, b / 1024, g / c }'
GT=$(per "$G_CPU" "$G_REQ")
BT=$(per "$B_CPU" "$B_REQ")
awk -v g="$GT" -v b="$BT" 'BEGIN { printf "CPU per transaction: gateway %.1f us, collectd one block per module %.1f us: %.2f x (goal <= 1.0)\n", g, b, g / b }'
# A gateway transaction of the temperatures reads eight; collectd's one.
awk -v c="$G_CPU" -v n="$G_REQ" -v vc="$V_CPU" -v vn="$V_REQ" -v hz="$HZ" 'BEGIN {
  g = 1e6 * c / hz / (8 * n); v = 1e6 * vc / hz / vn
  printf "CPU per reading: gateway %.1f us, collectd %.1f us: %.2f x (today 0.13 x: keep it)\n", g, v, g / v }'
awk -v g="$G_SCRAPE" -v gs="$G_SERIES" -v c="$V_SCRAPE" -v cs="$V_SERIES" -v hz="$HZ" 'BEGIN {
  gp = 1e6 * g / hz / gs; cp = 1e6 * c / hz / cs
  printf "scrape: gateway %.2f ms for %d series (%.3f us a series), collectd %.2f ms for %d series (%.3f us a series): %.2f x (goal <= 2)\n",
    1000 * g / hz, gs, gp, 1000 * c / hz, cs, cp, gp / cp }'
