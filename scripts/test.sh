#!/usr/bin/env bash
# The one test command: installs what is missing, checks the layers, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the fuzz
# targets), fuzzes every target (corpus replay, then a fixed number of runs
# from a fixed seed), runs every test, then does the same tests in the
# optimised GCC build users run, and builds and lists its Debian package.
# TOVRIN_FUZZ_RUNS sets the seeded runs per fuzz target (0: replay only).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-layers.sh

cmake --preset asan
cmake --build --preset asan
scripts/fuzz-check.sh
ctest --preset asan -j "$(nproc)"

cmake --preset relwithdebinfo
cmake --build --preset relwithdebinfo
ctest --preset relwithdebinfo -j "$(nproc)"

scripts/package.sh
