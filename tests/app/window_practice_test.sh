#!/usr/bin/env bash
# riffgen-app practised in a real X window (its own Xvfb), its sound on SDL's disk driver: the
# file the driver writes grows while the device plays and stands still while it is paused. Play
# plays two passes and the device pauses after them; L then Play keeps the sound going past two
# passes until Stop, which leaves the device paused; twelve presses of [ (60 bpm slower) make
# the two passes last longer. Prints the times it measured (the first sound at a new tempo
# among them). Exits 77 (skipped) when no X server can start here.
#
#   window_practice_test.sh RIFFGEN_APP ASSETS_DIR SAMPLES_DIR SCRATCH_DIR
set -u
app=$(realpath "$1") || exit 1
assets=$(realpath "$2") || exit 1
samples=$(realpath "$3") || exit 1
work=$(realpath -m "$4") || exit 1
skip=77

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit $skip; }
done

rm -rf "$work" && mkdir -p "$work/resources" "$work/documents" "$work/home" || exit 1
chmod 700 "$work/home"
for entry in "$assets"/*; do
  [ "$(basename "$entry")" = audio ] || ln -s "$entry" "$work/resources/" || exit 1
done
ln -s "$samples" "$work/resources/audio" || exit 1

XVFB_PID=
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
}
trap cleanup EXIT

. "$(dirname "$0")/../../scripts/xvfb.sh"
if ! start_xvfb "$work" 800x1000x24; then
  echo "SKIP: $XVFB_PROBLEM"
  exit $skip
fi

sound=$work/sound.raw
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$sound HOME=$work/home
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
export XDG_RUNTIME_DIR=$work/home DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
unset WAYLAND_DISPLAY XDG_DOCUMENTS_DIR
case ${ASAN_OPTIONS-} in
  *fast_unwind_on_malloc=0*) export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ;;
esac

fail() {
  echo "FAIL: $*"
  echo "--- the app said (last lines):"
  tail -n 12 "$work/app.log"
  exit 1
}

"$app" --resources "$work/resources" --documents "$work/documents" --seed 1 >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 15 xdotool search --sync --name '^riffgen$' | head -n 1)
[ -n "$window" ] || fail "no window named riffgen within 15 s"
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the keyboard focus"

# Past the splash to the main screen, and a riff: "j" until the start screen takes it, then
# Return; the app prints the riff's tab when it has made one.
deadline=$((SECONDS + 30))
until grep -q '^|--' "$work/app.log"; do
  [ $SECONDS -lt $deadline ] || fail "no riff within 30 s"
  xdotool key j
  sleep 0.5
  xdotool key Return
  sleep 0.5
done
sleep 1

now() { date +%s.%N; }
size() { stat -c %s "$sound" 2>/dev/null || echo 0; }
# quiet SECONDS: the sound file stands still for that long.
quiet() {
  local before
  before=$(size)
  sleep "$1"
  [ "$(size)" = "$before" ]
}
# sounding_from: waits up to 30 s for the file to grow; prints when it began (about).
sounding_from() {
  local before at deadline=$((SECONDS + 30))
  before=$(size)
  while [ "$(size)" = "$before" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.02
  done
  now
}
# sounding_until: waits up to 60 s for the file to stand still for 0.8 s; prints when it stopped.
sounding_until() {
  local last at deadline=$((SECONDS + 60))
  last=$(size) at=$(now)
  while :; do
    sleep 0.1
    local s
    s=$(size)
    if [ "$s" != "$last" ]; then
      last=$s at=$(now)
    elif awk -v a="$at" -v b="$(now)" 'BEGIN { exit !(b - a >= 0.8) }'; then
      echo "$at"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || return 1
  done
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Idle: the device is paused, nothing is written.
quiet 1.5 || fail "the sound file grows while nothing plays"

# Play: two passes, then the device pauses.
pressed=$(now)
xdotool key space
began=$(sounding_from) || fail "Play made no sound within 30 s"
ended=$(sounding_until) || fail "Play's sound did not end within 60 s"
plain=$(seconds "$began" "$ended")
echo "Play: first sound $(seconds "$pressed" "$began") s after the key, two passes in $plain s"
awk -v d="$plain" 'BEGIN { exit !(d > 4 && d < 20) }' || fail "two passes took $plain s"
quiet 1 || fail "the sound file grows after the two passes"

# L then Play: still sounding well past two passes; Stop pauses the device.
xdotool key l
sleep 0.3
xdotool key space
began=$(sounding_from) || fail "Play with the loop made no sound within 30 s"
sleep "$(awk -v d="$plain" 'BEGIN { print d + 3 }')"
quiet 0.5 && fail "the loop stopped sounding after two passes"
xdotool key space
sleep 0.5
quiet 1.5 || fail "the sound file still grows after Stop: the device was not paused"
echo "Loop: still sounding $(awk -v d="$plain" 'BEGIN { print d + 3 }') s after its start, quiet after Stop"

# Twelve steps slower, the loop off: the two passes last longer.
xdotool key l
for _ in $(seq 12); do xdotool key bracketleft; done
sleep 0.3
pressed=$(now)
xdotool key space
began=$(sounding_from) || fail "Play at the slower tempo made no sound within 30 s"
ended=$(sounding_until) || fail "Play at the slower tempo did not end within 60 s"
slower=$(seconds "$began" "$ended")
echo "60 bpm slower: first sound $(seconds "$pressed" "$began") s after the key, two passes in $slower s"
awk -v a="$plain" -v b="$slower" 'BEGIN { exit !(b > 1.3 * a) }' || fail "the slower passes took $slower s, the riff's own $plain s"
quiet 1 || fail "the sound file grows after the slower passes"
echo "PASS"
