#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all (or those named).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake --preset release >/dev/null
cmake --build --preset release
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  for source in bench/bench_*.cpp; do
    [ -e "$source" ] || continue
    benches+=("$(basename "$source" .cpp)")
  done
fi
for bench in "${benches[@]}"; do
  echo "== $bench"
  "build/release/bench/$bench"
done
