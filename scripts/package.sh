#!/usr/bin/env bash
# Builds the optimised application and its Debian package
# (build/relwithdebinfo/package/tovrin-measurement_<version>_<arch>.deb),
# lists the package's fields and files, and checks it with lintian where that
# is installed (scripts/install-deps.sh --tests installs it), its pedantic
# and informational tags included (the hardening ones among them): any tag
# fails.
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
  lintian --display-info --pedantic --fail-on error,warning,info,pedantic build/relwithdebinfo/package/*.deb
  echo "lintian: no tags, pedantic and informational ones included"
else
  echo "lintian is not installed: the package was not checked"
fi
