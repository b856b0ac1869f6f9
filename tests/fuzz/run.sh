#!/usr/bin/env bash
# Runs every fuzz program of a RIFF_FUZZ build for a bounded time, all at once, each from its
# seed corpus in corpus/ plus the inputs earlier runs found in BUILD/fuzz-corpus. Fails when
# any finds a crash or a broken promise; the input that did it is kept in BUILD/fuzz-findings.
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

findings=$build/fuzz-findings
mkdir -p "$findings"
pids=()
for name in "${names[@]}"; do
  mkdir -p "$build/fuzz-corpus/$name"
  # A fuzzer's own words where it has them (NAME.dict), else those of JSON.
  dict=$here/json.dict
  if [ -f "$here/$name.dict" ]; then dict=$here/$name.dict; fi
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
    -dict="$dict" -artifact_prefix="$findings/$name-" -print_final_stats=1 \
    "$build/fuzz-corpus/$name" "$here/corpus/$name" >"$build/fuzz-$name.log" 2>&1 &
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
