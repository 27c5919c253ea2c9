#!/usr/bin/env bash
# Builds the optimised application and its Debian package
# (build/relwithdebinfo/package/tovrin-measurement_<version>_<arch>.deb),
# lists the package's fields and files, and checks it with lintian where that
# is installed (scripts/install-deps.sh --tests installs it): any error or
# warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset relwithdebinfo >/dev/null
cmake --build --preset program
rm -rf build/relwithdebinfo/package
cpack --config build/relwithdebinfo/CPackConfig.cmake -B build/relwithdebinfo/package -G DEB >/dev/null
for deb in build/relwithdebinfo/package/*.deb; do
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
done
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning build/relwithdebinfo/package/*.deb
  echo "lintian: no errors or warnings"
else
  echo "lintian is not installed: the package was not checked"
fi
