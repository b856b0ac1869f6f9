#!/bin/sh
# Runs a test program with a HOME and XDG folders of its own, made afresh and removed after, so
# that no test reads or writes the developer's settings, saved state, caches or documents.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/riffgen-test-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
"$@"
exit $?
