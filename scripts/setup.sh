#!/usr/bin/env bash
# Prepares a fresh Debian machine for building and testing Orvell, then configures and builds
# one preset. Safe to run again: packages already present are left alone.
#   scripts/setup.sh [PRESET]      (default: debug)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}

packages=(
  build-essential cmake ninja-build pkg-config git curl python3
  libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-pyftpdlib libsamplerate0-dev libgumbo-dev libpng-dev
  libzstd-dev libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev xvfb ffmpeg
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libpulse-dev libsoxr-dev pulseaudio pulseaudio-utils espeak-ng sox
  socat  # the transfer benchmark's loopback yardstick
  qt6-base-dev qt6-webengine-dev libxcb1-dev
  xvfb x11-utils openbox imagemagick xdotool
  chromium xdg-utils  # the real main job: the run's default browser
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

cmake --preset "$preset" >&2
cmake --build --preset "$preset" >&2
