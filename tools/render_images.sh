#!/usr/bin/env bash
# Renders every SVG in SRC_DIR to PNG in OUT_DIR: NAME.png at the viewBox size (1x) and
# NAME@2x.png, NAME@3x.png, NAME@4x.png at 2, 3 and 4 times it. The viewBox must have integer
# width and height: it is the image's size in content units.
#
#   tools/render_images.sh SRC_DIR OUT_DIR
set -euo pipefail

me=render_images.sh
if [ $# -ne 2 ]; then
  echo "usage: $me SRC_DIR OUT_DIR" >&2
  exit 2
fi
src=$1
out=$2

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "$me: rsvg-convert not found; install the Debian package librsvg2-bin" >&2
  exit 1
fi
if [ ! -d "$src" ]; then
  echo "$me: no such folder: $src" >&2
  exit 1
fi

shopt -s nullglob
svgs=("$src"/*.svg)
if [ ${#svgs[@]} -eq 0 ]; then
  echo "$me: no SVG in $src" >&2
  exit 1
fi
mkdir -p "$out"

# render_one SVG: all four scales of one source; prints the reason and fails on any error.
render_one() {
  local svg=$1 name vb w h s file
  name=$(basename "$svg" .svg)
  vb=$(grep -o -m1 'viewBox="[^"]*"' "$svg" | head -n1 || true)
  read -r _ _ w h <<<"$(echo "$vb" | sed -e 's/viewBox="//' -e 's/"//' -e 's/,/ /g')"
  if ! [[ "${w:-}" =~ ^[0-9]+$ && "${h:-}" =~ ^[0-9]+$ ]]; then
    echo "$me: $svg: needs a viewBox with integer width and height, found '${vb:-none}'" >&2
    return 1
  fi
  for s in 1 2 3 4; do
    if [ "$s" -eq 1 ]; then file="$out/$name.png"; else file="$out/$name@${s}x.png"; fi
    if ! rsvg-convert --format=png --width=$((w * s)) --height=$((h * s)) \
         --output="$file.part" "$svg"; then
      rm -f "$file.part"
      echo "$me: rendering $svg at ${s}x failed" >&2
      return 1
    fi
    mv -f "$file.part" "$file"
  done
}

# One job per source, all at once: there are a few dozen small files.
pids=()
for svg in "${svgs[@]}"; do
  render_one "$svg" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=$((failed + 1))
done
if [ "$failed" -ne 0 ]; then
  echo "$me: $failed of ${#svgs[@]} sources failed to render" >&2
  exit 1
fi
echo "$me: rendered ${#svgs[@]} images at 1x-4x into $out"
