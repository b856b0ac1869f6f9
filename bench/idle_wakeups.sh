#!/usr/bin/env bash
# How often riffgen-app's threads wake while nothing moves and nothing plays: started on a
# display with SDL's dummy sound driver (a device that paces its thread as a sound card does,
# and is there on every machine), left alone for a second, then the context switches of each
# of its threads (from /proc) over SECONDS of wall time, per second. The sound device's thread
# is SDL's "SDLAudioP..." one.
#
#   bench/idle_wakeups.sh BUILD_DIR [SECONDS] [APP]
#
# APP defaults to BUILD_DIR/src/app/riffgen-app. Uses $DISPLAY, or a private Xvfb when DISPLAY
# is unset. Settings, documents and caches go to a temporary folder.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: idle_wakeups.sh BUILD_DIR [SECONDS] [APP]}
seconds=${2:-10}
. "$(dirname "$0")/app_scratch.sh"
app_scratch idle_wakeups.sh "$build" "${3:-}"
export SDL_AUDIODRIVER=dummy

"$app" --documents "$scratch/documents" --seed 1 >/dev/null 2>&1 &
pid=$!
sleep 1
# "thread-id name switches" for each thread, switches voluntary and not.
switches() {
  for task in /proc/$pid/task/*; do
    awk -v id="${task##*/}" -v name="$(tr ' ' '_' <"$task/comm")" \
      '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print id, name, n}' "$task/status"
  done
}
switches | sort >"$scratch/before"
sleep "$seconds"
switches | sort >"$scratch/after"
join "$scratch/before" "$scratch/after" |
  awk -v s="$seconds" '{d = $5 - $3; t += d; printf "  %-16s %7.1f wake-ups a second\n", $2, d / s}
                       END {printf "idle for %d s: %.1f wake-ups a second in all\n", s, t / s}'
