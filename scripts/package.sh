#!/usr/bin/env bash
# Builds the optimised application and its Debian package
# (build/relwithdebinfo/package/tovrin-measurement_<version>_<arch>.deb),
# lists the package's fields and files, and checks it with lintian where that
# is installed (scripts/install-deps.sh --tests installs it), showing its
# informational and pedantic tags too: an error, a warning or a hardening tag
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
  report=$(lintian --display-info --pedantic --fail-on error,warning build/relwithdebinfo/package/*.deb) || {
    echo "$report"
    exit 1
  }
  echo "$report"
  # The hardening tags are informational ones, but a missing hardening flag
  # is a fault of the build.
  if grep -q 'hardening' <<<"$report"; then
    echo "lintian: hardening tags" >&2
    exit 1
  fi
  echo "lintian: no errors, warnings or hardening tags"
else
  echo "lintian is not installed: the package was not checked"
fi
