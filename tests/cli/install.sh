#!/usr/bin/env bash
# The game installed the way a distribution installs it: `cmake --install`
# into a scratch prefix that its player cannot write to. The menu entry and
# the software-centre metadata validate; the installed game, started with a
# fresh home folder, makes the player's data folder, keeps its logs and
# settings there (autosave.cfg written at exit) and plays a shipped proof
# replay to its end; the installed vurix-tool finds the internal levels in the
# installed archive, and the installed server keeps its database in the
# player's data folder; a copy in a writable folder with its archive stays
# portable. Run as root, the game runs as a throwaway user (root could write
# into a read-only prefix anyway).
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
build_dir=$(dirname "$run_dir")
work=$(mktemp -d)
chmod 755 "$work"  # the throwaway user has to reach its home folder in here
source "$(dirname "$0")/lib/display.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
app=org.vurix.vurix
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  fail "cmake --install: $(tail -5 "$work/install.log")"
  exit 1
fi

for file in bin/vurix bin/vurix-tool bin/vurix-levelc bin/vurix-lgr \
  share/vurix/vurix.res share/vurix/rec/QWQUU001.rec share/vurix/rec/QWQUU055.rec \
  share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
  share/icons/hicolor/256x256/apps/$app.png \
  share/man/man6/vurix.6.gz share/man/man6/vurix-tool.6.gz share/man/man6/vurix-levelc.6.gz \
  share/man/man6/vurix-lgr.6.gz share/doc/vurix/copyright share/doc/vurix/changelog.gz; do
  [[ -f $prefix/$file ]] || fail "not installed: $file"
done
if [[ -x $build_dir/run/vurix-server ]]; then
  [[ -x $prefix/bin/vurix-server ]] || fail "not installed: bin/vurix-server"
  for file in share/man/man8/vurix-server.8.gz share/vurix-server/vurix.res share/doc/vurix-server/copyright; do
    [[ -f $prefix/$file ]] || fail "not installed: $file"
  done
  if [[ -f $2/dist/vurix-server.service ]]; then
    unit="$prefix/lib/systemd/system/vurix-server.service"
    [[ -f $unit ]] || fail "not installed: lib/systemd/system/vurix-server.service"
    grep -qF "ExecStart=$prefix/bin/vurix-server " "$unit" || fail "the unit does not start $prefix/bin/vurix-server"
  fi
fi
replays=$(find "$prefix/share/vurix/rec" -name '*.rec' | wc -l)
proofs=$(find "$2/tests/levels" -name '*.inputs' | wc -l)
[[ $replays -eq $proofs ]] || fail "$replays proof replays installed, $proofs proofs"

# The entry and the metadata as installed.
if command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$app.desktop" >"$work/validate" 2>&1 ||
    fail "desktop entry: $(cat "$work/validate")"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/validate" 2>&1 ||
    fail "metainfo: $(cat "$work/validate")"
  grep -qx "Icon=$app" "$prefix/share/applications/$app.desktop" || fail "desktop entry: not the installed icon"
else
  fail "desktop-file-validate or appstreamcli missing (bash scripts/setup.sh installs them)"
fi
# A PNG's size stands in its header: width and height, 4 bytes each, at 16.
size=$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/48x48/apps/$app.png" | tr -d ' \n')
[[ $size == 0000003000000030 ]] || fail "48 pixel icon: header says $size"
zcat "$prefix/share/man/man6/vurix.6.gz" | grep -q '^\.TH VURIX 6' || fail "manual page vurix(6) unreadable"

# The player: an ordinary user with a home folder of its own and no write
# access to the prefix.
home=$work/home
mkdir -p "$home"
as_player=()
if [[ $(id -u) -eq 0 ]]; then
  chown 65534:65534 "$home"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod -R a-w "$prefix"
trap 'chmod -R u+w "$prefix" 2>/dev/null; [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
touch "$work/before"

# play [ENV=VALUE...] -- ARGS...: the installed game as the player, from its
# home folder, in the background ($pid), output in $work/out and $work/err.
play() {
  local vars=()
  while [[ $1 != -- ]]; do vars+=("$1"); shift; done
  shift
  (cd "$home" && exec env -u XDG_DATA_HOME HOME="$home" "${vars[@]}" "${as_player[@]}" \
    "$prefix/bin/vurix" "$@") >"$work/out" 2>"$work/err" &
  pid=$!
}

own_display 640x480x24
need_display install
data=$home/.local/share/vurix

# An ordinary start makes the data folder; the window system's quit ends it,
# and the settings are saved there.
play -- -w -r 200x150
up=0
for _ in $(seq 150); do
  grep -q "window up" "$data/log.txt" 2>/dev/null && { up=1; break; }
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ((up)); then
  kill -TERM "$pid"
  wait_exit 10 "ordinary start"
  [[ $code -eq 0 ]] || fail "ordinary start: exit code $code ($(cat "$work/err"))"
