#!/usr/bin/env bash
# Practice in riffgen-app's window, heard through SDL's disk driver (a device paced as a sound
# card, writing what it plays to a file): the time from Play to the first sound at a tempo never
# played before (recorded through the instrument, into a fresh cache) and again once it is in
# memory; then the loop with a count-in and the click at that tempo, checked in the file: the
# count-in's clicks one beat apart, the riff one bar after the first, and every pass the same
# frames as the one before, a pass on the tempo's grid later; and the sound thread's wake-ups a
# second while the device is paused after Stop and while the loop plays. Run it under
# `taskset -c 0,1` for two cores.
#
#   bench/practice_window.sh BUILD_DIR [STEPS] [APP]
#
# STEPS presses of [ from the first riff's own tempo (11: 180 to 125 bpm). Uses a private Xvfb.
set -euo pipefail
export LC_ALL=C

build=$(realpath "${1:?usage: practice_window.sh BUILD_DIR [STEPS] [APP]}")
steps=${2:-11}
app=${3:-$build/src/app/riffgen-app}
[ -x "$app" ] || { echo "practice_window.sh: $app is missing" >&2; exit 1; }
scratch=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "$scratch" 800x1000x24 || { echo "practice_window.sh: $XVFB_PROBLEM" >&2; exit 1; }
mkdir -p "$scratch/resources" "$scratch/home" && chmod 700 "$scratch/home"
for entry in "$build"/assets/*; do [ "$(basename "$entry")" = audio ] || ln -s "$entry" "$scratch/resources/"; done
ln -s "$build/test-assets/audio" "$scratch/resources/audio"
sound=$scratch/sound.raw
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$sound HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
export XDG_RUNTIME_DIR=$scratch/home DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-session-bus
unset WAYLAND_DISPLAY

"$app" --resources "$scratch/resources" --documents "$scratch/documents" --seed 1 >"$scratch/app.log" 2>&1 &
pid=$!
window=$(timeout 15 xdotool search --sync --name '^riffgen$' | head -n 1)
xdotool windowfocus --sync "$window"
until grep -q '^|--' "$scratch/app.log"; do
  xdotool key j && sleep 0.5 && xdotool key Return && sleep 0.5
done
sleep 3  # the instrument loads on a worker at launch

now() { date +%s.%N; }
size() { stat -c %s "$sound" 2>/dev/null || echo 0; }
# The file grows by the 4 KB of the driver's buffered writes (two buffers of the device, 512
# stereo frames of 4 bytes each), so the time it first grows is one buffer early to one late
# (-12 to +12 ms) of the first sound's.
first_sound() {
  local before pressed
  before=$(size) pressed=$(now)
  xdotool key space
  while [ "$(size)" = "$before" ]; do sleep 0.002; done
  awk -v a="$pressed" -v b="$(now)" 'BEGIN { printf "%.0f ms", 1000 * (b - a) }'
}
audio_task() { for t in /proc/$pid/task/*; do grep -q SDLAudio "$t/comm" 2>/dev/null && echo "$t"; done | head -n 1; }
wakeups() {
  local task a b
  task=$(audio_task)
  [ -n "$task" ] || { echo "no sound thread"; return; }
  a=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")
  sleep "$1"
  b=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")
  echo "$(((b - a) / $1)) a second"
}

for _ in $(seq "$steps"); do xdotool key bracketleft; done
xdotool key l
sleep 0.5
echo "first sound at a new tempo (the 100 ms deferred Play step included): $(first_sound)"
sleep 1.5 && xdotool key space && sleep 1
echo "first sound at that tempo again, in memory: $(first_sound)"
sleep 1.5 && xdotool key space && sleep 1.5
echo "sound thread wake-ups, paused after Stop: $(wakeups 5)"
xdotool key k && xdotool key m
offset=$(size)
xdotool key space
sleep 1
echo "sound thread wake-ups, looping: $(wakeups 3)"
sleep 24
xdotool key space
sleep 1
python3 - "$sound" "$offset" <<'PY'
import array, sys
raw = array.array('h')
offset = int(sys.argv[2]) // 4  # in frames: the device plays 16-bit stereo
with open(sys.argv[1], 'rb') as f:
    f.seek(offset * 4)
    raw.frombytes(f.read())
s = list(zip(raw[0::2], raw[1::2]))  # (left, right) frames
loud = [max(abs(l), abs(r)) for l, r in s]
# The disk driver writes through a buffered file (4 KB): the size taken while the device was
# paused leaves out the last frames it played of the sound before (up to 1024), which reach the
# file only when it resumes. They are not played again: the device writes whole buffers of 512
# frames from the file's start, and the first after the pause is the one the sound thread slept
# in, silent as nothing played. What the loop's Play added starts there.
buffer = 512
wake = next(i for i in range(-offset % buffer, len(s), buffer) if not any(loud[i:i + buffer]))
s, loud = s[wake:], loud[wake:]
# The tempo: the beat is the distance between the count-in's first two clicks.
def onset(start):
    return next(i for i in range(start, len(s)) if loud[i] > 300)
def after_click(o):
    i = o + 2000
    while any(x > 50 for x in loud[i:i + 500]):
        i += 500
    return i
clicks = [onset(0)]
for _ in range(5):
    clicks.append(onset(after_click(clicks[-1])))
beat = clicks[1] - clicks[0]
tempo = round(44100 * 60 / beat)
grid_beat = 44100 * 60 * 100 // (tempo * 100)
grid_bar = 400 * 44100 * 60 // (tempo * 100)
grid_pass = 1600 * 44100 * 60 // (tempo * 100)
first = clicks[0]
riff = next(c for c in clicks if c > first + grid_bar - 100)
print(f"loop at {tempo} bpm: count-in clicks {[b - a for a, b in zip(clicks, clicks[1:4])]} frames apart "
      f"(grid {grid_beat}); the riff {riff - first} frames after the first click (grid {grid_bar}); "
      f"{first} frames from the device's resumption to the first click, "
      f"{sum(1 for x in loud[:max(first - 50, 0)] if x)} of them not silent")
start = first + grid_bar
differ = sum(1 for i in range(start, len(s) - grid_pass) if s[i] != s[i + grid_pass])
passes = (len(s) - start) / grid_pass
print(f"{passes:.2f} passes: frames differing from a pass ({grid_pass} frames) later: {differ} "
      f"(0: every turn on the grid, to the frame)")
PY
