#!/usr/bin/env bash
# make gallery: renders the bundled figure, the gallery's own models (examples/gallery/, made by
# examples/make_gallery_models.py) and a few freely licensed models of ../shared/corpus with the
# project's own render command into docs/gallery/, and writes the README's gallery table (between
# its gallery markers) with each model's triangles and render time.
#   tools/gallery.sh [BUILD]     (default build/; needs POV-Ray 3.7)
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${1:-build}/cli/marlquin-cli"
corpus=${CORPUS:-../shared/corpus}  # CORPUS=DIR for another copy
out=docs/gallery
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
cp examples/figure.obj examples/figure.mtl examples/uvtest.png "$scratch/"

# NAME SOURCE LICENCE [RENDER OPTIONS...]
models=(
  "figure|$scratch/figure.obj|the bundled example|"
  "teapot|$corpus/npm/teapot/teapot.obj|npm teapot 1.0.0, public domain|"
  "toyplane|$corpus/qt3d5-examples/exampleresources/assets/obj/toyplane.obj|Qt 3D examples, BSD-3-clause|"
  "trefoil|$corpus/qt3d5-examples/exampleresources/assets/obj/trefoil.obj|Qt 3D examples, BSD-3-clause|"
  "cheese-ball|$corpus/neverball-common/ball/cheese-ball/cheese-ball.obj|Neverball 1.6.0, GPL-2+|"
  "piano|examples/gallery/piano.obj|gloss black, made for the gallery|"
  "truck|examples/gallery/truck.obj|made for the gallery|"
  "pawn|examples/gallery/pawn.obj|Z-up, made for the gallery|--up z"
)
table="| picture | model | triangles | render time (320x240) |
|---|---|---|---|"
for entry in "${models[@]}"; do
  IFS='|' read -r name source licence options <<<"$entry"
  if [ ! -f "$source" ]; then echo "gallery: $source is missing, skipped" >&2; continue; fi
  triangles=$("$cli" info -q "$source" | sed -n 's/^triangles: //p')
  start=$(date +%s.%N)
  # shellcheck disable=SC2086 # the options are words
  "$cli" render -q -y --size 320x240 $options -o "$out/$name.png" "$source" >/dev/null
  seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  table+="
| ![$name]($out/$name.png) | $name ($licence)${options:+, $options} | $triangles | $seconds s |"
done

# The table replaces what stands between the markers.
awk -v table="$table" '
  /<!-- gallery -->/ { print; print table; skipping = 1; next }
  /<!-- \/gallery -->/ { skipping = 0 }
  !skipping { print }' README.md >"$scratch/README.md"
cp "$scratch/README.md" README.md
echo "gallery: $out and README.md"
