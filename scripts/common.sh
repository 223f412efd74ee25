# Shared by the build scripts: configure and build one build folder.
# QO_JOBS sets how many compile and test jobs run at once (default: every core).
# Usage: qo_build <build-dir> <build-type> [extra cmake args...]
set -euo pipefail

QO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

qo_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$QO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" --parallel "${QO_JOBS:-$(nproc)}"
}

# Runs a command inside a virtual X server. The server must not reset when its
# last client leaves: with tests starting and ending side by side, a program
# connecting just as another one leaves would find its connection dropped
# mid-handshake (and die of SIGPIPE).
qo_xvfb_run() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}
