#!/usr/bin/env bash
# Sets up, builds the benchmarks in Release and runs each of them.
# Extra arguments go to every benchmark (for example --benchmark_filter=Grid).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$QO_ROOT/scripts/setup.sh"

# The extraction quality program renders with fluidsynth and the FluidR3 sound
# font and mixes Hydrogen kit samples; only benchmarks need them, so the test
# command stays light.
bench_packages=(fluidsynth fluid-soundfont-gm hydrogen-drumkits)
missing=()
for p in "${bench_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

qo_build "$QO_ROOT/build/bench" Release -DQO_BUILD_TESTS=OFF -DQO_BUILD_APP=OFF -DQO_BUILD_BENCHMARKS=ON

for bench in "$QO_ROOT"/build/bench/bench/qo_*_bench; do
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
