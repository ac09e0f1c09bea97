# Sourced by the scripts that run the game under a private X server: the
# walks that drive its window with real pointer and key events (editor.sh,
# mouse.sh, menus.sh, after display.sh) and the frame benchmarks in bench/.
# Defines functions only; not a test of its own.

# ---- the walks (display.sh first: $work, $pid, own_display, copy_game)

# xtest_prologue NAME RUN_DIR SOURCE_DIR (the test's own arguments, as
# $run_dir and $source_dir): a scratch $work, a display of the test's own
# and the game copied into $work; the test ends as passed, saying why,
# without a display or without python3 to send the events.
xtest_prologue() {
  run_dir=$2
  source_dir=$3
  work=$(mktemp -d)
  own_display 800x600x24
  need_display "$1"
  command -v python3 >/dev/null || { echo "$1: no python3 to send events, skipped"; exit 0; }
  copy_game "$run_dir"
  failures=0
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# events EVENT...: real events through XTest (tests/cli/lib/xkeys.py says
# which: key names, type:TEXT, move:X:Y, click:N, hold:KEY:S, sleep:S, ...).
events() { python3 "$source_dir/tests/cli/lib/xkeys.py" "$@" || fail "could not send events: $*"; }

# The game handles queued events at its own pace (slower under sanitizers):
# the checks of what they do wait up to 15 s for it, ending as soon as it
# is there. wait_log PATTERN [SECONDS]: the game's log shows it; wait_file
# PATH: the file exists and is not empty; wait_gone PATH: it does not exist.
wait_log() {
  for _ in $(seq $((${2:-15} * 10))); do grep -q "$1" "$work/log.txt" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
wait_file() { for _ in $(seq 150); do [[ -s $1 ]] && return 0; sleep 0.1; done; return 1; }
wait_gone() { for _ in $(seq 150); do [[ -e $1 ]] || return 0; sleep 0.1; done; return 1; }

# xtest_start [NAME=VALUE...]: starts the game in $work in an 800x600
# window (with those variables in its environment), its output in
# $work/out and $work/err; waits for the window (the test fails and ends
# without it), puts the pointer over it, which gives it the keyboard, and
# waits up to 20 s for the main menu the first frame draws.
xtest_start() {
  (cd "$work" && exec env "$@" ./vurix -w -r 800x600 >"$work/out" 2>"$work/err") &
  pid=$!
  if ! wait_window_up; then
    fail "the window did not come up: $(cat "$work/err")"
    exit 1
  fi
  events sleep:0.2
  wait_log "Main menu on screen" 20 || fail "the main menu was never drawn"
}

# xtest_finish MESSAGE: ends the test, failed (with the count and the end
# of the game's log) when a check failed, else passed with MESSAGE.
xtest_finish() {
  if ((failures)); then
    echo "$failures failure(s)"
    echo "--- log"; tail -n 30 "$work/log.txt"
    exit 1
  fi
  echo "$1"
}

# ---- the frame benchmarks (bench/level_frames.sh, bench/startup.sh)

# bench_options NAME ROUNDS ARG...: the benchmark's arguments, [build
# directory] [--rounds N] [--instructions] [--game PATH], into $build
# (default $here/build/release, made absolute), $rounds (default ROUNDS),
# $instructions (0 or 1) and $game (empty: the build's own vurix).
bench_options() {
  local name=$1
  rounds=$2
  shift 2
  build=$here/build/release
  instructions=0
  game=
  while (($#)); do
    case $1 in
      --rounds) rounds=$2; shift 2 ;;
      --game) game=$2; shift 2 ;;
      --instructions) instructions=1; shift ;;
      -*) echo "usage: $name [build directory] [--rounds N] [--instructions] [--game PATH]" >&2; exit 2 ;;
      *) build=$1; shift ;;
    esac
  done
  build=$(cd "$build" && pwd)
}

# bench_copy_game: a portable copy of the game in $work/run (the --game one,
# else the build's) with the build's archive, so nothing the benchmark does
# touches the build's settings.
bench_copy_game() {
  mkdir -p "$work/run"
  cp "${game:-$build/run/vurix}" "$work/run/vurix"
  cp "$build/run/vurix.res" "$work/run/"
}

# bench_on_xvfb COMMAND...: runs the command on a private 1920x1080 Xvfb
# display (the first free one from XVFB_BASE, default 99), where llvmpipe
# draws.
bench_on_xvfb() { xvfb-run -a -n "${XVFB_BASE:-99}" -s "-screen 0 1920x1080x24" "$@"; }
