#!/usr/bin/env bash
# Exploration: builds the libFuzzer targets with clang and runs each for a
# bounded time from its seed corpus and a random seed (printed in the log).
# A finding goes into fuzz/corpus/<target>/; the test command replays it.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target all_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    targets+=("$(basename "$source" .cpp)")
  done
fi

for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target#fuzz_}"
  work="build/fuzz/corpus/${target#fuzz_}"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  args=(-max_total_time="$seconds" -print_final_stats=0 -rss_limit_mb=2048 -timeout=10)
  [ -d "$seeds" ] && args+=("$work" "$seeds") || args+=("$work")
  "build/fuzz/fuzz/$target" "${args[@]}" 2>"build/fuzz/$target.log" || {
    tail -n 60 "build/fuzz/$target.log"
    echo "fuzz target $target failed"
    exit 1
  }
done
