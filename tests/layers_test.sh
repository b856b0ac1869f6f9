#!/usr/bin/env bash
# layers_test.sh SRC: no layer below the app includes the display engine or SDL. Reads the
# #include lines of every source file under SRC's lower layers and names each one that includes
# "engine/..." or an SDL header; status 1 when there is any, or when no file was read at all
# (a wrong folder must not pass).
set -u
src=${1:?usage: layers_test.sh SRC}
layers=(base style generator instrument analysis render export share)
read=0
bad=0
for layer in "${layers[@]}"; do
  [ -d "$src/$layer" ] || { echo "no folder $src/$layer"; exit 1; }
  while IFS= read -r -d '' file; do
    read=$((read + 1))
    while IFS= read -r hit; do
      echo "$file:$hit"
      bad=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](engine/|SDL2?/|SDL[_a-zA-Z0-9]*\.h[">])' "$file")
  done < <(find "$src/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
if [ "$read" -eq 0 ]; then
  echo "no source files under $src"
  exit 1
fi
if [ "$bad" -ne 0 ]; then
  echo "the layers below the app include the display engine or SDL (above)"
  exit 1
fi
echo "$read files of ${layers[*]}: none includes engine/ or SDL"
