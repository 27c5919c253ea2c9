#!/usr/bin/env bash
# The one test command: installs what is missing, checks the layers, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the fuzz
# targets), fuzzes every target (corpus replay, then a fixed number of runs
# from a fixed seed), runs every test, then does the same tests in the
# optimised GCC build users run (the core and recording tests again at every
# narrower processor level), and builds and lists its Debian package.
# The tests run with HOME and the XDG folders in a scratch folder, and the run
# fails if they left anything of this program's in the real home.
# TOVRIN_FUZZ_RUNS sets the seeded runs per fuzz target (0: replay only).
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
real_home=${HOME:?HOME names the home the tests must leave alone}
real_folders=("${XDG_CONFIG_HOME:-$real_home/.config}" "${XDG_DATA_HOME:-$real_home/.local/share}"
  "${XDG_CACHE_HOME:-$real_home/.cache}" "${XDG_STATE_HOME:-$real_home/.local/state}" "$real_home/.qttest")

# What of this program's lies in the folders given, changed since the stamp
# (Qt's test mode writes below .qttest).
written_since() {
  local stamp=$1 folder
  shift
  for folder in "$@"; do
    [ -d "$folder" ] || continue
    find "$folder" -maxdepth 4 \( -ipath '*tovrin*' -o -name .qttest \) -newer "$stamp" -print
  done
}

# ctest with the arguments, in the scratch home, which stands for the home of
# whoever runs the tests: every test keeps its files in private folders of
# its own, so neither that home nor the real one may gain any of this
# program's files.
run_tests() {
  local stamp="$scratch/started" home="$scratch/home"
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.local/state" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  touch "$stamp"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$scratch/runtime" ctest "$@"
  local written
  written=$(written_since "$stamp" "$home" "${real_folders[@]}")
  if [ -n "$written" ]; then
    echo "test.sh: the tests wrote into the home of whoever runs them, not into private folders:" >&2
    echo "$written" >&2
    exit 1
  fi
}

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
run_tests --preset asan -j "$(nproc)"

cmake --preset relwithdebinfo
cmake --build --preset relwithdebinfo
run_tests --preset relwithdebinfo -j "$(nproc)"
# Every vector routine has narrower copies for older processors, chosen at
# run time: the core and recording tests run again with each narrower level,
# so that a fault in a copy this machine would not choose still fails.
for level in sse2 sse4.2 avx2; do
  TOVRIN_MAX_PROCESSOR_LEVEL=$level run_tests --preset relwithdebinfo -j "$(nproc)" -R '^(core|recording)/'
done

scripts/package.sh
