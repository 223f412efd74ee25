#!/usr/bin/env bash
# Builds everything with a sanitizer and runs the tests under it.
#   ./scripts/test-sanitized.sh                    ThreadSanitizer, every test but the real application's
#   ./scripts/test-sanitized.sh address            AddressSanitizer
#   ./scripts/test-sanitized.sh --with-app -L desktop
#                                                  also builds the QO Studio executable with the
#                                                  sanitizer, so the desktop tests that start the
#                                                  real application run too (QO_SANITIZE_APP=1 does
#                                                  the same); its own build folder
#                                                  (build/<sanitizer>-sanitizer-app)
# Extra arguments go to ctest (for example -L audio for the engine tests).
# The real application's sanitizer reports go to a file its test reads and fails on.
# ThreadSanitizer reads scripts/tsan-suppressions.txt (reports from system libraries only)
# unless TSAN_OPTIONS is set.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitizer="thread"
with_app="${QO_SANITIZE_APP:-0}"
while [ $# -gt 0 ] && [[ "$1" != -* || "$1" == "--with-app" ]]; do
  case "$1" in
    --with-app) with_app=1 ;;
    *) sanitizer="$1" ;;
  esac
  shift
done

build_dir="$QO_ROOT/build/$sanitizer-sanitizer"
build_app=OFF
if [ "$with_app" = "1" ]; then
  build_dir="$build_dir-app"
  build_app=ON
fi

"$QO_ROOT/scripts/setup.sh"
qo_build "$build_dir" RelWithDebInfo \
  -DQO_BUILD_TESTS=ON -DQO_BUILD_APP="$build_app" -DQO_SANITIZE="$sanitizer"

suppressions="$QO_ROOT/scripts/tsan-suppressions.txt"
default_tsan_options="halt_on_error=1 second_deadlock_stack=1"
if [ -f "$suppressions" ]; then
  default_tsan_options="$default_tsan_options suppressions=$suppressions"
fi
export TSAN_OPTIONS="${TSAN_OPTIONS:-$default_tsan_options}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$build_dir"
qo_xvfb_run ctest --output-on-failure --parallel "${QO_JOBS:-$(nproc)}" "$@"
