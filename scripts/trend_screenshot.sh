#!/usr/bin/env bash
# Makes docs/trend-window.png: the trend window offscreen on simulated readings.
# Usage: scripts/trend_screenshot.sh   (after a configure of build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
cmake --build "$BUILD" --target tq7420-trend-screenshot -j 2 >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tq7420-trend-screenshot" "$ROOT/docs/trend-window.png"
echo "wrote docs/trend-window.png"
