#!/usr/bin/env bash
# The time from launch to the first frame on screen of riffgen-app and of a bare SDL window,
# side by side on one display: both started the same way, both stopped by the probe at their
# first SDL_RenderPresent. Prints the median of each over RUNS launches (alternating, after one
# launch of each to warm the caches) and the ratio.
#
#   bench/first_frame.sh BUILD_DIR [RUNS] [APP]
#
# APP defaults to BUILD_DIR/src/app/riffgen-app (another build's binary may be given to compare
# with). Uses $DISPLAY, or a private Xvfb when DISPLAY is unset. Settings, documents and caches
# go to a temporary folder.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: first_frame.sh BUILD_DIR [RUNS] [APP]}
runs=${2:-15}
app=${3:-$build/src/app/riffgen-app}
bare=$build/bench/bare_window
probe=$build/bench/libfirst_frame_probe.so
for f in "$app" "$bare" "$probe"; do
  [ -e "$f" ] || { echo "first_frame.sh: $f is missing (build the bench targets)" >&2; exit 1; }
done

scratch=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  . "$(dirname "$0")/../scripts/xvfb.sh"
  start_xvfb "$scratch" 1280x1024x24 || { echo "first_frame.sh: no DISPLAY, and $XVFB_PROBLEM" >&2; exit 1; }
fi
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data

# One launch: the probe's milliseconds.
launch() {
  FIRST_FRAME_T0=$EPOCHREALTIME LD_PRELOAD=$probe "$@" 2>&1 >/dev/null | sed -n 's/^first frame: //p' | tr -d ' ms'
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

app_cmd=("$app" --documents "$scratch/documents" --seed 1)
launch "${app_cmd[@]}" >/dev/null
launch "$bare" >/dev/null
: >"$scratch/app" && : >"$scratch/bare"
for _ in $(seq "$runs"); do
  launch "${app_cmd[@]}" >>"$scratch/app"
  launch "$bare" >>"$scratch/bare"
done
[ "$(wc -l <"$scratch/app")" -eq "$runs" ] && [ "$(wc -l <"$scratch/bare")" -eq "$runs" ] ||
  { echo "first_frame.sh: a launch drew no frame" >&2; exit 1; }
a=$(median <"$scratch/app")
b=$(median <"$scratch/bare")
echo "first frame, median of $runs launches on $DISPLAY:"
echo "  riffgen-app   $a ms"
echo "  bare window   $b ms"
awk -v a="$a" -v b="$b" 'BEGIN {printf "  ratio         %.2f\n", a / b}'
