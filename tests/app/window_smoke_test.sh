#!/usr/bin/env bash
# riffgen-app in a real X window (its own Xvfb), driven with keys as a person would: the splash,
# the start screen and "j", Create (Return) draws a riff in black, Play (Space) lights one number
# of it red and the light moves on, Stop (Space) puts it back to black, "s" saves a screenshot
# into the user's documents folder (as user-dirs.dirs names it) and shows an alert drawn in the
# window over the dimmed screen, behind which the light moves on, and whose OK is clicked;
# Ctrl+S writes the riff's files into the documents folder's "riffgen riffs"; a favourite is
# named by typing into an alert;
# Escape then opens the quit dialog, and a TERM closes the app cleanly while it is open, its
# playback file removed. The window has the desktop entry's class (StartupWMClass), an icon and
# a minimum size (xprop). The checks read captures of the window taken by ImageMagick's import.
# Exits 77 (skipped) when no X server can start here.
#
#   window_smoke_test.sh RIFFGEN_APP ASSETS_DIR SAMPLES_DIR SCRATCH_DIR DESKTOP_ENTRY
#
# ASSETS_DIR holds the built UI/, startscreen/ and splash images; SAMPLES_DIR the sample set;
# DESKTOP_ENTRY is data/riffgen.desktop.
set -u
app=$(realpath "$1") || exit 1
assets=$(realpath "$2") || exit 1
samples=$(realpath "$3") || exit 1
work=$(realpath -m "$4") || exit 1
desktop_entry=$(realpath "$5") || exit 1
skip=77

for tool in Xvfb xdotool import convert xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit $skip; }
done
python=/usr/bin/python3
[ -x "$python" ] || { echo "SKIP: $python is not installed"; exit $skip; }

