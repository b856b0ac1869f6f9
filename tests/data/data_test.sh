#!/usr/bin/env bash
# The files a Linux desktop reads about riffgen, checked with the tools that read them:
#   desktop-file-validate on the desktop entry, appstreamcli on the AppStream metadata, man and
#   groff on the manual pages (source and compressed), bash on the completion, identify on every
#   rendered icon; and every option and subcommand riffgen --help (and riffgen-app --help) lists
#   is in the manual page and in the completion, so that they cannot drift apart; and the data
#   folder's install rules, run into a temporary prefix, put each file where the desktop looks.
# A check whose tool is missing is skipped with a line saying so; exit 77 when all are skipped.
#
# Usage: data_test.sh SOURCE_DATA_DIR BUILT_DATA_DIR RIFFGEN RIFFGEN_APP CMAKE
set -uo pipefail

src=$(cd "$1" && pwd) built=$(cd "$2" && pwd) riffgen=$3 app=$4 cmake=$5
failed=0 ran=0 skipped=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failed=1
}
skip() {
  echo "SKIP: $*"
  skipped=$((skipped + 1))
}
have() { command -v "$1" >/dev/null 2>&1; }

# Runs a validator that must say nothing at all: some report errors with status 0.
quiet() {
  local name=$1 said
  shift
  said=$("$@" 2>&1)
  local status=$?
  if [ $status -ne 0 ] || [ -n "$said" ]; then fail "$name (status $status): $said"; fi
}

# --- the desktop entry
if have desktop-file-validate; then
  ran=$((ran + 1))
  quiet "desktop-file-validate riffgen.desktop" desktop-file-validate "$src/riffgen.desktop"
  grep -qx 'Exec=riffgen-app' "$src/riffgen.desktop" || fail "riffgen.desktop does not run riffgen-app"
  grep -qx 'Icon=riffgen' "$src/riffgen.desktop" || fail "riffgen.desktop does not name the icon riffgen"
else
  skip "desktop-file-validate is not installed (Debian desktop-file-utils)"
fi

