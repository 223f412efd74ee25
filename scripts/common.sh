# Shared by the build scripts: configure and build one build folder.
# Usage: qo_build <build-dir> <build-type> [extra cmake args...]
set -euo pipefail

QO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

qo_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$QO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
