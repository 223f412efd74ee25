#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test. Tests that need a display get a
# virtual X server. The application is built too: some tests start it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$QO_ROOT/scripts/setup.sh"
"$QO_ROOT/scripts/check-format.sh"
qo_build "$QO_ROOT/build/debug" Debug -DQO_BUILD_TESTS=ON -DQO_BUILD_APP=ON

cd "$QO_ROOT/build/debug"
qo_xvfb_run ctest --output-on-failure --parallel "${QO_JOBS:-$(nproc)}" "$@"
