#!/usr/bin/env bash
# The fuzzing step of the test command, with one verdict per commit: every
# target replays each file of its seed corpus once, then fuzzes for a fixed
# number of runs from a fixed seed. Exploration with random seeds and longer
# times is scripts/fuzz.sh.
#
# Usage: scripts/fuzz-check.sh [target...]   (default: every fuzz/fuzz_*.cpp)
# TOVRIN_FUZZ_RUNS  runs per target after the replay (default 10000; 0 = replay only)
# TOVRIN_FUZZ_SEED  the seed of those runs (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${TOVRIN_FUZZ_RUNS:-10000}
seed=${TOVRIN_FUZZ_SEED:-1}

# The fuzz targets are built with the sanitizer build of the tests, whose
# libraries carry the coverage instrumentation: one build serves both.
cmake --preset asan >/dev/null
cmake --build --preset asan --target all_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    targets+=("$(basename "$source" .cpp)")
  done
fi

# Coverage feedback steers the mutations, and some of it follows addresses
# (comparisons of pointers, loops peeled to an alignment). A run from a fixed
# seed takes the same path only with address randomisation off.
fixed_addresses=(setarch "$(uname -m)" -R)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
  fixed_addresses=()
  if [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null || echo 2)" != 0 ] && [ "$runs" -gt 0 ]; then
    echo "address randomisation cannot be turned off here: replaying the corpora only"
    runs=0
  fi
fi

out=build/asan/fuzz-check
findings=$out/findings
mkdir -p "$findings"
common=(-rss_limit_mb=2048 -timeout=30 -print_final_stats=0)

# One target: its corpus replay, then its seeded runs. Prints why it failed,
# with each input it left as base64, and returns non-zero on a failure.
check_target() { # target
  local target=$1
  local name=${target#fuzz_}
  local binary="build/asan/fuzz/$target"
  local seeds="fuzz/corpus/$name"
  local log="$out/$target.log"
  rm -f "$findings/$target-"*
  local common_target=("${common[@]}" -artifact_prefix="$findings/$target-")

  local seed_files=()
  if [ -d "$seeds" ]; then
    while IFS= read -r -d '' file; do
      seed_files+=("$file")
    done < <(find "$seeds" -maxdepth 1 -type f -print0 | sort -z)
  fi
  local failed=0
  echo "$target: replaying ${#seed_files[@]} corpus files"
  if [ ${#seed_files[@]} -gt 0 ]; then
    "$binary" "${common_target[@]}" "${seed_files[@]}" >"$log" 2>&1 || failed=1
  fi
  if [ "$failed" = 0 ] && [ "$runs" -gt 0 ]; then
    echo "$target: $runs runs from seed $seed"
    # A fresh work folder: the run must not start from what an earlier run kept.
    local work="$out/corpus/$name"
    rm -rf "$work"
    mkdir -p "$work"
    local args=("${common_target[@]}" -seed="$seed" -runs="$runs" -reload=0 "$work")
    [ -d "$seeds" ] && args+=("$seeds")
    "${fixed_addresses[@]}" "$binary" "${args[@]}" >"$log" 2>&1 || failed=1
  fi
  [ "$failed" = 0 ] && return 0
  tail -n 40 "$log"
  for input in "$findings/$target-"*; do
    [ -e "$input" ] || continue
    echo "input $input (base64): $(base64 -w0 "$input")"
  done
  echo "fuzz target $target failed"
  return 1
}

# The targets run side by side, one per core; each keeps its own seed, work
# folder and log, so the verdict is the same as one after another.
jobs=$(nproc)
results=$out/results
rm -rf "$results"
mkdir -p "$results"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  ( check_target "$target" >"$results/$target.out" 2>&1 && touch "$results/$target.passed" ) &
done
wait

status=0
for target in "${targets[@]}"; do
  cat "$results/$target.out"
  [ -e "$results/$target.passed" ] || status=1
done

# A target that hands its input on through a scratch file must fail when it
# cannot write that file, not pass having fuzzed nothing: each is run once
# with TMPDIR naming a file, where no folder can be made.
not_a_folder=$out/not-a-folder
: >"$not_a_folder"
for target in "${targets[@]}"; do
  grep -q '"fuzz_scratch_file.h"' "fuzz/$target.cpp" || continue
  if TMPDIR=$not_a_folder "build/asan/fuzz/$target" -runs=1 -artifact_prefix="$out/unwritable-" \
    >"$out/$target.unwritable.log" 2>&1; then
    echo "fuzz target $target passed although it could not write its scratch file"
    status=1
  fi
done
rm -f "$not_a_folder" "$out/unwritable-"*
exit "$status"
