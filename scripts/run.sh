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
  cmake --build --preset relwithdebinfo --target TovrinMeasurement >&2
)
exec "$build/app/TovrinMeasurement" "$@"