# --- the AppStream metadata: strict, every issue above pedantic fails
if have appstreamcli; then
  ran=$((ran + 1))
  metainfo=$(ls "$src"/*.metainfo.xml)
  said=$(appstreamcli validate --no-net --strict --explain "$metainfo" 2>&1) || fail "appstreamcli validate: $said"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$src/$launchable" ] || fail "the metadata launches $launchable, which is not in $src"
else
  skip "appstreamcli is not installed (Debian appstream)"
fi

# --- the manual pages, as written and as installed (compressed)
if have man && have groff; then
  ran=$((ran + 1))
  for page in riffgen.1 riffgen-app.1; do
    said=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$src/$page" 2>&1 >/dev/null)
    [ -z "$said" ] || fail "man --warnings $page: $said"
    said=$(groff -man -ww -z "$src/$page" 2>&1)
    [ -z "$said" ] || fail "groff -man -ww $page: $said"
    if [ -f "$built/man/$page.gz" ]; then
      gzip -dc "$built/man/$page.gz" | cmp -s - "$src/$page" || fail "$page.gz is not $page compressed"
      # -n: no name or time stamp in the header (bytes 4 to 7 are the time)
      [ "$(od -An -tx1 -j4 -N4 "$built/man/$page.gz" | tr -d ' ')" = 00000000 ] ||
        fail "$page.gz carries a time stamp (gzip without -n)"
    else
      fail "$built/man/$page.gz was not built"
    fi
  done
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES 'SEE ALSO'; do
    grep -qx "\.SH \"\\?$section\"\\?" "$src/riffgen.1" || fail "riffgen.1 has no section $section"
  done
  for variable in RIFFGEN_SAMPLES RIFFGEN_SOUNDFONT AWS_ACCESS_KEY_ID AWS_SECRET_ACCESS_KEY AWS_REGION \
    AWS_DEFAULT_REGION AWS_ENDPOINT_URL_S3 AWS_ENDPOINT_URL RIFFGEN_S3_BUCKET XDG_CONFIG_HOME XDG_DATA_HOME \
    XDG_CACHE_HOME; do
    grep -qx "\.B $variable" "$src/riffgen.1" || fail "riffgen.1 does not describe $variable"
  done
else
  skip "man or groff is not installed (Debian man-db, groff-base)"
fi

# --- the completion, in a bash of its own, in a folder with known files
if have bash; then
  ran=$((ran + 1))
  mkdir -p "$work/sets/a" "$work/sets/b"
  : >"$work/riff.json"
  : >"$work/riff2.json"
  : >"$work/notes.txt"
  said=$(cd "$work" && bash --norc --noprofile -c '
    source "$1" || exit 1
    [ "$(complete -p riffgen)" = "complete -F _riffgen riffgen" ] || { echo "complete -p riffgen: $(complete -p riffgen 2>&1)"; }
    # t EXPECTED WORD... : the sorted offers for the command line WORDS, the last one being completed
    t() {
      local expected=$1; shift
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
      _riffgen
      local got; got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "); got=${got% }
      [ "$got" = "$expected" ] || echo "completing [$*]: got [$got], expected [$expected]"
    }
    t "play render share"                        riffgen ""
    t "render"                                   riffgen --seed 3 r
    t "--midi --midi-full"                       riffgen --mi
    t "--samples --seed --share --soundfont"     riffgen --s
    t "sets"                                     riffgen --samples ""
    t "sets/a sets/b"                            riffgen --samples sets/
    t "riff.json riff2.json"                     riffgen --midi ri
    t "riff.json riff2.json"                     riffgen --wav = ri
    t "notes.txt riff.json riff2.json sets"      riffgen --soundfont =
    t ""                                         riffgen --difficulty ""
    t ""                                         riffgen --seed ""
    t "notes.txt riff.json riff2.json sets"      riffgen render ""
    t "riff.json riff2.json"                     riffgen share ri
    t "--samples --seed --share --soundfont --speed" riffgen play --s
    t "--count --count-in --counter"             riffgen play --cou
    t "--count --counter"                        riffgen render riff.json --cou
    t "--count --counter"                        riffgen --seed play --cou
    t ""                                         riffgen play --speed ""
    t ""                                         riffgen play --loop ""
    t "notes.txt riff.json riff2.json sets"      riffgen --count 3 play ""
  ' bash "$src/completion/riffgen" 2>&1)
  [ -z "$said" ] || fail "completion: $said"
else
  skip "bash is not installed"
fi

# --- the icons: every size rendered, at its size in pixels
if have identify; then
  ran=$((ran + 1))
  for size in 16 22 24 32 48 64 128 256; do
    png="$built/icons/hicolor/${size}x${size}/apps/riffgen.png"
    if [ ! -f "$png" ]; then
      fail "no icon $png"
      continue
    fi
    got=$(identify -format '%m %wx%h' "$png" 2>&1)
    [ "$got" = "PNG ${size}x${size}" ] || fail "$png is $got, not PNG ${size}x${size}"
  done
else
  skip "identify is not installed (Debian imagemagick)"
fi

# --- every option and subcommand of --help in the manual page and offered by the completion
# Options as the help lists them ("  --seed N", "  -h,--help"), and subcommands under "Subcommands:".
help_options() { sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z][a-z-]*\).*/\1\2/p' | tr ',' '\n'; }
help_subcommands() { sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'; }
# A word in a manual page source, its hyphens written \- or -. grep reads all of sed's output
# (no -q): stopping at the first match would end sed with SIGPIPE, which pipefail reports.
in_page() { sed 's/\\-/-/g' "$2" | grep -E -- "(^|[^a-z-])$1([^a-z-]|\$)" >/dev/null; }
# What the completion offers for the command line WORD... (the last one being completed), a line each.
offers() {
  bash --norc --noprofile -c 'source "$1" && shift && COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && _riffgen &&
    printf "%s\n" "${COMPREPLY[@]}"' bash "$src/completion/riffgen" "$@"
}
# check_help PAGE OFFERS LEAST HELP: every option of HELP (at least LEAST of them, so that a
# change of the help's layout cannot leave nothing to check) is in PAGE and among OFFERS.
check_help() {
  local page=$1 offered=$2 least=$3 word words
  words=$(help_options <<<"$4")
  [ "$(wc -w <<<"$words")" -ge "$least" ] || fail "fewer than $least options read from the help: [$4]"
  for word in $words; do
    in_page "$word" "$page" || fail "$(basename "$page") does not mention $word"
    [ -z "$offered" ] || grep -qx -- "$word" <<<"$offered" || fail "the completion does not offer $word"
  done
}
if ! have bash; then
  skip "bash is not installed: the options of --help are not checked against the completion"
elif ! main_help=$("$riffgen" --help); then
  fail "$riffgen --help failed"
else
  ran=$((ran + 1))
  subcommands=$(help_subcommands <<<"$main_help")
  listed=$(tr '\n' ' ' <<<"$subcommands")
  [ "$listed" = "render share play " ] || fail "riffgen --help lists the subcommands [$listed]"
  for word in $subcommands; do
    in_page "$word" "$src/riffgen.1" || fail "riffgen.1 does not mention $word"
  done
  [ "$(offers riffgen "" | sort)" = "$(sort <<<"$subcommands")" ] ||
    fail "the completion offers [$(offers riffgen "" | tr '\n' ' ')] as subcommands, not [$listed]"
  check_help "$src/riffgen.1" "$(offers riffgen -)" 19 "$main_help"
  check_help "$src/riffgen.1" "$(offers riffgen render riff.json -)" 2 "$("$riffgen" render --help)"
  check_help "$src/riffgen.1" "$(offers riffgen share riff.json -)" 2 "$("$riffgen" share --help)"
  check_help "$src/riffgen.1" "$(offers riffgen play -)" 5 "$("$riffgen" play --help)"
  check_help "$src/riffgen-app.1" "" 7 "$("$app" --help)"
fi

# --- the install rules of the data folder alone, into a temporary prefix
ran=$((ran + 1))
prefix="$work/prefix/usr"
if said=$("$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -P "$built/cmake_install.cmake" 2>&1); then
  expected="share/applications/riffgen.desktop
share/bash-completion/completions/riffgen
share/icons/hicolor/scalable/apps/riffgen.svg
share/man/man1/riffgen-app.1.gz
share/man/man1/riffgen.1.gz
share/metainfo/$(basename "$src"/*.metainfo.xml)"
  for size in 16 22 24 32 48 64 128 256; do
    expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/riffgen.png"
  done
  got=$(cd "$prefix" && find . -type f | sed 's:^\./::' | sort)
  [ "$got" = "$(sort <<<"$expected")" ] || fail "installed [$(tr '\n' ' ' <<<"$got")], expected [$(tr '\n' ' ' <<<"$expected")]"
  if have appstreamcli; then
    said=$(appstreamcli validate-tree --no-net --strict "$work/prefix" 2>&1) || fail "appstreamcli validate-tree: $said"
  fi
else
  fail "installing the data folder: $said"
fi

if [ $failed -ne 0 ]; then exit 1; fi
if [ $ran -eq 0 ]; then
  echo "every check skipped"
  exit 77
fi
echo "ok: $ran groups of checks passed, $skipped skipped"