rm -rf "$work" && mkdir -p "$work/resources" "$work/documents" "$work/home" "$work/shots" || exit 1
chmod 700 "$work/home"
# The resources as the app expects them: the built images beside the sample set.
for entry in "$assets"/*; do
  [ "$(basename "$entry")" = audio ] || ln -s "$entry" "$work/resources/" || exit 1
done
ln -s "$samples" "$work/resources/audio" || exit 1

# What a capture shows, as shell assignments: which screen (splash, start, main, alert or
# other), the red pixels (their count, bounding box and how many 8-connected parts), the dark
# red of a lit number under an alert's dimmed layer (count and box), the black pixels, and the
# centre of an alert's default button (its blue).
cat >"$work/look.py" <<'EOF'
import subprocess, sys

def load(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    w, h = int(fields[1]), int(fields[2])
    return w, h, ppm[at + 1:at + 1 + 3 * w * h]

def pixels(path):
    w, h, data = load(path)
    return w, h, [(data[i], data[i + 1], data[i + 2]) for i in range(0, len(data), 3)]

def box(points):
    if not points:
        return "0,0,0,0"
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return f"{min(xs)},{min(ys)},{max(xs) - min(xs) + 1},{max(ys) - min(ys) + 1}"

def parts(points):
    left, count = set(points), 0
    while left:
        count += 1
        todo = [left.pop()]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in left:
                        left.remove((x + dx, y + dy))
                        todo.append((x + dx, y + dy))
    return count

def look(path):
    w, h, px = pixels(path)
    n = w * h
    white = cream = card = yellow = black = 0
    red, dim_red, blue = [], [], []
    for i, (r, g, b) in enumerate(px):
        if r >= 250 and g >= 250 and b >= 250:
            white += 1
        elif abs(r - 247) <= 6 and abs(g - 237) <= 6 and abs(b - 219) <= 8:
            cream += 1
        elif r == g == b and 30 <= r <= 45:
            card += 1
        elif r > 230 and 170 < g < 235 and b < 140:
            yellow += 1
        if r > 200 and g < 60 and b < 60:
            red.append((i % w, i // w))
        elif 110 <= r <= 170 and g < 30 and b < 30:
            dim_red.append((i % w, i // w))
        if abs(r - 41) <= 8 and abs(g - 107) <= 8 and abs(b - 217) <= 8:
            blue.append((i % w, i // w))
        if max(r, g, b) < 25:
            black += 1
    if len(blue) > 0.005 * n:
        screen = "alert"
    elif cream > 0.3 * n and card > 0.1 * n:
        screen = "splash"
    elif white > 0.3 * n:
        screen = "main"
    elif yellow > 0.02 * n and white < 0.05 * n:
        screen = "start"
    else:
        screen = "other"
    print(f"screen={screen} size={w}x{h} white={white} black={black} red={len(red)} "
          f"red_box={box(red)} red_parts={parts(red)} dim_red={len(dim_red)} dim_red_box={box(dim_red)}")

def dark(path, x, y, bw, bh):
    w, h, px = pixels(path)
    print(sum(1 for yy in range(y, min(y + bh, h)) for xx in range(x, min(x + bw, w))
              if max(px[yy * w + xx]) < 25))

def button(path):
    w, h, px = pixels(path)
    blue = [(i % w, i // w) for i, (r, g, b) in enumerate(px)
            if abs(r - 41) <= 8 and abs(g - 107) <= 8 and abs(b - 217) <= 8]
    xs = [p[0] for p in blue] or [w // 2]
    ys = [p[1] for p in blue] or [h // 2]
    print(f"{(min(xs) + max(xs)) // 2} {(min(ys) + max(ys)) // 2}")

if sys.argv[1] == "look":
    look(sys.argv[2])
elif sys.argv[1] == "dark":
    dark(sys.argv[2], *map(int, sys.argv[3:7]))
else:
    button(sys.argv[2])
EOF

XVFB_PID=
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then
    for child in $(ps -o pid= --ppid "$app_pid" 2>/dev/null); do kill -KILL "$child" 2>/dev/null; done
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
echo "Xvfb on $DISPLAY"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOME=$work/home
export XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home
unset XDG_DOCUMENTS_DIR
# The user's documents folder, as the desktop's user-dirs.dirs names it.
papers=$work/home/Papers
mkdir -p "$XDG_CONFIG_HOME" && echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$XDG_CONFIG_HOME/user-dirs.dirs" || exit 1
unset WAYLAND_DISPLAY
# No session bus: the app is kept off a desktop's own (SDL asks it to hold the screen saver).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
# Xvfb's OpenGL is Mesa's llvmpipe, whose JIT deadlocks in the sanitizer build (the slow unwinder
# that ASAN_OPTIONS asks for takes the lock llvmpipe holds while registering its code): there
# the app draws with SDL's software renderer, onto the window's plain X framebuffer.
case ${ASAN_OPTIONS-} in
  *fast_unwind_on_malloc=0*) export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ;;
esac

fail() {
  echo "FAIL: $*"
  echo "--- the app said (last lines):"
  tail -n 12 "$work/app.log"
  echo "--- captures in $work/shots: $(cd "$work/shots" && echo *)"
  exit 1
}

"$app" --resources "$work/resources" --documents "$work/documents" --seed 1 >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 15 xdotool search --sync --name '^riffgen$' | head -n 1)
[ -n "$window" ] || fail "no window named riffgen within 15 s"
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the keyboard focus"

# What the desktop reads of the window: the class that matches it with its entry, its icon, and
# the smallest size it may be given.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ -n "$wm_class" ] || fail "$desktop_entry has no StartupWMClass"
said=$(xprop -id "$window" WM_CLASS)
[ "$said" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] || fail "the window's class is not $wm_class: $said"
said=$(xprop -id "$window" _NET_WM_ICON | head -n 1)
[[ $said == *"Icon (128 x 128)"* ]] || fail "the window has no 128x128 icon: $said"
# The minimum is the app's smallest window, kMinWindowSize of src/app/window_settings.h.
said=$(xprop -id "$window" WM_NORMAL_HINTS)
[[ $said == *"program specified minimum size: 320 by 480"* ]] || fail "the window's minimum is not 320 x 480: $said"

shot=0
screen=none red=0 red_box=0,0,0,0 red_parts=0 dim_red=0 dim_red_box=0,0,0,0 black=0
# capture NAME: the window into shots/NN-NAME-SCREEN.png, its look into the shell (screen, red, ...).
capture() {
  shot=$((shot + 1))
  last=$work/shots/$(printf %02d $shot)-$1.png
  timeout 10 import -window "$window" "$last" 2>>"$work/import.log" || fail "import could not capture the window"
  eval "$("$python" -I "$work/look.py" look "$last")"
  mv "$last" "${last%.png}-$screen.png" && last=${last%.png}-$screen.png
}
# until_seen SECONDS NAME TEST [ARGS]: captures every fifth of a second until TEST holds.
until_seen() {
  local deadline=$((SECONDS + $1)) name=$2
  shift 2
  while :; do
    capture "$name"
    "$@" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended while waiting for $name"
    sleep 0.2
  done
}
# one_number: the red pixels of the last capture are one lit tab number.
one_number() {
  local x y w h
  IFS=, read -r x y w h <<<"$red_box"
  if ! { [ "$red" -ge 4 ] && [ "$red" -le 400 ] && [ "$w" -le 30 ] && [ "$h" -le 30 ]; }; then
    fail "$1: not one red number: $red red pixels in $red_parts parts, box $red_box ($last)"
  fi
}

# What the last capture shows.
shows() { [ "$screen" = "$1" ]; }
drawn_over() { [ "$screen" = main ] && [ "$black" -gt $(($1 + 200)) ]; }
lit() { [ "$red" -gt 0 ]; }
lit_elsewhere() { [ "$red" -gt 0 ] && [ "$red_box" != "$1" ]; }
unlit() { [ "$red" -eq 0 ]; }
dim_lit() { shows alert && [ "$dim_red" -gt 0 ]; }
dim_lit_elsewhere() { dim_lit && [ "$dim_red_box" != "$1" ]; }

until_seen 10 splash shows splash || fail "no splash; the window shows: $screen ($last)"
until_seen 10 start shows start || fail "no start screen after the splash: $screen ($last)"
xdotool key j
until_seen 10 main shows main || fail "\"j\" did not start the app: $screen ($last)"
blank_black=$black

xdotool key Return
until_seen 10 riff drawn_over "$blank_black" ||
  fail "Create drew no riff: $black black pixels, $blank_black before ($last)"
[ "$red" -eq 0 ] || fail "a number is red before Play: $red red pixels at $red_box ($last)"
riff_png=$last
riff_black=$black

xdotool key space
until_seen 10 lit lit || fail "Play lit no number red ($last)"
one_number "the first light"
IFS=, read -r x y w h <<<"$red_box"
under=$("$python" -I "$work/look.py" dark "$riff_png" "$x" "$y" "$w" "$h")
[ "$under" -gt 0 ] || fail "the red at $red_box is not over a number of the riff ($riff_png)"
[ "$black" -gt $((riff_black * 8 / 10)) ] || fail "the other numbers are gone: $black black, $riff_black before"
first_box=$red_box
lit_png=$last
until_seen 6 moved lit_elsewhere "$first_box" || fail "the light stayed at $first_box ($last)"
one_number "the moved light"

xdotool key space
until_seen 6 stopped unlit || fail "Stop left a number red at $red_box ($last)"
diff=$((black - riff_black))
[ ${diff#-} -le $((riff_black / 50)) ] || fail "after Stop the riff is not as drawn: $black black, $riff_black before"

# Ctrl+S exports the riff into "riffgen riffs" in the documents folder, and an alert says where;
# Escape answers its first button, OK, which leaves the folder closed.
xdotool key ctrl+s
until_seen 10 exported shows alert || fail "Ctrl+S showed no alert in the window: $screen ($last)"
exports=$papers/riffgen\ riffs
score=$(ls "$exports"/*.musicxml 2>/dev/null | head -n 1)
[ -n "$score" ] || fail "Ctrl+S wrote no MusicXML file into $exports: $(ls "$exports" 2>&1)"
stem=${score%.musicxml}
# The riff's ID, "%x_%X_N", with its slashes and colons made file-safe.
[[ ${stem##*/} =~ ^[0-9]+-[0-9]+-[0-9]+_[0-9]+-[0-9]+-[0-9]+_[0-9]+$ ]] || fail "not the riff's ID: $score"
for ending in .mid -daw.mid .wav .txt; do
  [ -s "$stem$ending" ] || fail "Ctrl+S wrote no $stem$ending: $(ls "$exports")"
