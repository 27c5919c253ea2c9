#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks, the
# fuzz targets and the package need. Runs apt only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf ccache
  qt6-base-dev qt6-serialport-dev libgl-dev
  libzstd-dev zlib1g-dev libbenchmark-dev
  clang libclang-rt-14-dev lld # lld links the test programs in a third of the time
  dbus-daemon # a private bus for the power-lock tests
  fonts-wqy-microhei # a CJK font, so the widget tests render Chinese text
  desktop-file-utils shared-mime-info # the checks of the installed desktop entry and MIME type
)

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
