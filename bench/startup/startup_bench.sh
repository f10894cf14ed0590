#!/usr/bin/env bash
# CPU and wall figures of the real main window's start, deferred start-up
# step and language switch, and its idle memory: offscreen, then on an X
# server (Xvfb) as a user runs it.
#   bench/startup/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(readlink -f "${1:-build}")
runs=${2:-7}
bench=$build/src/bench_startup
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bench" "$runs"
echo "== X server (Xvfb 1600x1000)"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1600x1000x24" "$bench" "$runs"
