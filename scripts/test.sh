#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test. Tests that need a display get a
# virtual X server. The application is built too: some tests start it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$QO_ROOT/scripts/setup.sh"
"$QO_ROOT/scripts/check-format.sh"
# Line tables only (-g1): backtraces of a failing test still name files and lines, while a
# compile takes about a fifth less time than with full debug information (one controller file:
# 6.2 s against 8.0 s of CPU) and the build folder less disk. Reconfigure with -DCMAKE_CXX_FLAGS_DEBUG=-g to step through locals in a debugger.
# A warning in the project's own sources fails the build (JUCE's own code keeps its warnings).
qo_build "$QO_ROOT/build/debug" Debug -DQO_BUILD_TESTS=ON -DQO_BUILD_APP=ON -DQO_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1

cd "$QO_ROOT/build/debug"
# A test that fails runs once more before the run fails: the real-application tests drive a real
# window through X and record a real JACK server on a machine other builds share, and a few of
# them still fail now and then (their first failures stay in the output; see the README). Five
# minutes ends a hung test rather than the whole run; the musician's journeys, which follow a whole
# session, and the real application's tests, which drive the whole program, have fifteen
# (tests/CMakeLists.txt).
# CTest runs at most eight tests that start a JACK server at once (tests/CMakeLists.txt).
qo_xvfb_run ctest --output-on-failure --timeout 300 --repeat until-pass:2 --parallel "${QO_JOBS:-$(nproc)}" "$@"
