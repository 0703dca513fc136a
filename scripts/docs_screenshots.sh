#!/usr/bin/env bash
# Makes the pictures of docs/: the console in Chinese and in English at scale
# 1.5 on a 1366x768 screen, the trend window with limit lines, and a week's
# temperature log in the log viewer. Offscreen, on simulated readings.
# Usage: scripts/docs_screenshots.sh   (after a configure of build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
cmake --build "$BUILD" --target tq7420-docs-screenshot tq7420-trend-screenshot -j 2 >/dev/null
screen="$(mktemp)"
trap 'rm -f "$screen"' EXIT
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
echo "wrote docs/console-zh-1366x768-at-1.5.png, docs/console-en-1366x768-at-1.5.png,"
echo "      docs/trend-window.png, docs/log-viewer-week.png"
