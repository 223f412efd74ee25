#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the root .clang-format gives
# (Debian's clang-format). Run `./scripts/check-format.sh --fix` to reformat.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "check-format: files above are not formatted; run ./scripts/check-format.sh --fix" >&2
  exit 1
fi
