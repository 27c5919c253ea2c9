#!/usr/bin/env bash
# The one test command: installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs the fuzz targets briefly, then every test.
# TOVRIN_FUZZ_SECONDS sets the time per fuzz target (0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

fuzz_seconds=${TOVRIN_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ] && command -v clang++ >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  scripts/fuzz.sh "$fuzz_seconds"
fi

cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
