#!/bin/sh
# Remakes the window program's pictures from the bundled figure with the project's own render
# command: the progress picture (704 x 576) and the program's icon (256 x 256).
#   tools/make-pictures.sh [BUILD]     (default build/; needs POV-Ray 3.7)
set -eu
cd "$(dirname "$0")/.."
cli="${1:-build}/cli/marlquin-cli"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/figure.obj examples/figure.mtl examples/uvtest.png "$scratch/"
"$cli" render -t 4 --size 704x576 -o app/window/pictures/progress.png "$scratch/figure.obj"
"$cli" render -t 4 --size 256x256 -o app/window/pictures/marlquin.png "$scratch/figure.obj"
