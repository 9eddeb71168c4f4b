#!/usr/bin/env bash
# Installs everything KT-650 needs to build, test and benchmark on Debian 12.
# Idempotent: packages already present are not touched, so a second run costs
# a second.  Must run as root (or through sudo) when something is missing.
set -euo pipefail

APT_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries the plug-in builds against
  juce-modules-source libeigen3-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  zlib1g-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # real hosts and a display for the editor tests
  lilv-utils liblilv-dev lv2-dev jalv jackd2 ardour xvfb xdotool x11-apps x11-utils imagemagick
  # a desktop's scale for the editor tests: XSETTINGS and X resources
  xsettingsd x11-xserver-utils
  # typefaces embedded in the editor (Source Sans Pro comes from npm, below)
  fonts-liberation2 fonts-open-sans
)
if ! command -v npm >/dev/null 2>&1; then
  APT_PACKAGES+=(npm)
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source Sans Pro, pinned by tools/fonts/package-lock.json.
FONTS_DIR="$(cd "$(dirname "$0")" && pwd)/fonts"
if [ ! -f "$FONTS_DIR/node_modules/source-sans-pro/OTF/SourceSansPro-Regular.otf" ]; then
  echo "install-deps: installing typefaces from npm"
  (cd "$FONTS_DIR" && npm ci --no-audit --no-fund --loglevel=error)
fi