done
grep -q '^rg1-' "$exports"/*.txt || fail "the exported tab has no riff code: $(cat "$exports"/*.txt)"
[ "$(ls "$exports" | wc -l)" -eq 5 ] || fail "not five files in $exports: $(ls "$exports")"
xdotool key Escape
until_seen 10 after-export shows main || fail "Escape left the export's alert up: $screen ($last)"

# The star keeps the riff; on the favourites page N names the selected row through the alert's
# line of text, typed as a person types (SDL's text input: capitals, the N itself not in it), and
# the name goes to the settings file beside the window's. Points of the default window, 360 x 640
# (content scaled 1.125, 50 pixels of letterbox above): the star, Favorites, the first row, Cancel.
xdotool mousemove --window "$window" 270 22 click 1
sleep 0.3
xdotool mousemove --window "$window" 225 606 click 1
sleep 0.5
xdotool mousemove --window "$window" 168 68 click 1
sleep 0.3
xdotool key n
until_seen 10 name-prompt shows alert || fail "N on the selected favourite showed no alert: $screen ($last)"
xdotool type --delay 30 'Drop Gallop'
xdotool key Return
names=$XDG_CONFIG_HOME/riffgen/favourite-names.json
deadline=$((SECONDS + 10))
until grep -q '"Drop Gallop"' "$names" 2>/dev/null || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
grep -q ': "Drop Gallop"' "$names" || fail "the name typed is not in $names: $(cat "$names" 2>&1)"
xdotool mousemove --window "$window" 90 606 click 1
until_seen 10 after-naming shows main || fail "Cancel left the favourites page up: $screen ($last)"

# The app's own screenshot while a number is lit, and its alert.
xdotool key space
until_seen 10 playing lit || fail "Play after Stop lit no number ($last)"
xdotool key s
until_seen 10 alert shows alert || fail "\"s\" showed no alert in the window: $screen ($last)"
alert_png=$last
saved='' count=0
for file in "$papers"/screenshot*.png; do
  name=${file##*/}
  if [[ $name =~ ^screenshot[0-9]+\.png$ ]]; then
    saved=$name
    count=$((count + 1))
  fi
