#!/usr/bin/env bash
# Starts the application with the given options (see --help), on one
# simulated device until an instrument is connected. The first time, and
# whenever the presets or the package list changed since, it installs the
# missing Debian packages and configures the optimised build; every time it
# brings the program up to date (ccache keeps rebuilds short) and runs it in
# the caller's folder, so relative paths name the caller's files. The display
# is the program's choice: without one its self-tests run offscreen and a
# launch that would show the window ends with 16, where an offscreen window
# would run unseen until killed.
set -euo pipefail
# The checkout of the script itself, also when it is called through a link
# (one in ~/bin, say).
repository=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
build="$repository/build/relwithdebinfo"
configured="$build/.run-configured"

(
  cd "$repository"
  if ! [ -f "$configured" ] || ! [ -f "$build/build.ninja" ] ||
     [ CMakePresets.json -nt "$configured" ] || [ scripts/install-deps.sh -nt "$configured" ]; then
    scripts/install-deps.sh
    cmake --preset relwithdebinfo >/dev/null
    touch "$configured"
  fi
  # One compile of the optimised build takes up to 1.2 GB: as many at once as
  # the cores and the memory free now allow, so that a first build on a small
  # computer neither swaps nor is killed.
  available=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo 2>/dev/null || true)
  jobs=$(( ${available:-0} / (1300 * 1024) ))
  cores=$(nproc 2>/dev/null || echo 1)
  if [ "$jobs" -gt "$cores" ]; then jobs=$cores; fi
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  # Said only when something is built: ninja's glob check and its "no work"
  # line would otherwise greet every start. A build's progress and its
  # errors still show.
  cmake --build --preset relwithdebinfo --target TovrinMeasurement -j "$jobs" 2>&1 |
    sed -u -e '/^\[0\/[0-9]*\] Re-checking globbed directories\.\.\.$/d' -e '/^ninja: no work to do\.$/d' >&2
)
exec "$build/app/TovrinMeasurement" "$@"
