#!/usr/bin/env bash
# riffgen installed as a Linux program: cmake --install into a prefix, the prefix moved to another
# place, and the programs run from there. They must use the data installed beside them, also
# when the build tree they were built in is gone, and find it through XDG_DATA_DIRS when the
# programs are copied away from their prefix.
#
#   install_test.sh BUILD_DIR SAMPLES_DIR SCRATCH_DIR
#
# BUILD_DIR is a build whose images are rendered and whose sample set (SAMPLES_DIR, the one
# make samples records) is recorded. "The build tree is gone" is made exact without touching
# the build tree, which other tests use at the same time: in copies of the installed programs
# the compiled-in path of the build's assets is overwritten with a path of the same length that
# does not exist.
set -u
build=$(realpath "$1") || exit 1
samples=$(realpath "$2") || exit 1
work=$(realpath -m "$3") || exit 1
assets="$build/assets"

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work" && mkdir -p "$work/home" "$work/run" "$work/out" || exit 1
chmod 700 "$work/home" "$work/run"
# Nothing of the user's is read or written: saved state, window place, segment cache.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config"
export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset RIFFGEN_SAMPLES XDG_DATA_DIRS

# --- Install, then check what is there and what is not.
cmake --install "$build" --prefix "$work/first" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}
first="$work/first"
for program in riffgen riffgen-app; do
  [ -x "$first/bin/$program" ] || fail "bin/$program is not installed"
done
[ "$(ls "$first/bin")" = "$(printf 'riffgen\nriffgen-app')" ] || fail "bin holds more than the two programs: $(ls "$first/bin")"
found=$(find "$first" \( -name 'build_sample_set*' -o -name 'measure_*' -o -name '*_tests' -o -name '*.a' \) -print)
[ -z "$found" ] || fail "build tools or tests installed: $found"
data="$first/share/riffgen"
for folder in UI startscreen audio; do
  [ -d "$data/$folder" ] || fail "share/riffgen/$folder is not installed"
done
# Every image and banner rendered, and the splash, are installed; their render stamps are not.
for folder in UI startscreen .; do
  diff <(cd "$assets/$folder" && find . -maxdepth 1 -type f ! -name '.*' | sort) \
    <(cd "$data/$folder" && find . -maxdepth 1 -type f | sort) || fail "the files of share/riffgen/$folder differ from the build's"
done
[ -f "$data/mutewarning.png" ] && [ -f "$data/startscreen/other_apps.json" ] || fail "the splash or other_apps.json is missing"
# The whole sample set, its header and its gain; not the build's stamp.
built=$(find "$samples" -maxdepth 1 -name '*.wav' | wc -l)
installed=$(find "$data/audio" -maxdepth 1 -name '*.wav' | wc -l)
[ "$built" -gt 900 ] && [ "$installed" -eq "$built" ] || fail "$installed of $built segments installed"
[ -f "$data/audio/genericheader.wav" ] && [ -f "$data/audio/sample-set.gain" ] || fail "the set's header or gain is missing"
[ ! -e "$data/audio/sample-set.stamp" ] || fail "the build's stamp is installed"
for doc in LICENSE THIRD_PARTY_NOTICES README.md; do
  [ -f "$first/share/doc/riffgen/$doc" ] || fail "share/doc/riffgen/$doc is not installed"
done

# --- Moved to another prefix.
moved="$work/moved"
mv "$first" "$moved" || exit 1

# The folder each program chose, as its --help names the default.
help_names() { # PROGRAM FOLDER
  "$1" --help | grep -qF "(default: $2)" || "$1" --help | grep -qF "else $2)"
}
# With the build tree still there, the moved programs use their own data, and the build's
# programs the build's.
help_names "$moved/bin/riffgen" "$moved/share/riffgen/audio" || fail "moved riffgen does not use the moved set: $("$moved/bin/riffgen" --help | grep -A1 -- --samples)"
help_names "$moved/bin/riffgen-app" "$moved/share/riffgen" || fail "moved riffgen-app does not use the moved images: $("$moved/bin/riffgen-app" --help | grep -A1 -- --resources)"
help_names "$build/cli/riffgen" "$samples" || fail "the build's riffgen does not use the build's set"
help_names "$build/src/app/riffgen-app" "$assets" || fail "the build's riffgen-app does not use the build's images"

