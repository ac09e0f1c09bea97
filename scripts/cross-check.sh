#!/usr/bin/env bash
# Bit for bit on another CPU: builds the simulation core, vurix-tool and the
# lower test suites for aarch64 with Debian's cross compiler and runs them
# under qemu-aarch64. There the base, sim and console suites must pass (their
# pinned raw values and trace hashes are the x86-64 ones), and the internal
# levels the ARM level compiler writes, the proof replays the ARM tool
# records from their inputs, and the final state of every proof replay
# played back must equal the x86-64 build's byte for byte.
# Usage: scripts/cross-check.sh [X86_64_BUILD_DIR]   (default build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(cd "${1:-$root/build/dev}" && pwd)
cross="$root/build/aarch64"
jobs=$(nproc)
packages=(g++-aarch64-linux-gnu qemu-user liblz4-dev:arm64 zlib1g-dev:arm64 libsqlite3-dev:arm64 libgtest-dev:arm64 libstdc++6:arm64)

echo "== aarch64 =="
have_packages() {
  command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null &&
    dpkg -s liblz4-dev:arm64 zlib1g-dev:arm64 libsqlite3-dev:arm64 libgtest-dev:arm64 libstdc++6:arm64 >/dev/null 2>&1
}
install_packages() {
  [[ $(id -u) -eq 0 ]] || return 1
  if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx arm64; then
    dpkg --add-architecture arm64 || return 1
  fi
  apt-get update -qq >/dev/null 2>&1 || return 1
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null 2>&1
}
if ! have_packages && ! install_packages; then
  echo "aarch64 stage skipped: could not install ${packages[*]}"
  exit 0
fi

for needed in run/vurix-tool run/vurix.res res-gen/QWQUU001.lev run/rec/QWQUU001.rec; do
  if [[ ! -e $host/$needed ]]; then
    echo "cross-check: $host/$needed is missing: build the x86-64 tree first"
    exit 1
  fi
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVURIX_HEADLESS=ON -DVURIX_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$cross" -j "$jobs"
if ! aarch64-linux-gnu-readelf -h "$cross/run/vurix-tool" | grep -q "AArch64"; then
  echo "cross-check: $cross/run/vurix-tool is not an aarch64 program"
  exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for suite in test_base test_sim test_console; do
  if ! (cd "$cross/tests" && qemu-aarch64 "./$suite" --gtest_brief=1 >"$cross/$suite.log" 2>&1); then
    tail -30 "$cross/$suite.log"
    fail "$suite on aarch64"
  else
    echo "$suite: $(grep -Eo 'PASSED.*' "$cross/$suite.log" | tail -1)"
  fi
done

levels=0
rm -f "$cross/replays.txt.new"
for lev in "$host"/res-gen/QWQUU*.lev; do
  name=$(basename "$lev" .lev)
  levels=$((levels + 1))
  cmp -s "$lev" "$cross/res-gen/$name.lev" || fail "$name.lev compiled on aarch64 differs"
  cmp -s "$host/run/rec/$name.rec" "$cross/run/rec/$name.rec" || fail "$name.rec recorded on aarch64 differs"
  # Both tools play the x86-64 build's replay with its vurix.res; the output
  # ends with the final state as a dstate record.
  x86=$(cd "$host/run" && ./vurix-tool replay "rec/$name.rec")
  arm=$(cd "$host/run" && qemu-aarch64 "$cross/run/vurix-tool" replay "rec/$name.rec") || arm="(failed)"
  [[ $x86 == "$arm" ]] || fail "$name.rec plays differently on aarch64: ${arm:0:80}"
  echo "$arm" >>"$cross/replays.txt.new"
done
mv "$cross/replays.txt.new" "$cross/replays.txt"
[[ $levels -eq 55 ]] || fail "found $levels internal levels, not 55"

if [[ $failures -gt 0 ]]; then
  echo "aarch64: $failures failure(s)"
  exit 1
fi
echo "aarch64: suites passed; $levels levels, proof replays and final states identical to x86-64" \
  "(states sha256 $(sha256sum <"$cross/replays.txt" | cut -c1-16))"
