#!/usr/bin/env bash
# Installs every build and test dependency of QO Studio from Debian's packages.
# Idempotent: when everything is present it does nothing and needs no network.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git
  # the formatter the tree is kept in (checked by the test command)
  clang-format
  # JUCE 7 (CMake package, juceaide, module sources with the VST3 SDK)
  juce-modules-source
  # system libraries Debian's JUCE links against
  libflac-dev libvorbis-dev libogg-dev libcurl4-openssl-dev libasound2-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
  libgl-dev libglu1-mesa-dev mesa-common-dev libjack-jackd2-dev
  fonts-dejavu-core
  # other libraries
  libsodium-dev libcpp-httplib-dev
  # audio decoding of what JUCE cannot read (m4a/AAC and friends)
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # capture of what the computer plays (the "system:audio" input) through PulseAudio's protocol,
  # which PipeWire serves too
  libpulse-dev
  # FFT for the spectral processor and the time-stretch engine
  libfftw3-dev
  # the reference stretcher the stretch comparison script measures against
  rubberband-cli
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  # tests make compressed fixture files with the ffmpeg command
  ffmpeg
  # the real application's tests read their screenshots straight from the X server
  libxcb1-dev
  # end-to-end sound tests: a private JACK server on its dummy back end, the
  # recorder of what it plays, and synthetic key and mouse input for the
  # application under Xvfb
  jackd2 jack-capture xdotool
  # the moments the X server saw the test's clicks, read as XInput2 raw events (loaded at run time)
  libxi6
  # the system audio capture's tests: a private PulseAudio server with a null sink, and pacat
  # playing into it
  pulseaudio pulseaudio-utils
  # every thread's stack of a real application that a test found stuck, for its failure message
  gdb
  # the MP3 encoder that MP3 renders run as a child process
  lame
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The MCP client check runs the official TypeScript SDK; any node and npm on
# the PATH will do, Debian's are installed only when there are none.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

# Installs the pinned MCP client packages; needs the network only when they
# are not there yet.
install_mcp_client() {
  local client_dir
  client_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/mcp-client"
  if [ ! -d "$client_dir/node_modules" ]; then
    (cd "$client_dir" && npm ci --no-audit --no-fund)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_mcp_client
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_mcp_client
