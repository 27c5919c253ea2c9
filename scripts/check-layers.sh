#!/usr/bin/env bash
# Checks the layer rule: a file of a layer folder includes no header of a
# layer listed after its own in TOVRIN_LAYERS (top-level CMakeLists.txt,
# lowest first). tests/, bench/ and fuzz/ may include anything.
# One awk pass reads every file: a process per include line would take
# minutes on a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=()
while IFS= read -r layer; do
  layers+=("$layer")
done < <(sed -n '/^set(TOVRIN_LAYERS/,/)/p' CMakeLists.txt |
           sed -e 's/^set(TOVRIN_LAYERS//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
if [ ${#layers[@]} -eq 0 ]; then
  echo "check-layers: no TOVRIN_LAYERS list found in CMakeLists.txt"
  exit 1
fi

# A layer is the files of its folder and of its sub-folders; a sub-folder
# that is a layer of its own (sources/vmt620 under sources) is checked as that
# layer.
files=()
for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    files+=("$file")
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
done
# A file under two layers (sources/vmt620 under sources) is read once.
mapfile -d '' files < <(printf '%s\0' "${files[@]}" | sort -zu)

status=0
if [ ${#files[@]} -gt 0 ]; then
  awk -v order="${layers[*]}" '
    BEGIN {
      count = split(order, names, " ")
      for (i = 1; i <= count; i++) rank[names[i]] = i
    }
    # The folder a path names: everything before its last slash.
    function folderOf(path) {
      if (match(path, /\/[^\/]*$/)) return substr(path, 1, RSTART - 1)
      return "."
    }
    # The innermost layer a path lies in ("app/launch/x.h" is in app), or
    # none.
    function layerOf(path,    folder) {
      folder = folderOf(path)
      while (!(folder in rank) && folder != ".") folder = folderOf(folder)
      return (folder in rank) ? folder : ""
    }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/ {
      line = $0
      sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/, "", line)
      if (!match(line, /[">]/)) next
      included = substr(line, 1, RSTART - 1)
      folder = layerOf(included)
      if (folder == "") next
      layer = layerOf(FILENAME)
      if (rank[folder] > rank[layer]) {
        printf "%s: includes %s, from layer %s above %s\n", FILENAME, included, folder, layer
        violations++
      }
    }
    END {
      if (violations > 0) {
        printf "check-layers: %d include(s) against the layer order\n", violations
        exit 1
      }
    }' "${files[@]}" || status=$?
fi
[ "$status" -eq 0 ] || exit 1
echo "check-layers: ${#layers[@]} layers, every include goes down the order"
