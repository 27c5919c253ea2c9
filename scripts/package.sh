#!/usr/bin/env bash
# Builds the optimised application and its Debian package
# (build/relwithdebinfo/package/tovrin-measurement_<version>_<arch>.deb), and
# lists the package's fields and files.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target TovrinMeasurement tovrin_desktop_icons
rm -rf build/relwithdebinfo/package
cpack --config build/relwithdebinfo/CPackConfig.cmake -B build/relwithdebinfo/package -G DEB >/dev/null
for deb in build/relwithdebinfo/package/*.deb; do
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
done
