#!/usr/bin/env bash
# Makes the pictures of docs/: the console in Chinese and in English at scale
# 1.5 on a 1366x768 screen, the trend window with limit lines, a week's
# temperature log in the log viewer, and the two pages of a commissioning
# report (the simulator's module calibrated and its relays tested by the
# tool, the PDF drawn by pdftoppm). Offscreen, on simulated readings.
# Usage: scripts/docs_screenshots.sh   (after a configure of build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
cmake --build "$BUILD" --target tq7420-docs-screenshot tq7420-trend-screenshot tq7420-sim \
  tq7420ctl -j 2 >/dev/null
screen="$(mktemp)"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$screen" "$work"
}
trap cleanup EXIT
cat >"$screen" <<'JSON'
{"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
 "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
quiet() { "$@" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2); }
for lang in zh en; do
  QT_QPA_PLATFORM="offscreen:configfile=$screen" QT_SCALE_FACTOR=1.5 \
    quiet "$BUILD/bin/tq7420-docs-screenshot" console "$lang" "$ROOT/docs/console-$lang-1366x768-at-1.5.png"
done
QT_QPA_PLATFORM=offscreen quiet "$BUILD/bin/tq7420-trend-screenshot" "$ROOT/docs/trend-window.png"
QT_QPA_PLATFORM=offscreen quiet "$BUILD/bin/tq7420-docs-screenshot" log "$ROOT/docs/log-viewer-week.png"

# A commissioning report: CH3 reads 1.3 warm, CH6's sensor is open.
"$BUILD/bin/tq7420-sim" --link "$work/line" --steady --id 4660 --model R \
  --channel-error 3=+1.3 --open-sensor 6 >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/line" ] && break; sleep 0.1; done
ctl() {
  TZ=Asia/Shanghai TQ7420_PORTS="COM3=$work/line" "$BUILD/bin/tq7420ctl" "$@" --port COM3 \
    --records "$work" >/dev/null
}
ctl calibrate --channel 3 --reference 23.0
printf 'y\ny\ny\nn\n' | ctl relay-test --relays 1,2 2>/dev/null || true
ctl report -o "$work/report.pdf" --model R --lang zh --technician 张工 --site "三号厂房 冷却水系统" \
  --notes "CH6 传感器开路，待更换后补校。" 2>/dev/null
pdftoppm -png -r 80 "$work/report.pdf" "$work/page"
cp "$work/page-1.png" "$ROOT/docs/commissioning-report-1.png"
cp "$work/page-2.png" "$ROOT/docs/commissioning-report-2.png"
echo "wrote docs/console-zh-1366x768-at-1.5.png, docs/console-en-1366x768-at-1.5.png,"
echo "      docs/trend-window.png, docs/log-viewer-week.png,"
echo "      docs/commissioning-report-1.png, docs/commissioning-report-2.png"