done
[ $count -eq 1 ] ||
  fail "not one screenshot<digits>.png in the documents folder $papers: $(cd "$papers" && echo *)"
! ls "$work/documents" | grep -q screenshot || fail "a screenshot in the saved state's folder: $(ls "$work/documents")"
eval "$("$python" -I "$work/look.py" look "$papers/$saved")"
last=$papers/$saved
[ "$screen" = main ] || fail "the app's screenshot shows $screen ($last)"
one_number "the app's screenshot"

# Behind the alert the light goes on, dimmed, from number to number.
until_seen 10 dimmed dim_lit || fail "no lit number behind the alert ($last)"
dim_box=$dim_red_box
until_seen 10 dimmed-moved dim_lit_elsewhere "$dim_box" || fail "the light behind the alert stayed at $dim_box ($last)"

read -r bx by <<<"$("$python" -I "$work/look.py" button "$alert_png")"
xdotool mousemove --window "$window" "$bx" "$by" click 1
until_seen 10 after-alert shows main || fail "a click on OK at $bx,$by left the window showing $screen ($last)"

# Escape on the first riff: the quit dialog, in the window.
xdotool key Escape
until_seen 10 quit-dialog shows alert || fail "Escape showed no quit dialog: $screen ($last)"

# A TERM is a request to quit, with the dialog open too: the app closes by itself, with status
# 0, and takes its playback file with it.
playback=$XDG_RUNTIME_DIR/riffgen/temp.wav
[ -f "$playback" ] || fail "no playback file $playback after playing"
kill -TERM "$app_pid"
deadline=$((SECONDS + 10))
while kill -0 "$app_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the app did not quit within 10 s of a TERM"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "the app quit with status $status"
[ ! -e "$playback" ] || fail "the app left $playback behind"

echo "window smoke: class $wm_class with its icon, splash, start, riff, one lit number ($lit_png)," \
  "light moved, stopped, exported ($(ls "$exports" | tr '\n' ' ')), a favourite named, screenshot $saved with its alert ($alert_png) and the light moving behind it," \
  "quit dialog, clean quit without the playback file"
