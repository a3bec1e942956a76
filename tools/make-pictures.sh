#!/bin/sh
# Remakes the window program's pictures from the bundled figure with the project's own render
# command: the progress picture (704 x 576); and the program's icon in its sizes, drawn from the
# figure's mesh by tools/make-icon.py.
#   tools/make-pictures.sh [BUILD]     (default build/; needs POV-Ray 3.7)
set -eu
cd "$(dirname "$0")/.."
cli="${1:-build}/cli/marlquin-cli"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/figure.obj examples/figure.mtl examples/uvtest.png "$scratch/"
"$cli" render -t 4 --size 704x576 -o app/window/pictures/progress.png "$scratch/figure.obj"
python3 tools/make-icon.py app/window/pictures
