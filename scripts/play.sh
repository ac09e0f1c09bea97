#!/usr/bin/env bash
# Sets up, builds and starts the game; extra arguments go to vurix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVURIX_TESTS=OFF -DVURIX_BENCH=OFF >/dev/null
cmake --build "$root/build/release"
exec "$root/build/release/run/vurix" "$@"
