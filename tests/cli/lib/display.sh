# Sourced by the command tests that run the game, most in a window. Not a test of
# its own: ctest runs only the scripts directly in tests/cli.
#
# The sourcing script sets $work (its scratch directory) first. $pid is the
# running game, $xvfb the private X server; the exit trap ends both and
# removes $work, whichever way the test leaves.
pid=
xvfb=
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# own_display SCREEN: a display of the test's own where Xvfb is installed
# (SCREEN as Xvfb takes it, 640x480x24). On a shared display other tests
# move the pointer and press keys over whichever window is on top. Without
# Xvfb, DISPLAY stays as it was.
own_display() {
  command -v Xvfb >/dev/null || return 0
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
  done
  [[ -s $work/display ]] && export DISPLAY=":$(head -n 1 "$work/display")"
  return 0
}

# need_display NAME: ends the test as passed, saying why, without a display.
need_display() {
  if [[ -z ${DISPLAY:-} ]]; then
    echo "$1: no display, skipped (run under xvfb-run)"
    exit 0
  fi
}

# copy_game RUN_DIR: the game and its resources into $work, where it keeps
# its logs and settings.
copy_game() {
  cp "$1/vurix" "$work/"
  [[ -f $1/vurix.res ]] && cp "$1/vurix.res" "$work/"
  return 0
}

# The limits below only say when a game counts as hung: a start under the
# sanitizers on a machine running the whole suite at once takes many times
# what it takes alone, so they are generous (the waits end as soon as the
# game is ready or done).
#
# wait_window_up: waits up to 60 s until the log of the game $pid shows its
# loop running (the window exists); 1 if it never does or the game ended.
wait_window_up() {
  for _ in $(seq 600); do
    grep -q "window up" "$work/log.txt" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_exit SECONDS WHAT: waits for the game $pid to end, three times SECONDS
# at most; its exit code goes to $code (124 and a failure named WHAT when it
# is still running).
wait_exit() {
  code=124
  for _ in $(seq $(($1 * 30))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      code=$?
      pid=
      return
    fi
    sleep 0.1
  done
  fail "$2: still running after $(($1 * 3)) s"
}
