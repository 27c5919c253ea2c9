#!/usr/bin/env bash
# Checks the layer rule: a file of a layer folder includes no header of a
# layer listed after its own in TOVRIN_LAYERS (top-level CMakeLists.txt,
# lowest first). tests/, bench/ and fuzz/ may include anything.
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

declare -A rank
for i in "${!layers[@]}"; do
  rank[${layers[$i]}]=$i
done

violations=0
for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  own=${rank[$layer]}
  # A layer is the files directly in its folder; a sub-folder that is a layer
  # of its own (sources/vmt620 under sources) is checked as that layer.
  while IFS= read -r -d '' file; do
    while IFS= read -r included; do
      folder=$(dirname "$included")
      [ -n "${rank[$folder]+set}" ] || continue
      if [ "${rank[$folder]}" -gt "$own" ]; then
        echo "$file: includes $included, from layer $folder above $layer"
        violations=$((violations + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^">]*\)[">].*/\1/p' "$file")
  done < <(find "$layer" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
done

if [ "$violations" -gt 0 ]; then
  echo "check-layers: $violations include(s) against the layer order"
  exit 1
fi
echo "check-layers: ${#layers[@]} layers, every include goes down the order"
