#!/usr/bin/env bash
# The one test command: installs what is missing, checks the layers, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the fuzz
# targets), fuzzes every target (corpus replay, then a fixed number of runs
# from a fixed seed), runs every test, then does the same tests in the
# optimised GCC build users run, and builds and lists its Debian package.
# TOVRIN_FUZZ_RUNS sets the seeded runs per fuzz target (0: replay only).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
scripts/check-layers.sh

# The compiler cache pays only once it holds results: filling an empty one (a
# fresh machine) costs a tenth more than compiling, so that run goes without.
if [ "$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')" = 0 ]; then
  export CCACHE_DISABLE=1
fi

cmake --preset asan
cmake --build --preset asan
scripts/fuzz-check.sh
ctest --preset asan -j "$(nproc)"

cmake --preset relwithdebinfo
cmake --build --preset relwithdebinfo
ctest --preset relwithdebinfo -j "$(nproc)"

scripts/package.sh