# --- The build tree gone: copies whose compiled-in build path points nowhere.
gone=$(printf '/%*s' $((${#assets} - 1)) '' | tr ' ' z)
[ ${#gone} -eq ${#assets} ] && [ ! -e "$gone" ] || fail "no unused path as long as $assets"
cut="$work/cut"
cp -a "$moved" "$cut" || exit 1
for program in riffgen riffgen-app; do
  grep -qF "$assets" "$cut/bin/$program" || fail "$program does not hold the path $assets"
  perl -0777 -pi -e 'BEGIN { ($from, $to) = splice(@ARGV, 0, 2) } s/\Q$from\E/$to/g' "$assets" "$gone" \
    "$cut/bin/$program" || exit 1
  ! grep -qF "$assets" "$cut/bin/$program" || fail "$program still holds $assets"
done
mkdir -p "$work/bare/bin" && cp "$cut/bin/riffgen" "$cut/bin/riffgen-app" "$work/bare/bin/" || exit 1

# The reference: the build's riffgen, told the set.
"$build/cli/riffgen" --seed 3 --samples "$samples" --wav "$work/out/reference.wav" >"$work/out/reference.tab" ||
  fail "the build's riffgen"
[ "$(soxi -D "$work/out/reference.wav")" = 16.000000 ] || fail "the reference is not 16 s long"

# riffgen composes the same riff into the same WAV from the installed set, recording nothing on
# demand, from the moved prefix and from a bare copy that finds the set through XDG_DATA_DIRS
# (after an entry that holds no set).
mkdir -p "$work/empty/riffgen/audio"
while read -r what bin xdg; do
  out="$work/out/$what"
  mkdir -p "$out"
  (cd "$out" && XDG_DATA_DIRS="$xdg" "$bin/riffgen" --seed 3 --wav riff.wav >riff.tab 2>riffgen.err) ||
    fail "$what: riffgen: $(cat "$out/riffgen.err")"
  [ ! -s "$out/riffgen.err" ] || fail "$what: riffgen said: $(cat "$out/riffgen.err")"
  cmp -s "$out/riff.tab" "$work/out/reference.tab" || fail "$what: another tab"
  cmp "$out/riff.wav" "$work/out/reference.wav" || fail "$what: another WAV than the build's set gives"
  [ ! -e "$XDG_CACHE_HOME/riffgen" ] || fail "$what: segments were recorded on demand"
  echo "ok: $what riffgen --wav"
done <<EOF
moved $moved/bin $work/empty
cut $cut/bin $work/empty
bare $work/bare/bin $work/empty:$cut/share
EOF
XDG_DATA_DIRS="$work/empty:$cut/share" help_names "$work/bare/bin/riffgen" "$cut/share/riffgen/audio" &&
  XDG_DATA_DIRS="$work/empty:$cut/share" help_names "$work/bare/bin/riffgen-app" "$cut/share/riffgen" ||
  fail "the bare copies do not name the XDG data"

# riffgen-app starts on the dummy drivers and draws its images: no "not drawn" line (nor a
# "cannot" one), status 0. --frames 3 draws the splash; 300 frames (5 s) reach the start
# screen past it. Given a folder without images it says so: the check can fail.
app_run() { # WHAT BIN XDG_DATA_DIRS FRAMES [ARGS...]
  local what=$1 bin=$2 xdg=$3 frames=$4
  shift 4
  XDG_DATA_DIRS="$xdg" "$bin/riffgen-app" --frames "$frames" --seed 1 --documents "$work/documents-$what" "$@" \
    >"$work/out/app-$what.log" 2>&1
}
while read -r what bin xdg frames; do
  app_run "$what" "$bin" "$xdg" "$frames" || fail "$what: riffgen-app: $(cat "$work/out/app-$what.log")"
  ! grep -E 'not drawn|cannot' "$work/out/app-$what.log" || fail "$what: riffgen-app complained"
  echo "ok: $what riffgen-app --frames $frames"
done <<EOF
moved $moved/bin $work/empty 3
cut $cut/bin $work/empty 3
bare $work/bare/bin $work/empty:$cut/share 3
cut-start-screen $cut/bin $work/empty 300
EOF
app_run control "$cut/bin" "$work/empty" 300 --resources "$work/empty"
grep -q "^image $work/empty/mutewarning.png not drawn" "$work/out/app-control.log" &&
  grep -q "^image $work/empty/startscreen/.* not drawn" "$work/out/app-control.log" ||
  fail "riffgen-app without images did not say so: $(cat "$work/out/app-control.log")"

# Without a display the app composes the same riff in the terminal, from the installed set.
mkdir -p "$work/out/terminal"
(cd "$work/out/terminal" && XDG_DATA_DIRS="$work/empty" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
  "$cut/bin/riffgen-app" --seed 3 >app.log 2>&1) || fail "riffgen-app in the terminal: $(cat "$work/out/terminal/app.log")"
cmp "$work/out/terminal/riff.wav" "$work/out/reference.wav" || fail "riffgen-app in the terminal wrote another WAV"
[ ! -e "$XDG_CACHE_HOME/riffgen" ] || fail "riffgen-app recorded segments on demand"
echo "ok: installed, moved and run without the build tree"
