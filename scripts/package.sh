#!/usr/bin/env bash
# Builds the Debian package of vurix: a Release build in build/package (or
# $VURIX_PACKAGE_DIR), then CPack turns the install rules into
# build/package/vurix_<version>_<arch>.deb. Its runtime dependencies come from
# the binaries (dpkg-shlibdeps). Install it with
#   sudo apt-get install ./build/package/vurix_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir=${VURIX_PACKAGE_DIR:-$root/build/package}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVURIX_TESTS=OFF -DVURIX_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "${VURIX_JOBS:-$(nproc)}"
rm -f "$dir"/vurix_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/vurix_*.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends
