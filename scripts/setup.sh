#!/usr/bin/env bash
# Installs the Debian packages vurix needs to build, run and test. Quick when
# everything is already there: apt-get runs only for missing packages.
set -euo pipefail
packages=(
  # llvm brings llvm-symbolizer: the sanitizer build needs it to match the
  # leaks that tests/lsan.supp lets pass (D-Bus, which chromium brings in,
  # leaks once per process).
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev llvm
  libsdl2-dev liblz4-dev zlib1g-dev libepoxy-dev libglu1-mesa-dev libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libpq-dev libsodium-dev libargon2-dev libmicrohttpd-dev postgresql
  chromium chromium-driver python3-selenium
  librsvg2-dev librsvg2-bin libpng-dev
  desktop-file-utils appstream lintian
  xvfb xauth libgl1-mesa-dri mesa-utils libxtst6
  fonts-dejavu-core fonts-dejavu-extra fonts-terminus-otb
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: missing packages (${missing[*]}); run this script as root or install sudo" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
