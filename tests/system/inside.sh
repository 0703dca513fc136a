#!/bin/bash
# Runs inside the booted bookworm (as tq7420-system-test.service, under the
# container's own systemd) and writes one line per check to
# /root/system-test.result: "PASS what" or "FAIL what: why", then "DONE".
# The phase is the first argument:
#   fresh    tq7420-gateway alone is installed: start through READY=1,
#            metrics from a device of group dialout, reload, journal
#            priorities, the watchdog, writes only in its state directory,
#            stop.
#   upgrade  tq7420-console 1.0 is installed, its gateway enabled and
#            running with an edited configuration and a queue in its state:
#            apt installs 1.1's two packages; the edits, the state, the
#            enabling stay and the service runs the new program.
set -u
phase="$1"
result=/root/system-test.result
: >"$result"
pass() { echo "PASS $*" >>"$result"; }
fail() { echo "FAIL $*" >>"$result"; }
check() {  # check WHAT COMMAND...: passes when the command does
  local what="$1"
  shift
  if "$@" >/tmp/check.out 2>&1; then pass "$what"; else fail "$what: $(tr '\n' ' ' </tmp/check.out | cut -c1-400)"; fi
}
# Waits up to $1 tenths of a second for a command to succeed.
within() {
  local tenths="$1"
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  "$@"
}
finish() {
  echo DONE >>"$result"
  systemctl poweroff --no-block
  exit 0
}
trap finish EXIT

metrics() { curl -sf http://127.0.0.1:9742/metrics; }
# The scrape holds a line that the pattern matches whole; else what it holds
# of the modules, for the failure.
scraped() {
  local page
  page="$(metrics)"
  grep -qx "$1" <<<"$page" && return 0
  echo "no '$1' in the scrape:"
  grep -E '^tq7420_(up|line_up|temperature_celsius|sensor_error)' <<<"$page"
  tail -5 /run/tq7420-sim/log
  return 1
}
gateway_pid() { systemctl show -p MainPID --value tq7420-gateway; }

# The simulated module on a pseudo-terminal whose slave, like an adapter's
# device, belongs to root and the group dialout (0660): the gateway reaches
# it through the group alone.
start_simulator() {
  mkdir -p /run/tq7420-sim
  rm -f /run/tq7420-sim/line
  /usr/local/bin/tq7420-sim --link /run/tq7420-sim/line >/run/tq7420-sim/log 2>&1 &
  sim_pid=$!
  within 50 test -L /run/tq7420-sim/line || { fail "the simulator links its line: $(cat /run/tq7420-sim/log)"; exit 1; }
  local pts
  pts="$(readlink -f /run/tq7420-sim/line)"
  chown root:dialout "$pts" && chmod 0660 "$pts"
  pass "the simulator's line $pts is root:dialout 0660"
}

configuration() {  # configuration ID [MORE-TOML]
  cat <<TOML
id = "$1"
interval = "500ms"
[metrics]
listen = "127.0.0.1:9742"
[[line]]
name = "bus1"
port = "/run/tq7420-sim/line"
baud = 9600
parity = "none"
stop_bits = 1
[[line.module]]
station = 1
name = "sim-1"
${2:-}
TOML
}

# The simulated module's first channel as a series: its value drifts about
# 23 °C while the simulator runs.
temperature() { echo "tq7420_temperature_celsius{gateway=\"$1\",line=\"bus1\",station=\"1\",module=\"sim-1\",channel=\"1\"} 2[0-9.]*"; }

if [ "$phase" = fresh ]; then
  start_simulator
  # An MQTT broker that is not there: the readings queue on disk, in the
  # state directory, which shows where the service may write.
  configuration box-1 '[mqtt]
url = "mqtt://127.0.0.1:1"
client_id = "system-test"' >/etc/tq7420/gateway.toml
  check "tq7420-gateway --check-config accepts the box's file" tq7420-gateway --check-config /etc/tq7420/gateway.toml
  check "systemctl start returns once the gateway said READY=1" timeout 60 systemctl start tq7420-gateway
  check "the unit is active (running)" sh -c 'systemctl status tq7420-gateway --no-pager | grep -q "Active: active (running)"'
  check "its status text says the line is up" sh -c 'within() { for _ in $(seq 50); do systemctl show -p StatusText --value tq7420-gateway | grep -q "1 of 1 lines up" && return 0; sleep 0.1; done; return 1; }; within'
  check "the dynamic user in dialout reads the module through its device" within 100 scraped "$(temperature box-1)"
  pid="$(gateway_pid)"
  uid="$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")"
  check "the gateway runs as a dynamic user (uid $uid)" test "$uid" -ge 61184 -a "$uid" -le 65519
  check "the dynamic user has the group dialout" sh -c "grep '^Groups:' /proc/$pid/status | grep -qw $(getent group dialout | cut -d: -f3)"
  check "no capability is left to it" sh -c "grep -q '^CapBnd:[[:space:]]*0000000000000000' /proc/$pid/status"

  # A reload rereads the file: a new id, and a module that does not answer.
  configuration box-2 '[[line.module]]
