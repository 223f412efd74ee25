#!/usr/bin/env bash
# Builds everything with a sanitizer and runs the tests under it.
#   ./scripts/test-sanitized.sh            ThreadSanitizer, every test
#   ./scripts/test-sanitized.sh address    AddressSanitizer
# Extra arguments go to ctest (for example -L audio for the engine tests).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitizer="thread"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  sanitizer="$1"
  shift
fi

"$QO_ROOT/scripts/setup.sh"
qo_build "$QO_ROOT/build/$sanitizer-sanitizer" RelWithDebInfo \
  -DQO_BUILD_TESTS=ON -DQO_BUILD_APP=OFF -DQO_SANITIZE="$sanitizer"

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$QO_ROOT/build/$sanitizer-sanitizer"
qo_xvfb_run ctest --output-on-failure --parallel "${QO_JOBS:-$(nproc)}" "$@"
