# Sourced by the scripts that run the app in a real X window (the window smoke test, the
# first-frame and idle-CPU benchmarks).
#
#   start_xvfb SCRATCH_DIR GEOMETRY
#
# Starts Xvfb on a display it picks itself (-displayfd, so parallel runs never race for a
# number), waits up to 10 s for it to take clients, and sets XVFB_PID and DISPLAY. Returns 1
# with the reason in XVFB_PROBLEM when it cannot start. The caller stops it: kill "$XVFB_PID".
start_xvfb() {
  local scratch=$1 geometry=$2 display=
  XVFB_PID= XVFB_PROBLEM=
  if ! command -v Xvfb >/dev/null; then
    XVFB_PROBLEM="Xvfb is not installed (scripts/install-deps installs it)"
    return 1
  fi
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$scratch/xvfb-display" >"$scratch/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    display=$(grep -o '^[0-9][0-9]*' "$scratch/xvfb-display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      XVFB_PROBLEM="Xvfb named no display within 10 s"
    else
      XVFB_PROBLEM="Xvfb did not start: $(tail -n 3 "$scratch/xvfb.log")"
    fi
    return 1
  fi
  export DISPLAY=:$display
}
