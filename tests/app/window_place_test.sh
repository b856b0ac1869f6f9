#!/usr/bin/env bash
# riffgen-app opens its window where and as large as it was at the last close (on SDL's dummy
# display, 1024 x 768): the default size saved at the first launch, a place on the display put
# back, one off it centred at its size, and a settings file that cannot be read ignored with
# one line and replaced at the close.
#
#   window_place_test.sh RIFFGEN_APP SCRATCH_DIR
set -u
app=$1
d=$2
f=$d/riffgen/window.json
rm -rf "$d" && mkdir -p "$d/home" && chmod 700 "$d/home" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$d
export HOME=$d/home XDG_DATA_HOME=$d/home/data XDG_CACHE_HOME=$d/home/cache XDG_RUNTIME_DIR=$d/home

run() { "$app" --frames 2 --seed 1 --documents "$d/documents"; }
has() {
  for v in "$@"; do
    grep -q -- "$v" "$f" || { echo "no $v in: $(cat "$f")"; exit 1; }
  done
}

run >/dev/null || exit 1
has '"width": 360' '"height": 640'

echo '{"x": 10, "y": 20, "width": 400, "height": 600}' >"$f"
run >/dev/null || exit 1
has '"x": 10,' '"y": 20,' '"width": 400' '"height": 600'

echo '{"x": 100000, "y": 20, "width": 400, "height": 600}' >"$f"
run >/dev/null || exit 1
has '"x": 312,' '"width": 400' '"height": 600'

echo 'nonsense' >"$f"
said=$(run | grep -c 'window settings')
[ "$said" -eq 1 ] || { echo "$said lines about the window settings"; exit 1; }
has '"width": 360' '"height": 640'
echo "window place: all four launches as expected"
