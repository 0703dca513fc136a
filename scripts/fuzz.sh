#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each
# for SECONDS (default 60), TQ_FUZZ_JOBS of them at once (default 1). Prints the executions and findings of every target
# and exits non-zero when any target found something.
#
#   build-fuzz/findings/NAME/  the inputs that broke NAME (from this run only)
#   build-fuzz/corpus/NAME/    inputs NAME found worth keeping, reused next run
#   build-fuzz/logs/NAME.log   libFuzzer's output
#
# A finding replays with full stacks in the fuzz build (build-fuzz/bin/fuzz_NAME
# FILE) and with the ordinary build (build/bin/fuzz_NAME FOLDER_WITH_THE_FILE).
set -euo pipefail

seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]* | 0)
    echo "usage: scripts/fuzz.sh [SECONDS]   (seconds per target, default 60)" >&2
    exit 1
    ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tq_install_packages fuzz

fuzz_build="$TQ_ROOT/build-fuzz"
cmake -S "$TQ_ROOT" -B "$fuzz_build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTQ_FUZZ=ON -DTQ_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t targets < <(grep . "$fuzz_build/fuzz-targets.txt")
cmake --build "$fuzz_build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
# The window's target lays out text: the font libraries' one-time caches are not leaks.
export LSAN_OPTIONS="suppressions=$TQ_ROOT/fuzz/lsan.supp:print_suppressions=0"
# AddressSanitizer keeps each allocation's call stack; at its default depth the
# store of distinct stacks grows for as long as the fuzzer finds new paths (by
# some 400 bytes a run, past libFuzzer's 2 GB limit within ten minutes). Two
# frames keep it flat; a finding replayed without this shows the full stacks.
export ASAN_OPTIONS="malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

mkdir -p "$fuzz_build/logs"
# TQ_FUZZ_JOBS targets run at once (default 1); each target is one process.
jobs="${TQ_FUZZ_JOBS:-1}"

# Runs one target and leaves its row of the report, and whether it found
# something, in logs/NAME.result.
run_target() {
  local name="$1"
  local corpus="$fuzz_build/corpus/$name"
  local findings="$fuzz_build/findings/$name"
  local log="$fuzz_build/logs/$name.log"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  echo "fuzz_$name: ${seconds} s" >&2
  local rc=0
  "$fuzz_build/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$findings/" "$corpus" "$TQ_ROOT/fuzz/corpus/$name" >"$log" 2>&1 || rc=$?
  local executions found
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  found="$(find "$findings" -type f | wc -l)"
  # A target that failed without leaving an input behind still failed.
  if [ "$rc" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi
  if [ "$found" -ne 0 ]; then
    grep -m 3 -E "invariant broken|ERROR: |runtime error" "$log" >&2 || true
  fi
  printf '%-12s %14s %9s\n' "$name" "${executions:-?}" "$found" >"$fuzz_build/logs/$name.result"
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-12s %14s %9s\n' target executions findings
for name in "${targets[@]}"; do
  row="$(cat "$fuzz_build/logs/$name.result" 2>/dev/null || printf '%-12s %14s %9s' "$name" '?' 1)"
  echo "$row"
  [ "$(echo "$row" | awk '{print $3}')" = "0" ] || status=1
done
if [ "$status" -ne 0 ]; then
  echo "findings in $fuzz_build/findings/, logs in $fuzz_build/logs/" >&2
fi
exit "$status"
