#!/usr/bin/env bash
# riffgen-app where no display can be opened: SDL would fall back to a driver that shows
# nothing, and the app would run unseen until killed. Instead it says so in one line and composes
# the riff in the terminal (the tab, riff.mid and riff.wav in the current folder), status 0. A
# driver that shows nothing still runs the window when SDL_VIDEODRIVER asks for it.
#
#   no_display_test.sh RIFFGEN_APP SAMPLES_DIR SCRATCH_DIR
set -u
app=$(realpath "$1") || exit 1
samples=$(realpath "$2") || exit 1
work=$(realpath -m "$3") || exit 1

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work" && mkdir -p "$work/home" "$work/resources" || exit 1
chmod 700 "$work/home"
ln -s "$samples" "$work/resources/audio" || exit 1
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_CACHE_HOME=$work/home/cache XDG_RUNTIME_DIR=$work/home SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER DISPLAY WAYLAND_DISPLAY
# No session bus: the app is kept off a desktop's own (SDL's video start asks it about the
# screen saver).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
# Mesa's llvmpipe, behind the offscreen driver's EGL, deadlocks in the sanitizer build (see
# window_smoke_test.sh): there the window draws with SDL's software renderer.
case ${ASAN_OPTIONS-} in
  *fast_unwind_on_malloc=0*) export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ;;
esac

# A display number with no server: no X socket of that number.
n=9000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# run WHAT "NAME=VALUE ..." [ARGS...]: one run with those variables in a folder of its own,
# stopped after 60 s (killed 5 s later if it does not stop).
run() {
  local what=$1 vars=$2
  shift 2
  mkdir -p "$work/$what" || exit 1
  # shellcheck disable=SC2086 # the variables are words
  (cd "$work/$what" && env $vars timeout -k 5 60 "$app" --seed 3 --resources "$work/resources" "$@" \
    >out.log 2>err.log)
}

while read -r what env; do
  run "$what" "$env"
  status=$?
  [ $status -eq 0 ] || fail "$what: status $status: $(cat "$work/$what/err.log")"
  first=$(head -n 1 "$work/$what/out.log")
  case $first in
    "riffgen-app: no display ("*"cannot be opened; SDL offers only its "*" driver, which shows nothing); composing a riff in the terminal instead") ;;
    *) fail "$what: the first line is: $first" ;;
  esac
  [ "$(grep -c '^|' "$work/$what/out.log")" -eq 6 ] || fail "$what: no tab of six strings: $(cat "$work/$what/out.log")"
  [ -s "$work/$what/riff.mid" ] && [ -s "$work/$what/riff.wav" ] || fail "$what: no riff.mid and riff.wav"
  echo "ok: $what: $first"
done <<EOF
x11 DISPLAY=:$n
wayland WAYLAND_DISPLAY=riffgen-test-no-such-display-$n
both DISPLAY=:$n WAYLAND_DISPLAY=riffgen-test-no-such-display-$n
EOF

# Asked for by name, a driver that shows nothing runs the window (scripts and tests do this).
for driver in dummy offscreen; do
  run "asked-$driver" "SDL_VIDEODRIVER=$driver DISPLAY=:$n" --frames 3
  status=$?
  [ $status -eq 0 ] || fail "SDL_VIDEODRIVER=$driver: status $status: $(cat "$work/asked-$driver/err.log")"
  ! grep -q 'no display' "$work/asked-$driver/out.log" || fail "SDL_VIDEODRIVER=$driver: fell back to the terminal"
  [ ! -e "$work/asked-$driver/riff.mid" ] || fail "SDL_VIDEODRIVER=$driver: wrote riff.mid"
  echo "ok: SDL_VIDEODRIVER=$driver opens the window"
done
