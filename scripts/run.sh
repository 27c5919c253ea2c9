#!/usr/bin/env bash
# Starts the application with the given options (see --help), on one
# simulated device until an instrument is connected. The first time, and
# whenever the presets or the package list changed since, it installs the
# missing Debian packages and configures the optimised build; every time it
# brings the program up to date (ccache keeps rebuilds short) and runs it in
# the caller's folder, so relative paths name the caller's files. Without a
# display it runs on the offscreen platform, which serves the self-test
# options.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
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
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty); running on the offscreen platform" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$build/app/TovrinMeasurement" "$@"
