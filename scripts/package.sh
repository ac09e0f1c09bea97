#!/usr/bin/env bash
# Builds the Debian packages of vurix: a Release build in build/package (or
# $VURIX_PACKAGE_DIR), then CPack turns the install rules into two packages,
#   build/package/vurix_<version>_<arch>.deb         the game and its tools
#   build/package/vurix-server_<version>_<arch>.deb  the server
# Their runtime dependencies come from the binaries (dpkg-shlibdeps). Install
# with
#   sudo apt-get install ./build/package/vurix_*.deb ./build/package/vurix-server_*.deb
# --lint: then check both with lintian, failing on any error or warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lint=0
case "${1:-}" in
  "") ;;
  --lint) lint=1 ;;
  *) echo "usage: package.sh [--lint]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
dir=${VURIX_PACKAGE_DIR:-$root/build/package}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Debian's hardening flags (fortified functions, stack protector, read-only
# relocations bound at start), on top of the Release build's optimisation.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
hardening="$(dpkg-buildflags --get CPPFLAGS) -fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVURIX_TESTS=OFF -DVURIX_BENCH=OFF \
  -DVURIX_GAMES_DIR=games "-DCMAKE_C_FLAGS=$hardening" "-DCMAKE_CXX_FLAGS=$hardening" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "${VURIX_JOBS:-$(nproc)}"
rm -f "$dir"/vurix_*.deb "$dir"/vurix-server_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
for deb in "$dir"/vurix_*.deb "$dir"/vurix-server_*.deb; do
  echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
  dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends
done
if ((lint)); then
  # --fail-on: any error or warning fails; pedantic and informational tags are printed only.
  lintian --fail-on error,warning --tag-display-limit 0 "$dir"/vurix_*.deb "$dir"/vurix-server_*.deb
  echo "lintian: no errors or warnings"
fi
