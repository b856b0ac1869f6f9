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
app=${3:-$build/src/app/riffgen-app}
[ -x "$app" ] || { echo "idle_cpu.sh: $app is missing" >&2; exit 1; }

scratch=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  . "$(dirname "$0")/../scripts/xvfb.sh"
  start_xvfb "$scratch" 1280x1024x24 || { echo "idle_cpu.sh: no DISPLAY, and $XVFB_PROBLEM" >&2; exit 1; }
fi
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data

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
