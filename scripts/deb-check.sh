#!/usr/bin/env bash
# Installs the Debian packages the way an operator and a player would, on a
# minimal, freshly made Debian 12 root (nothing but the base system, git and
# ca-certificates), and checks them there. First the server's package alone:
# it pulls in no SDL or GL library, its scripts make the system user and the
# data folder its unit names, and the server starts as that user through the
# unit's own ExecStart line (a chroot has no running systemd) and stops on
# SIGTERM. Then the game's package, for an ordinary user: the menu entry and
# metadata validate, the data folder is made, settings are saved at exit, a
# shipped replay plays to its end, vurix-tool finds the internal levels.
# Last, purging the server's package removes its user and data folder.
# Catches what a well-stocked build machine hides: a library a package does
# not depend on, a file it does not ship.
#
#   deb-check.sh [GAME.deb SERVER.deb]
#
# The packages default to build/package/vurix_*.deb and vurix-server_*.deb
# (scripts/package.sh makes them).
# The pristine root is made once (about a minute) in $FRESH_ROOT (default
# /var/tmp/fresh-debian) and shared with the other fresh-machine checks; every
# run starts from a new copy of it. Needs root, debootstrap (installed if
# missing) and the machine's Debian mirror. Prints PASS or FAIL lines and
# exits non-zero on a fail.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$repo"/build/package/vurix_*.deb 2>/dev/null | head -n 1)}
server_deb=${2:-$(ls "$repo"/build/package/vurix-server_*.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] && [ -f "$server_deb" ] || { echo "deb-check: no packages (run scripts/package.sh, or name both)"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "deb-check: run as root"; exit 2; }
pristine=${FRESH_ROOT:-/var/tmp/fresh-debian}
work=$(mktemp -d /var/tmp/deb-check.XXXXXX)
root=$work/root

cleanup() {
  for m in "$root/tmp/.X11-unix" "$root/tmp" "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

if [ ! -x "$pristine/bin/bash" ]; then
  echo "deb-check: making a minimal Debian 12 root in $pristine (once)"
  command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap >/dev/null; }
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  debootstrap --variant=minbase --include=ca-certificates,git bookworm "$pristine.tmp" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; echo "FAIL: could not make the Debian root"; exit 2; }
  cp /etc/apt/sources.list.d/debian.sources "$pristine.tmp/etc/apt/sources.list.d/" 2>/dev/null || true
  mv "$pristine.tmp" "$pristine"
fi

