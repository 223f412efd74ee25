#!/usr/bin/env bash
# Stretches one generated music-like file (stereo, 44.1 kHz) with QO Studio's
# stretch routine and with the rubberband command-line tool (its default R2
# engine and its finer R3 engine), and prints the wall-clock time of each and
# the multiple of real time. Listen to the results in the kept folder with
# --keep.
#
#   bench/compare-stretch.sh [--keep] [path/to/qo_stretch_tool] [factor] [seconds]
#
# The tool defaults to $QO_STRETCH_TOOL, else the first qo_stretch_tool found
# in a build folder's bench/ (configure with -DQO_BUILD_BENCHMARKS=ON
# -DCMAKE_BUILD_TYPE=Release and build the target qo_stretch_tool).
set -euo pipefail

keep=0
if [[ "${1:-}" == "--keep" ]]; then
    keep=1
    shift
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
found="$(ls "$root"/build/*/bench/qo_stretch_tool 2>/dev/null | head -n 1 || true)"
tool="${1:-${QO_STRETCH_TOOL:-$found}}"
factor="${2:-1.5}"
seconds="${3:-60}"

if [[ ! -x "$tool" ]]; then
    echo "qo_stretch_tool not found${tool:+ at $tool} (pass its path as the first argument)" >&2
    exit 2
fi

if ! command -v rubberband >/dev/null; then
    echo "rubberband is not installed (Debian: apt-get install rubberband-cli)" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qo-stretch-compare-XXXXXX")"
if [[ $keep -eq 0 ]]; then
    trap 'rm -rf "$work"' EXIT
fi

"$tool" --generate "$work/source.wav" "$seconds"

# Seconds since the epoch with nanoseconds, for wall-clock timing.
now() { date +%s.%N; }

# Prints "<name>: <seconds> s, <multiple> x real time".
report() {
    awk -v name="$1" -v start="$2" -v end="$3" -v audio="$seconds" \
        'BEGIN { t = end - start; printf "%-24s %8.3f s  %7.1f x real time\n", name ":", t, audio / t }'
}

echo "Stretching $seconds s of stereo 44.1 kHz audio by $factor"

start=$(now)
"$tool" "$work/source.wav" "$work/qo.wav" "$factor" >/dev/null
end=$(now)
report "QO Studio" "$start" "$end"

start=$(now)
rubberband --quiet -t "$factor" "$work/source.wav" "$work/rubberband-r2.wav" >/dev/null 2>&1
end=$(now)
report "rubberband (R2, default)" "$start" "$end"

start=$(now)
rubberband --quiet -3 -t "$factor" "$work/source.wav" "$work/rubberband-r3.wav" >/dev/null 2>&1
end=$(now)
report "rubberband (R3, --fine)" "$start" "$end"

if [[ $keep -eq 1 ]]; then
    echo "Files kept in $work"
fi
