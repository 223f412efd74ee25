#!/usr/bin/env bash
# Sets up, builds (Release) and starts QO Studio. Without a display the
# application runs inside a virtual X server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$QO_ROOT/scripts/setup.sh"
qo_build "$QO_ROOT/build/release" Release -DQO_BUILD_TESTS=OFF

app="$QO_ROOT/build/release/QOStudio_artefacts/Release/QO Studio"
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
else
  exec xvfb-run -a "$app" "$@"
fi
