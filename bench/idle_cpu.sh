#!/usr/bin/env bash
# The processor time riffgen-app takes while nothing moves: started on a display, left alone
# for a second to settle, then its user and system time (from /proc) over SECONDS of wall
# time, as a share of one core.
#
#   bench/idle_cpu.sh BUILD_DIR [SECONDS] [APP]
#
# APP defaults to BUILD_DIR/src/app/riffgen-app. Uses $DISPLAY, or a private Xvfb when DISPLAY
# is unset. Settings, documents and caches go to a temporary folder.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS] [APP]}
seconds=${2:-10}
. "$(dirname "$0")/app_scratch.sh"
app_scratch idle_cpu.sh "$build" "${3:-}"

"$app" --documents "$scratch/documents" --seed 1 >/dev/null 2>&1 &
pid=$!
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN {printf "idle for %d s: %.2f s of processor time, %.1f %% of a core\n", s, t / hz, 100 * t / hz / s}'
