#!/usr/bin/env bash
# A week of 1 s rows of one port and station (604 800 rows, about 50 MB) in
# the log viewer of 工具 → 查看记录…: the time to open it (goal <= 3 s), the
# peak memory (goal <= 200 MB) and the time to redraw at a zoom or a pan
# (goal <= 50 ms), on two cores as a technician's laptop has them.
# With more rows (bench/trend_log.sh 3000000, five weeks) the peak memory stays
# within the same 200 MB; the time to open grows with the rows.
# Usage: bench/trend_log.sh [ROWS]   (default 604800; builds the program)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TQ_BUILD:-$ROOT/build}"
[ -f "$BUILD/CMakeCache.txt" ] || { echo "configure first (./test.sh or cmake -S . -B build)" >&2; exit 1; }
cmake --build "$BUILD" --target tq7420-log-bench -j 2 >/dev/null
export QT_QPA_PLATFORM=offscreen
cores=()
if command -v taskset >/dev/null 2>&1 && [ "$(nproc)" -gt 2 ]; then cores=(taskset -c 0,1); fi
exec "${cores[@]}" "$BUILD/bin/tq7420-log-bench" --rows "${1:-604800}" \
  2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
