#!/usr/bin/env bash
# Floods the console's serial line (a pseudo-terminal) for 3 s and prints the
# console's memory before and after, against the 10 MB it may grow, and the
# time the next read takes to show its value, against a normal read.
# Usage: bench/flood.sh [--seconds N]; builds in build/ (or $TQ_BUILD) first.
# Use a build without sanitizers: AddressSanitizer keeps freed memory in
# quarantine, which shows as growth here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TQ_BUILD:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target tq7420-flood-bench >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bin/tq7420-flood-bench" "$@"
