#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: a normal gcc build and
# a clang debug build with AddressSanitizer + UndefinedBehaviorSanitizer, both
# with warnings as errors; between them it builds the Debian packages and
# checks them with lintian; then it checks the simulation bit for bit on
# aarch64 (scripts/cross-check.sh) and runs each fuzz target briefly.
#
#   test.sh           everything, as CI runs it
#   test.sh --quick   the gcc build and its suite only: a developer's loop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: test.sh [--quick]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

in_xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

# Prints the failed tests of the last ctest run in $1 when every one of them
# failed only because LeakSanitizer's thread tracer crashed at exit ("Tracer
# caught signal"): a fault of the sanitizer's runtime that comes after the
# test's own checks. Returns 1 when there is any other failure.
tracer_only_failures() {
  local tmp="$1/Testing/Temporary"
  [[ -s "$tmp/LastTestsFailed.log" ]] || return 1
  awk -F: 'FNR == NR {
             if (match($0, /^[0-9]+\/[0-9]+ Testing: /)) name = substr($0, RLENGTH + 1)
             if (index($0, "Tracer caught signal")) tracer[name] = 1
             next
           }
           { sub(/^[0-9]+:/, ""); if (!($0 in tracer)) bad = 1; print }
           END { exit bad }' "$tmp/LastTest.log" "$tmp/LastTestsFailed.log"
}

run_suite() {  # name, then cmake arguments
  local name=$1; shift
  local dir="$root/build/$name"
  echo "== $name =="
  cmake -S "$root" -B "$dir" -G Ninja -DVURIX_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && in_xvfb ctest --output-on-failure -j "$jobs") && return 0
  [[ "$name" == test-asan ]] || return 1
  local crashed
  crashed=$(tracer_only_failures "$dir") || return 1
  echo "== $name: the leak checker's tracer crashed at exit in: $(echo $crashed); running them once more =="
  (cd "$dir" && in_xvfb ctest --output-on-failure --rerun-failed)
}

run_suite test-gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
if ((quick)); then
  echo "quick run passed (the packages, the sanitizer build, aarch64 and the fuzz runs were skipped)"
  exit 0
fi
# The two Debian packages, built and checked by lintian (errors and warnings fail).
echo "== packages =="
bash "$root/scripts/package.sh" --lint
# llvmpipe draws on the calling thread (LP_NUM_THREADS=0) here: its pool of
# drawing threads, still there when a GL test exits, now and then crashed the
# leak checker's thread tracer at exit ("Tracer caught signal 11") after a
# test had passed.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LP_NUM_THREADS=0 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
  run_suite test-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVURIX_SANITIZE=ON -DVURIX_BENCH=OFF
# The same simulation on an aarch64 build under qemu, compared with test-gcc.
bash "$root/scripts/cross-check.sh" "$root/build/test-gcc"

# Fuzz smoke runs: each target for a short while on its seed corpus.
fuzz_dir="$root/build/fuzz"
cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVURIX_FUZZ=ON -DVURIX_TESTS=OFF -DVURIX_BENCH=OFF >/dev/null
cmake --build "$fuzz_dir" -j "$jobs"
seconds=${VURIX_FUZZ_SECONDS:-20}
shopt -s nullglob
for fuzzer in "$fuzz_dir"/fuzz/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus="$fuzz_dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/${name#fuzz_}"
  echo "== $name (${seconds}s) =="
  dirs=("$corpus")
  [[ -d $seeds ]] && dirs+=("$seeds")
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}" >"$fuzz_dir/$name.log" 2>&1; then
    tail -40 "$fuzz_dir/$name.log"; echo "$name failed"; exit 1
  fi
  grep -E "stat::number_of_executed_units|Done" "$fuzz_dir/$name.log" | tail -2
done
echo "all tests passed"
