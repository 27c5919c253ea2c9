#!/usr/bin/env bash
# Starts the application with the given options (see --help), on one
# simulated device until an instrument is connected: installs the missing
# Debian packages, builds the optimised program (once; ccache keeps later
# builds short) and runs it. Without a display it runs on the offscreen
# platform, which serves the self-test options.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target TovrinMeasurement >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty); running on the offscreen platform" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/relwithdebinfo/app/TovrinMeasurement "$@"
