# Sourced by the scripts that watch riffgen-app idle in a window (idle_cpu.sh, idle_wakeups.sh).
#
#   app_scratch NAME BUILD_DIR [APP]
#
# Sets `app` (APP, or BUILD_DIR/src/app/riffgen-app; NAME says it is missing when it is) and
# `scratch`, a temporary folder that holds the app's settings, caches and data. Uses $DISPLAY,
# or a private Xvfb when DISPLAY is unset. At exit the app (the caller sets `pid` when it
# starts it), the Xvfb and the folder go.
app_scratch() {
  local name=$1 build=$2
  app=${3:-$build/src/app/riffgen-app}
  [ -x "$app" ] || { echo "$name: $app is missing" >&2; exit 1; }
  scratch=$(mktemp -d)
  pid=
  trap app_scratch_cleanup EXIT
  if [ -z "${DISPLAY:-}" ]; then
    . "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
    start_xvfb "$scratch" 1280x1024x24 || { echo "$name: no DISPLAY, and $XVFB_PROBLEM" >&2; exit 1; }
  fi
  export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
}

app_scratch_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