else
  fail "ordinary start: the window did not come up: $(cat "$work/err")"
fi
for dir in cfg lev rec lgr cache; do
  [[ -d $data/$dir ]] || fail "data folder: no $dir/"
done
[[ -f $data/cfg/autoexec.cfg ]] || fail "data folder: no default cfg/autoexec.cfg"
grep -Eq "^width_win +[0-9]+$" "$data/cfg/autosave.cfg" 2>/dev/null ||
  fail "autosave.cfg not written at exit in the data folder"
grep -qF "installed mode: working in \"$data\", resources from \"$prefix/share/vurix/vurix.res\"" "$data/log.txt" ||
  fail "the log does not say where the game works: $(head -5 "$data/log.txt" 2>/dev/null)"
grep -q "Failed" "$work/err" && fail "ordinary start reported: $(grep Failed "$work/err")"
written=$(find "$prefix" -newer "$work/before" | head -3)
[[ -z $written ]] || fail "written into the prefix: $written"
# The system's sound client (PulseAudio's library, which SDL tries first)
# keeps its own folder under .config; anything else there is the game's.
[[ -z $(find "$home" -maxdepth 1 -newer "$work/before" ! -name .local ! -name .config ! -path "$home") ]] ||
  fail "files beside the data folder: $(ls -A "$home")"
[[ ! -d $home/.config ]] || [[ -z $(find "$home/.config" -mindepth 1 -maxdepth 1 ! -name pulse) ]] ||
  fail "files in .config beside the sound client's: $(ls -A "$home/.config")"

# A shipped proof replay plays to its end with -c 30 -o: as many frames as
# its steps last at 30 per second. Named relative to the folder the game is
# started in, it is found there, although the game works in its data folder,
# here another one named by XDG_DATA_HOME.
replay=$prefix/share/vurix/rec/QWQUU001.rec
(cd "$home" && "${as_player[@]}" "$prefix/bin/vurix-tool" replay "$replay") >"$work/tool" 2>"$work/tool.err" ||
  fail "installed vurix-tool replay: $(cat "$work/tool.err")"
steps=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' "$work/tool")
grep -q '"end_state":2' "$work/tool" || fail "vurix-tool replay did not play the internal level to the end: $(cat "$work/tool")"
mkdir -p "$home/mine"
cp "$replay" "$home/mine/ride.rec"
[[ ${#as_player[@]} -gt 0 ]] && chown -R 65534:65534 "$home/mine"
# The installed server keeps its database in the player's data folder too.
if [[ -x $prefix/bin/vurix-server ]]; then
  (cd "$home" && exec env -u XDG_DATA_HOME HOME="$home" "${as_player[@]}" "$prefix/bin/vurix-server" user list) \
    >"$work/server" 2>&1 || fail "installed vurix-server user list: $(cat "$work/server")"
  [[ -f $home/.local/share/vurix-server/vurix.db ]] ||
    fail "installed vurix-server: no database in its data folder: $(cat "$work/server")"
fi
play XDG_DATA_HOME="$home/xdg" -- -w -r 160x120 -d -c 30 -o mine/ride.rec
wait_exit 60 "replay"
[[ $code -eq 0 ]] || fail "replay: exit code $code ($(cat "$work/err"))"
if [[ -n $steps ]]; then
  frames=$(($(stat -c %s "$work/out") / (160 * 120 * 3)))
  expected=$(((steps * 30 + 499) / 500))
  ((frames >= expected && frames <= expected + 2)) ||
    fail "replay: $frames frames dumped, its $steps steps last $expected at 30 per second"
fi
grep -qF "working in \"$home/xdg/vurix\"" "$home/xdg/vurix/log.txt" 2>/dev/null ||
  fail "XDG_DATA_HOME not used for the data folder"
grep -qF "rec mode enabled ($home/mine/ride.rec)" "$work/err" ||
  fail "the relative replay path was not taken from the launch folder: $(grep 'rec mode' "$work/err")"

# A copy in a writable folder that holds its archive stays portable.
portable=$work/portable
mkdir -p "$portable" && cp "$prefix/bin/vurix" "$prefix/share/vurix/vurix.res" "$portable/"
[[ ${#as_player[@]} -gt 0 ]] && chown -R 65534:65534 "$portable"
(cd "$home" && exec env HOME="$home" "${as_player[@]}" "$portable/vurix" -w -r 160x120 -c 30 -o "$replay") \
  >"$work/out" 2>"$work/err"
code=$?
[[ $code -eq 0 ]] || fail "portable copy: exit code $code ($(cat "$work/err"))"
grep -qF "portable mode: working in \"$portable/\"" "$portable/log.txt" 2>/dev/null ||
  fail "portable copy: not working beside itself: $(cat "$work/err")"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "install: all passed"
