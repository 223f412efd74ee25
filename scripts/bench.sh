#!/usr/bin/env bash
# Sets up, builds the benchmarks in Release and runs each of them.
# Extra arguments go to every benchmark (for example --benchmark_filter=Grid).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$QO_ROOT/scripts/setup.sh"
qo_build "$QO_ROOT/build/bench" Release -DQO_BUILD_TESTS=OFF -DQO_BUILD_APP=OFF -DQO_BUILD_BENCHMARKS=ON

for bench in "$QO_ROOT"/build/bench/bench/qo_*_bench; do
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
