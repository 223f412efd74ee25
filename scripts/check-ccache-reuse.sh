#!/usr/bin/env bash
# Checks that a clone of this checkout in another folder reuses what a first clone compiled:
# two fresh clones of HEAD in two temporary folders build the same targets with one private,
# empty ccache; the second build must get at least 95 % cache hits.
# Usage: scripts/check-ccache-reuse.sh [targets...]   (default: qo_domain qo_sequencer)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(qo_domain qo_sequencer); fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"

build_clone() {
  local clone="$1"
  git clone --quiet --no-local "$QO_ROOT" "$clone"
  git -C "$clone" checkout --quiet "$(git -C "$QO_ROOT" rev-parse HEAD)"
  cmake -S "$clone" -B "$clone/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQO_BUILD_TESTS=OFF -DQO_BUILD_APP=OFF >/dev/null
  cmake --build "$clone/build" --parallel "${QO_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
}

build_clone "$work/first"
ccache --zero-stats >/dev/null
build_clone "$work/second"

stats="$(ccache --print-stats)"
hits=$(( $(echo "$stats" | awk -F'\t' '$1=="direct_cache_hit"{print $2}') + \
         $(echo "$stats" | awk -F'\t' '$1=="preprocessed_cache_hit"{print $2}') ))
misses=$(echo "$stats" | awk -F'\t' '$1=="cache_miss"{print $2}')
total=$(( hits + misses ))

echo "ccache reuse: $hits of $total compiles of the second clone were cache hits"
if [ "$total" -eq 0 ] || [ $(( hits * 100 )) -lt $(( total * 95 )) ]; then
  echo "ccache reuse: under 95 %" >&2
  exit 1
fi
