#!/usr/bin/env bash
# The trend window over 24 hours of rounds at 1 s on the virtual clock: the
# time to add a point over the first and the last ten minutes, printed as a
# ratio (goal: end <= 1.2 x start); the CPU of a round with the window's
# repaint (goal: <= 2 ms); a paint after the day against one after a minute
# (goal: <= 1.5 x); and the memory of the process.
# Usage: bench/trend_points.sh [HOURS]   (default 24; builds the program)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
[ -f "$BUILD/CMakeCache.txt" ] || { echo "configure first (./test.sh or cmake -S . -B build)" >&2; exit 1; }
cmake --build "$BUILD" --target tq7420-trend-bench -j 2 >/dev/null
export QT_QPA_PLATFORM=offscreen
exec "$BUILD/bin/tq7420-trend-bench" --hours "${1:-24}" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