station = 9
name = "absent"
[mqtt]
url = "mqtt://127.0.0.1:1"
client_id = "system-test"' >/etc/tq7420/gateway.toml
  check "systemctl reload succeeds" systemctl reload tq7420-gateway
  check "the reloaded file's id labels the series" within 100 scraped "$(temperature box-2)"
  check "the reload is counted as successful" within 50 scraped 'tq7420_config_last_reload_successful{gateway="box-2"} 1'
  check "the same process after the reload" test "$(gateway_pid)" = "$pid"
  check "journalctl -u shows info lines (priority 6)" sh -c 'journalctl -u tq7420-gateway -o json --no-pager | grep "\"SYSLOG_IDENTIFIER\":\"tq7420-gateway\"" | grep -q "\"PRIORITY\":\"6\""'
  check "journalctl -u shows the absent module as a warning (priority 4)" within 100 sh -c 'journalctl -u tq7420-gateway -o json --no-pager | grep "absent" | grep -q "\"PRIORITY\":\"4\""'
  check "journalctl -p warning shows the warning alone" sh -c 'journalctl -u tq7420-gateway -p warning --no-pager | grep -q "absent" && ! journalctl -u tq7420-gateway -p warning --no-pager | grep -q "port /run/tq7420-sim/line open"'

  # Where it may write: its state directory (the MQTT queue is there) and
  # the lock folder; the rest of the system is read-only to it.
  state=/var/lib/private/tq7420-gateway
  check "the MQTT queue is in the state directory, the dynamic user's" within 100 sh -c "find $state -type f -uid $uid | grep -q ."
  check "the dynamic user owns no file outside its state directory and /run/lock" sh -c "! find / -xdev \\( -path /proc -o -path /sys -o -path /dev \\) -prune -o -uid $uid -print | grep -v '^$state\\|^/var/lib/tq7420-gateway' | grep ."
  for path in /etc/tq7420 /usr/lib /var/lib /root /tmp/../etc; do
    check "in the service's mounts $path is not writable" sh -c "! nsenter -t $pid -m -S $uid -G $uid touch $path/tq7420-probe"
  done
  check "in the service's mounts its state directory is writable" nsenter -t "$pid" -m -S "$uid" -G "$uid" touch /var/lib/tq7420-gateway/probe
  check "in the service's mounts /run/lock is writable" nsenter -t "$pid" -m -S "$uid" -G "$uid" sh -c 'touch /run/lock/tq7420-probe && rm /run/lock/tq7420-probe'
  rm -f "$state/probe"

  # Stopped for longer than its WatchdogSec (5 s in the test's drop-in):
  # systemd kills and restarts it.
  restarts="$(systemctl show -p NRestarts --value tq7420-gateway)"
  kill -STOP "$pid"
  sleep 8
  check "a gateway stopped past WatchdogSec is restarted by systemd" within 150 sh -c "[ \"\$(systemctl show -p NRestarts --value tq7420-gateway)\" -gt $restarts ] && [ \"\$(systemctl show -p MainPID --value tq7420-gateway)\" != $pid ] && systemctl is-active -q tq7420-gateway"
  check "the journal names the watchdog" sh -c 'journalctl -u tq7420-gateway --no-pager | grep -qi "watchdog timeout"'
  # The simulator holds its pseudo-terminal's slave open, so the exclusive
  # mode (TIOCEXCL) of the gateway that was killed stays on it and the next
  # open is refused as busy; an adapter's device is released with its last
  # holder. A new simulator gives the line a fresh device.
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  start_simulator
  check "the restarted gateway reads the module again" within 400 scraped "$(temperature box-2)"
  check "systemctl stop ends it cleanly" sh -c 'systemctl stop tq7420-gateway && [ "$(systemctl show -p Result --value tq7420-gateway)" = success ]'
  check "the unit is inactive after the stop" sh -c '! systemctl is-active -q tq7420-gateway'
fi

if [ "$phase" = upgrade ]; then
  edited='id = "plant-7"'
  check "1.0's gateway runs from tq7420-console" sh -c 'dpkg-query -S /usr/bin/tq7420-gateway | grep -q "^tq7420-console:" && systemctl is-active -q tq7420-gateway'
  check "1.0's gateway serves the edited id" within 150 sh -c 'curl -sf http://127.0.0.1:9742/metrics | grep -q "gateway=\"plant-7\""'
  check "the gateway has state to keep" test -s /var/lib/private/tq7420-gateway/kept
  old_pid="$(gateway_pid)"
  # Unattended, as unattended-upgrades runs it: an edited conffile whose
  # shipped sample changed too is kept, the new sample put beside it.
  check "apt installs 1.1's two packages over 1.0 unattended" sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold /root/new/tq7420-console_*.deb /root/new/tq7420-gateway_*.deb </dev/null'
  check "the plant's edit stays" grep -qxF "$edited" /etc/tq7420/gateway.toml
  check "no half-unpacked .dpkg-new beside it" sh -c '! ls /etc/tq7420/*.dpkg-new 2>/dev/null | grep .'
  check "1.1's sample, where it changed, beside it as .dpkg-dist" sh -c 'cmp -s /etc/tq7420/gateway.toml.dpkg-dist /root/new/gateway.toml || cmp -s /root/old-sample.toml /root/new/gateway.toml'
  check "the configuration belongs to tq7420-gateway" sh -c 'dpkg-query -S /etc/tq7420/gateway.toml | grep -qx "tq7420-gateway: /etc/tq7420/gateway.toml"'
  check "the state stays" test "$(cat /var/lib/private/tq7420-gateway/kept)" = "written before the upgrade"
  check "the service stays enabled" systemctl is-enabled -q tq7420-gateway
  check "the service was restarted with the new program" within 100 sh -c "[ \"\$(systemctl show -p MainPID --value tq7420-gateway)\" != $old_pid ] && systemctl is-active -q tq7420-gateway"
  check "the new program runs: version 1.1 in its series" within 150 sh -c 'curl -sf http://127.0.0.1:9742/metrics | grep -q "tq7420_gateway_build_info{gateway=\"plant-7\",version=\"1.1\"} 1"'
  check "it reads the module again" within 150 scraped "$(temperature plant-7)"
  systemctl stop tq7420-gateway
fi
