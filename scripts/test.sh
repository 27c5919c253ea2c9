#!/usr/bin/env bash
# The one test command: installs what is missing, fuzzes every target
# (corpus replay, then a fixed number of runs from a fixed seed), builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, then
# does the same in the optimised GCC build users run, and checks the layers.
# TOVRIN_FUZZ_RUNS sets the seeded runs per fuzz target (0: replay only).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-layers.sh

if command -v clang++ >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  scripts/fuzz-check.sh
fi

for preset in asan relwithdebinfo; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
