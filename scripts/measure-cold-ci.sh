#!/usr/bin/env bash
# Measures what CI costs when nothing is cached: a fresh clone of HEAD in a temporary folder runs
# `.ci/run` with an empty private ccache, pinned to the given cores (default: two), and the split
# of its time is reported: set-up and format check, JUCE, the layer libraries, the test programs,
# the tests, and of those the real-application tests.
# Usage: scripts/measure-cold-ci.sh [cores]   (default: the first two this process may use; keep
# other work off them)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cores="${1:-$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"
clone="$work/clone"
git clone --quiet --no-local "$QO_ROOT" "$clone"
git -C "$clone" checkout --quiet "$(git -C "$QO_ROOT" rev-parse HEAD)"

log="$work/ci.log"
start=$(date +%s.%N)
status=0
taskset -c "$cores" /usr/bin/time -f "%U user %S sys" -o "$work/cpu" "$clone/.ci/run" > "$log" 2>&1 || status=$?
end=$(date +%s.%N)
cp "$log" "${QO_COLD_CI_LOG:-/dev/null}" || true

python3 - "$clone/build/debug/.ninja_log" "$log" "$start" "$end" "$work/cpu" "$status" <<'PY'
import re, sys
ninja_log, ci_log, start, end, cpu_file, status = sys.argv[1:]
wall = float(end) - float(start)
steps = []
for line in open(ninja_log):
    if not line.startswith('#'):
        begin, finish, _, output, _ = line.rstrip('\n').split('\t')
        steps.append((int(begin), int(finish), output))
def kind(output):
    if 'qo_juce.dir' in output or 'qo_fixture_juce.dir' in output:
        return 'JUCE'
    if output.startswith('tests/') or output.startswith('bench/'):
        return 'test programs'
    if re.match(r'CMakeFiles/(qo_\w+|QOStudio)\.dir/', output):
        return 'layers and application'
    return 'links and other steps'
job_seconds = {}
for begin, finish, output in steps:
    job_seconds[kind(output)] = job_seconds.get(kind(output), 0) + (finish - begin) / 1000.0
build_wall = (max(f for _, f, _ in steps) - min(b for b, _, _ in steps)) / 1000.0 if steps else 0.0
text = open(ci_log, errors='replace').read()
tests = re.search(r'Total Test time \(real\) =\s*([\d.]+) sec', text)
tests_wall = float(tests.group(1)) if tests else 0.0
real_app = sum(float(m.group(1)) for m in re.finditer(r'Test\s+#\d+: RealApplication\S*\s.*?([\d.]+) sec', text))
summary = re.search(r'(\d+% tests passed.*)', text)
print(f'cold .ci/run: exit {status}, {wall / 60:.1f} min wall, CPU {open(cpu_file).read().strip()}')
print(f'  set-up, format check, configure: {(wall - build_wall - tests_wall) / 60:.1f} min wall')
print(f'  build: {build_wall / 60:.1f} min wall; job-seconds by kind:')
for name in ('JUCE', 'layers and application', 'test programs', 'links and other steps'):
    print(f'    {name}: {job_seconds.get(name, 0):.0f} s')
print(f'  tests: {tests_wall / 60:.1f} min wall; real-application tests {real_app:.0f} s of test time')
if summary:
    print(f'  {summary.group(1)}')
PY
exit "$status"
