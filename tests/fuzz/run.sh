#!/usr/bin/env bash
# Runs every fuzz program of a RIFF_FUZZ build for a bounded time, all at once, each from its
# seed corpus in corpus/, the big seeds made here (see make_seeds) and the inputs earlier runs
# found in BUILD/fuzz-corpus, after running it once on inputs as large as its reader takes.
# Fails when any finds a crash or a broken promise; the input that did it is kept in
# BUILD/fuzz-findings.
#   tests/fuzz/run.sh BUILD [SECONDS] [NAME...]      (NAME: riff_reader, saved_state, riff_code;
#   without names, riff_code runs when its program was built)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(riff_reader saved_state)
  if [ -x "$build/tests/fuzz/riff_code_fuzz" ]; then names+=(riff_code); fi
fi

# Crash reports name functions and lines when a symbolizer is found; the runtime of a newer clang
# does not always find an older one by itself.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for s in llvm-symbolizer-16 llvm-symbolizer-14 llvm-symbolizer; do
    if command -v "$s" >/dev/null; then
      export ASAN_SYMBOLIZER_PATH=$(command -v "$s")
      break
    fi
  done
fi

# The size limit of a reader: the constant `NAME = std::size_t{N} << S;` in FILE, read from the
# source so that the fuzzers keep in step with the readers.
limit_of() {
  local n s
  read -r n s < <(sed -n "s/.*$2 = std::size_t{\([0-9]*\)} << \([0-9]*\);.*/\1 \2/p" "$here/../../$1") || true
  if [ -z "${n:-}" ] || [ -z "${s:-}" ]; then
    echo "fuzz: cannot read $2 from $1" >&2
    return 1
  fi
  echo $((n << s))
}
riff_file_limit=$(limit_of cli/riffgen.cpp kMaxRiffFileBytes)
saved_state_limit=$(limit_of src/app/saved_state.h kMaxSavedStateBytes)

# The longest input each program is given: the size limit of the reader it feeds, and for a riff
# code a long chat message. Without it libFuzzer keeps to 4,096 bytes, too few to nest deep
# enough to crash a recursive parser.
max_len() {
  case $1 in
    riff_reader) echo "$riff_file_limit" ;;
    saved_state) echo "$saved_state_limit" ;;
    riff_code) echo $((64 << 10)) ;;
  esac
}

# `repeat TEXT N` writes TEXT N times.
repeat() { awk -v s="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%s", s }'; }