cp -a "$pristine" "$root"
mount -t proc proc "$root/proc"; mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/" 2>/dev/null || true
cp "$deb" "$server_deb" "$root/tmp/"
name=$(basename "$deb")
server_name=$(basename "$server_deb")
echo "deb-check: $name ($(du -k "$deb" | cut -f1) KiB), $server_name ($(du -k "$server_deb" | cut -f1) KiB)"
fail=0
in_root() { chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"; }

# The server's package alone, as on a machine that only serves.
if in_root apt-get update -qq >"$work/apt.log" 2>&1 &&
  in_root apt-get install -y -qq "/tmp/$server_name" >>"$work/apt.log" 2>&1; then
  echo "PASS: apt-get install ./$server_name, installed size $(in_root dpkg-query -W -f='${Installed-Size}' vurix-server) KiB"
else
  tail -15 "$work/apt.log"; echo "FAIL: apt-get install ./$server_name"; exit 1
fi
if in_root dpkg-query -W -f='${binary:Package}\n' | grep -Eq '^(libsdl2|libgl1|libepoxy|libglu1|libasound|libpulse)'; then
  echo "FAIL: the server's package brought in a window, GL or sound library:"
  in_root dpkg-query -W -f='${binary:Package}\n' | grep -E '^(libsdl2|libgl1|libepoxy|libglu1|libasound|libpulse)'; fail=1
else
  echo "PASS: the server's package needs no SDL, GL or sound library"
fi
unit=$root/usr/lib/systemd/system/vurix-server.service
[ -f "$unit" ] || unit=$root/lib/systemd/system/vurix-server.service
if [ ! -f "$unit" ]; then
  echo "FAIL: the server's unit is not installed"; fail=1
elif ls "$root"/etc/systemd/system/*/vurix-server.service >/dev/null 2>&1; then
  echo "FAIL: the server's unit is enabled"; fail=1
else
  echo "PASS: the server's unit is installed and not enabled"
fi
owner=$(in_root stat -c %U /var/lib/vurix-server 2>/dev/null)
if in_root getent passwd vurix-server >/dev/null && [ "$owner" = vurix-server ]; then
  echo "PASS: the package made the system user vurix-server and its data folder /var/lib/vurix-server"
else
  echo "FAIL: system user or data folder missing (folder owned by '${owner:-nobody}')"; fail=1
fi
# signal_root_server SIGNAL: the vurix-server running inside the root (not
# runuser or chroot around it, and never one of the host's own).
signal_root_server() {
  local pid
  for pid in $(pgrep -x vurix-server); do
    [ "$(readlink "/proc/$pid/root")" = "$root" ] && kill "-$1" "$pid"
  done
}
# The unit's own command line, as the unit's user, on a free port.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit" 2>/dev/null)
port=$((20000 + RANDOM % 10000))  # below the ephemeral range, where clients of the host take ports
exec_start=$(sed -E "s/--listen [^ ]+/--listen 127.0.0.1:$port/" <<<"$exec_start")
if [ -n "$exec_start" ]; then
  in_root runuser -u vurix-server -- $exec_start >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 50); do grep -q "listening" "$work/server.log" && break; sleep 0.1; done
  if grep -q "listening" "$work/server.log" && [ -f "$root/var/lib/vurix-server/vurix.db" ]; then
    signal_root_server TERM; wait $server
    code=$?
    if [ $code -eq 0 ]; then
      echo "PASS: the unit's ExecStart ($exec_start) serves as vurix-server and ends cleanly on SIGTERM"
    else
      echo "FAIL: the server's exit code on SIGTERM: $code: $(tail -3 "$work/server.log")"; fail=1
    fi
  else
    signal_root_server KILL
    echo "FAIL: the unit's ExecStart did not serve: $(tail -3 "$work/server.log")"; fail=1
  fi
else
  echo "FAIL: the unit has no ExecStart line"; fail=1
fi

# The game's package on top.
if in_root apt-get install -y -qq "/tmp/$name" >>"$work/apt.log" 2>&1; then
  echo "PASS: apt-get install ./$name, installed size $(in_root dpkg-query -W -f='${Installed-Size}' vurix) KiB"
else
  tail -15 "$work/apt.log"; echo "FAIL: apt-get install ./$name"; exit 1
fi

# The entry and the metadata with Debian's own validators.
if in_root apt-get install -y -qq --no-install-recommends desktop-file-utils appstream >>"$work/apt.log" 2>&1; then
  if in_root desktop-file-validate /usr/share/applications/org.vurix.vurix.desktop &&
    in_root appstreamcli validate --no-net /usr/share/metainfo/org.vurix.vurix.metainfo.xml >/dev/null; then
    echo "PASS: the desktop entry and the metainfo validate"
  else
    echo "FAIL: the desktop entry or the metainfo does not validate"; fail=1
  fi
else
  echo "FAIL: could not install the validators"; fail=1
fi

# The game for an ordinary player, on a private X display of the host.
command -v Xvfb >/dev/null || apt-get install -y -qq xvfb >/dev/null
# -displayfd: Xvfb picks a free display and names it once it accepts clients.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
disp=:$(head -n 1 "$work/display")
mkdir -p "$root/tmp/.X11-unix"; mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root useradd -m player
cat >"$root/tmp/play.sh" <<'EOF'
# Runs as the player, in its home folder.
cd
data=$HOME/.local/share/vurix
replay=/usr/share/vurix/rec/QWQUU001.rec
status=0
tool=$(vurix-tool replay "$replay" 2>&1)
if echo "$tool" | grep -q '"end_state":2'; then
  echo "PASS: vurix-tool replay finds the internal level and plays it to the end"
else
  echo "FAIL: vurix-tool replay: $tool"; status=1
fi
steps=$(echo "$tool" | sed -n 's/.*"frames":\([0-9]*\).*/\1/p')
vurix -w -r 200x150 >/tmp/out 2>/tmp/err &
pid=$!
for _ in $(seq 150); do grep -q "window up" "$data/log.txt" 2>/dev/null && break; sleep 0.1; done
if grep -q "window up" "$data/log.txt" 2>/dev/null; then
  kill -TERM $pid; wait $pid; code=$?
  if [ $code -eq 0 ] && grep -Eqx "width_win +200" "$data/cfg/autosave.cfg"; then
    echo "PASS: an ordinary start made $data and saved its settings there at exit"
  else
    echo "FAIL: ordinary start: exit code $code, autosave.cfg: $(grep width_win "$data/cfg/autosave.cfg" 2>&1)"; status=1
  fi
  grep -m1 "mode: working in" "$data/log.txt" | sed 's/^\[[^]]*\] /  log: /'
else
  kill -KILL $pid 2>/dev/null
  echo "FAIL: the window did not come up: $(tail -5 /tmp/err)"; status=1
fi
bytes=$(vurix -w -r 160x120 -d -c 30 -o "$replay" 2>/tmp/err | wc -c)
frames=$((bytes / (160 * 120 * 3)))
expected=$(( (${steps:-0} * 30 + 499) / 500 ))
if [ "$frames" -ge "$expected" ] && [ "$frames" -le $((expected + 2)) ] && [ "$expected" -gt 0 ]; then
  echo "PASS: the shipped replay played to its end with -c 30 -o ($frames frames)"
else
  echo "FAIL: the shipped replay: $frames frames, expected $expected: $(tail -5 /tmp/err)"; status=1
fi
port=$((20000 + RANDOM % 10000))  # below the ephemeral range, where clients of the host take ports
vurix-server --data "$HOME/server" --listen 127.0.0.1:$port >/tmp/server.log 2>&1 &
server=$!
for _ in $(seq 50); do grep -q "listening" /tmp/server.log && break; sleep 0.1; done
if grep -q "listening" /tmp/server.log && kill -TERM $server && wait $server; then
  echo "PASS: vurix-server starts, listens and ends cleanly on SIGTERM"
else
  kill -KILL $server 2>/dev/null
  echo "FAIL: vurix-server: $(tail -3 /tmp/server.log)"; status=1
fi
exit $status
EOF
chmod 755 "$root/tmp/play.sh"
in_root runuser -u player -- env DISPLAY="$disp" HOME=/home/player PATH=/usr/bin:/bin:/usr/games bash /tmp/play.sh || fail=1

# Purging the server's package takes its account and its data with it.
if in_root apt-get purge -y -qq vurix-server >>"$work/apt.log" 2>&1 &&
  ! in_root getent passwd vurix-server >/dev/null && [ ! -e "$root/var/lib/vurix-server" ]; then
  echo "PASS: purging vurix-server removed its system user and its data folder"
else
  echo "FAIL: after the purge: $(in_root getent passwd vurix-server) $(ls -d "$root/var/lib/vurix-server" 2>&1)"; fail=1
fi
exit $fail
