# What the gateway's benchmarks share; sourced after ROOT is set. Gives BIN,
# WORK (removed at exit), PIDS (stopped at exit, with the processes whose ids
# the variables named in STOP_ALSO hold then) and the functions below.
# shellcheck shell=bash

BIN="${TQ_BUILD:-$ROOT/build}/bin"
for program in tq7420-gateway tq7420-sim; do
  [ -x "$BIN/$program" ] || { echo "build $program first (cmake --build build)" >&2; exit 1; }
done
for program in curl python3; do
  command -v "$program" >/dev/null ||
    { echo "$program is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
PIDS=()
STOP_ALSO=()
gw_cleanup() {
  local all=("${PIDS[@]}") name
  for name in "${STOP_ALSO[@]}"; do [ -n "${!name:-}" ] && all+=("${!name}"); done
  for pid in "${all[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${all[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap gw_cleanup EXIT

# A port of 127.0.0.1 that nobody listened on a moment ago.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The tcp:// address a simulator started with --listen 127.0.0.1:0 printed to
# LOG, once it has.
listen_url() {
  local url=""
  for _ in $(seq 200); do
    url=$(grep -o 'line at tcp://[^ ]*' "$1" | sed 's/line at //' || true)
    [ -n "$url" ] && { echo "$url"; return; }
    sleep 0.05
  done
  echo "a simulator did not listen:" >&2
  cat "$1" >&2
  exit 1
}

# Begins the gateway's file $WORK/gateway.toml: its ID, its modules polled
# every INTERVAL and their slow values every SLOW (the gateway's own when not
# given), its state in $WORK/state and its metrics at METRICS_PORT, a free
# port chosen here. Further sections are appended to the file.
gateway_file() { # ID INTERVAL [SLOW]
  METRICS_PORT=$(free_port)
  {
    echo "id = \"$1\""
    echo "interval = \"$2\""
    if [ -n "${3:-}" ]; then echo "slow_interval = \"$3\""; fi
    echo "state_directory = \"$WORK/state\""
    echo '[metrics]'
    echo "listen = \"127.0.0.1:$METRICS_PORT\""
  } >"$WORK/gateway.toml"
}

# Appends to the gateway's file a line NAME on PORT at 9600 baud with modules
# at stations 1..STATIONS, and any further keys of the line (EXTRA).
add_line() { # NAME PORT STATIONS [EXTRA]
  printf '[[line]]\nname = "%s"\nport = "%s"\nbaud = 9600\n%s' "$1" "$2" "${4:-}" >>"$WORK/gateway.toml"
  for s in $(seq "$3"); do
    printf '[[line.module]]\nstation = %d\nname = "%s-m%d"\n' "$s" "$1" "$s" >>"$WORK/gateway.toml"
  done
}

# Starts the gateway on $WORK/gateway.toml, its metrics at METRICS_PORT, and
# waits for its page: GATEWAY is its id, METRICS its page's address.
start_gateway() {
  "$BIN/tq7420-gateway" --config "$WORK/gateway.toml" >"$WORK/gateway.log" 2>&1 &
  GATEWAY=$!
  PIDS+=("$GATEWAY")
  METRICS="http://127.0.0.1:$METRICS_PORT/metrics"
  for _ in $(seq 100); do curl -sf "$METRICS" >/dev/null && break; sleep 0.1; done
  curl -sf "$METRICS" >/dev/null || { echo "no metrics" >&2; cat "$WORK/gateway.log" >&2; exit 1; }
}

# The sum of a metric's series on the page, as a whole number.
metric() { curl -sf "$METRICS" | awk -v n="$1" '$1 ~ "^" n "({|$)" { s += $NF } END { printf "%d\n", s }'; }

# The CPU time in clock ticks, user and system, of every thread the process
# PID has had, and its resident memory in KiB.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