# Inputs too big to keep in the repository, made afresh for each run: in BUILD/fuzz-seeds/NAME,
# seeds of some kilobytes nested deep and wide that the fuzzer starts from beside corpus/NAME; in
# BUILD/fuzz-limits/NAME, the hostile files of old (a note nested 50,000 deep, a saved state
# 200,000 deep) and inputs as large as the reader takes (for the saved state one byte more),
# each run once before fuzzing, since mutating inputs of megabytes slows a fuzzer tenfold.
make_seeds() {
  local seeds=$build/fuzz-seeds/$1 limits=$build/fuzz-limits/$1 limit
  limit=$(max_len "$1")
  rm -rf "$seeds" "$limits"
  mkdir -p "$seeds" "$limits"
  local quarters tail riff
  quarters=$(repeat ',{"note":52,"sleep":1}' 15)
  tail=',"sleep":1,"tempo":120}'"$quarters]"
  riff="[{\"note\":52$tail"
  case $1 in
    riff_reader)
      { printf '[{"note":'; repeat '[' 5000; printf 52; repeat ']' 5000; printf '%s' "$tail"; } >"$seeds/note-nested-5000"
      { printf '[{"note":'; repeat '[' 3; printf 52; repeat ']' 3; printf '%s' "$tail"; } >"$seeds/note-nested-3"
      { printf '[{"note":{"a":'; repeat '{"a":' 2000; printf 52; repeat '}' 2001; printf '%s' "$tail"; } \
        >"$seeds/note-objects-nested-2000"
      { printf '[{"note":['; repeat '52,' 2000; printf '52]%s' "$tail"; } >"$seeds/note-list-2000-wide"
      { printf '[{"note":"'; repeat 'x' 5000; printf '"%s' "$tail"; } >"$seeds/note-text-5000"
      { printf '[{"note":52,"sleep":1,"tempo":120}'; repeat ',{"note":52,"sleep":1}' 400; printf ']'; } \
        >"$seeds/events-400"
      { printf '[{"note":'; repeat '[' 50000; printf 52; repeat ']' 50000; printf '%s' "$tail"; } >"$limits/note-nested-50000"
      repeat '[' "$limit" >"$limits/open-lists"
      { printf '[{"note":['; repeat '52,' $((limit / 3 - 200)); printf '52]%s' "$tail"; } >"$limits/note-list-wide"
      { printf '[{"note":52,"sleep":1,"tempo":120}'; repeat ',{"note":52,"sleep":1}' $((limit / 22 - 10)); printf ']'; } \
        >"$limits/events"
      # A riff, and spaces after it up to exactly the limit.
      { printf '%s' "$riff"; repeat ' ' $((limit - ${#riff})); } >"$limits/riff-padded"
      ;;
    saved_state)
      { printf '{"chords":'; repeat '[' 200000; repeat ']' 200000; printf '}'; } >"$limits/chords-nested-200000"
      { printf '{"chords":'; repeat '[' 5000; repeat ']' 5000; printf '}'; } >"$seeds/chords-nested-5000"
      for depth in 32 33; do
        { printf '{"chords":'; repeat '[' $depth; repeat ']' $depth; printf '}'; } >"$seeds/chords-nested-$depth"
      done
      { printf '{"notes":[[{"note":'; repeat '[' 5000; printf 52; repeat ']' 5000; printf '%s]}' "$tail"; } \
        >"$seeds/riff-note-nested-5000"
      repeat '{"a":' 2000 >"$seeds/open-objects"
      # Favourites by the dozen: each an ID and a riff of sixteen quarters.
      local ids riffs
      ids=$(awk 'BEGIN { for (i = 1; i <= 30; i++) printf "%s\"Riff %d\"", (i > 1 ? "," : ""), i }')
      riffs=$(repeat "[{\"note\":52,\"sleep\":1,\"repeats\":1,\"bars\":4,\"tempo\":120}$quarters]," 29)
      printf '{"ID":[%s],"notes":[%s[{"note":52%s]}' "$ids" "$riffs" "$tail" >"$seeds/favourites-30"
      ids=$(awk 'BEGIN { for (i = 1; i <= 2000; i++) printf "%s\"Riff %d\"", (i > 1 ? "," : ""), i }')
      riffs=$(repeat "[{\"note\":52,\"sleep\":1,\"repeats\":1,\"bars\":4,\"tempo\":120}$quarters]," 1999)
      printf '{"ID":[%s],"notes":[%s[{"note":52%s]}' "$ids" "$riffs" "$tail" >"$limits/favourites-2000"
      repeat '{"a":' $((limit / 5)) >"$limits/open-objects"
      local state='{"ID":["Riff 1"],"notes":['"$riff"']}'
      { printf '%s' "$state"; repeat ' ' $((limit - ${#state})); } >"$limits/padded"
      { printf '%s' "$state"; repeat ' ' $((limit + 1 - ${#state})); } >"$limits/padded-one-byte-over"
      ;;
    riff_code)
      local code body
      code=$(head -n 1 "$here/corpus/riff_code/code-1")
      body=${code#rg1-}
      { printf 'RG1-%s' "${body:0:10}"; repeat ' ' 3000; printf '\n%s' "${body:10}"; } >"$seeds/code-spaced-3000"
      { printf 'https://'; repeat 'a/' 2000; printf '%s/' "$code"; } >"$seeds/code-at-a-long-address"
      { repeat '"' 2000; printf '%s' "$code"; repeat '".' 2000; } >"$seeds/code-quoted-2000"
      { printf 'RG1-%s' "${body:0:10}"; repeat ' ' 30000; printf '\n%s' "${body:10}"; } >"$limits/code-spaced-30000"
      { repeat '"' 20000; printf '%s' "$code"; repeat '".' 20000; } >"$limits/code-quoted-20000"
      { printf '%s' "$code"; repeat ' ' $((limit - ${#code})); } >"$limits/code-padded"
      ;;
  esac
}

findings=$build/fuzz-findings
mkdir -p "$findings"
pids=()
for name in "${names[@]}"; do
  mkdir -p "$build/fuzz-corpus/$name"
  make_seeds "$name"
  # A fuzzer's own words where it has them (NAME.dict), else those of JSON.
  dict=$here/json.dict
  if [ -f "$here/$name.dict" ]; then dict=$here/$name.dict; fi
  program=$build/tests/fuzz/${name}_fuzz
  log=$build/fuzz-$name.log
  {
    "$program" -rss_limit_mb=4096 -timeout=60 -artifact_prefix="$findings/$name-" "$build/fuzz-limits/$name"/* &&
      "$program" -max_total_time="$seconds" -max_len="$(max_len "$name")" -rss_limit_mb=2048 -timeout=25 \
        -dict="$dict" -artifact_prefix="$findings/$name-" -print_final_stats=1 \
        "$build/fuzz-corpus/$name" "$here/corpus/$name" "$build/fuzz-seeds/$name"
  } >"$log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log=$build/fuzz-$name.log
  if wait "${pids[$i]}"; then
    echo "fuzz: $name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz: $name FAILED; the report (whole log: $log):"
    grep -E -A 40 'broken promise|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | head -n 80
    echo "fuzz: $name: replay with $build/tests/fuzz/${name}_fuzz $(grep -o "$findings/[^ ]*" "$log" | tail -n 1)"
  fi
done
exit $status
