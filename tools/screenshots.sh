#!/bin/sh
# The windows' pictures in docs/screenshots/, taken in an X session of their own from an installed
# prefix, so that the about box shows where an installed program lives rather than the build
# folder. In a mount namespace of its own an empty scratch folder stands at /opt, seen only by the
# programs started here; the picture taker, which is the program's windows driven from inside,
# goes there as /opt/marlquin/bin/marlquin and runs from there.
#   tools/screenshots.sh BUILD OUTPUT_FOLDER
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${MARLQUIN_IN_NAMESPACE:-}" ] && unshare --user --map-root-user --mount true 2>/dev/null; then
    MARLQUIN_IN_NAMESPACE=1 exec unshare --user --map-root-user --mount "$0" "$@"
fi
if [ -n "${MARLQUIN_IN_NAMESPACE:-}" ] && mount -t tmpfs tmpfs /opt 2>/dev/null; then
    prefix=/opt/marlquin
else
    echo "note: no mount namespace here, so the about box shows a scratch prefix" >&2
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    prefix=$scratch/marlquin
fi
install -D "$build/tools/screenshots/marlquin-screenshots" "$prefix/bin/marlquin"
"$source/tools/x-session.sh" "$prefix/bin/marlquin" "$out" "$source"
