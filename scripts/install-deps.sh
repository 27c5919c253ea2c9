#!/usr/bin/env bash
# Installs the Debian packages that building and running the application
# need; with --tests, also those of the tests, the benchmarks, the fuzz
# targets and the package checks. Runs apt only when something is missing.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf ccache
  qt6-base-dev qt6-serialport-dev libgl-dev
  libxcb1-dev # raising the running window with the launcher's startup id on X11
  libzstd-dev zlib1g-dev
  lld # the optimised build links with it
  fonts-wqy-microhei # a CJK font: the interface starts in Chinese
)
test_packages=(
  libbenchmark-dev
  clang libclang-rt-14-dev # the sanitizer builds and the fuzz targets
  dbus-daemon # a private bus for the power-lock tests
  desktop-file-utils shared-mime-info # the checks of the installed desktop entry and MIME type
  lintian # the check of the Debian package
  xvfb xauth # private X servers for the display tests
)

case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 1
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
