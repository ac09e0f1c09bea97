#!/usr/bin/env bash
# Sets up, builds and starts the game; extra arguments go to vurix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
# Configure once; later runs only build, and Ninja re-runs CMake itself when
# a CMakeLists.txt or a globbed folder changed.
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVURIX_TESTS=OFF -DVURIX_BENCH=OFF >/dev/null
fi
cmake --build "$build"
# The game works in its own directory, so a level or replay named relative to
# where this script was started is handed over as an absolute path.
args=("$@")
if ((${#args[@]})); then
  last=${args[-1]}
  if [[ $last != /* && $last != -* && -f $last ]]; then
    args[-1]="$(cd "$(dirname "$last")" && pwd)/$(basename "$last")"
  fi
fi
exec "$build/run/vurix" "${args[@]}"
