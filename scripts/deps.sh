#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libx11-dev
  libepoxy-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri libgles-dev
  libcairo2-dev libfreetype-dev libpng-dev libjpeg-dev fonts-dejavu-core fonts-dejavu-extra
  libchipmunk-dev
  libcurl4-openssl-dev
  libpugixml-dev
  libpcre2-dev
  zlib1g-dev
  xvfb xauth x11-utils x11-apps xdotool
)
# scripts/fuzz (`deps.sh fuzz`, also run by CI) needs clang and libFuzzer. The benchmarks' comparisons
# (`deps.sh bench`) need LÖVE (scripts/startup-bench), Lua 5.4 (bench/zscript-vs-lua.sh) and msgpack-c
# (bench/ZbitsBench.cpp); the normal build needs none of them.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libfuzzer-14-dev)
elif [ "${1:-}" = "bench" ]; then
  packages+=(love lua5.4 libmsgpack-cxx-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
