#!/usr/bin/env bash
# Converts every OBJ file under the given folders in every dialect with two builds of
# marlquin-cli and compares what they write, byte for byte. For refactors that must not change
# any output:  tools/compare-outputs.sh OLD-CLI NEW-CLI FOLDER...
set -euo pipefail
old=$1 new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
convert_all() {  # CLI OUT FOLDER...
    local cli=$1 out=$2
    shift 2
    find "$@" -name '*.obj' -type f -print0 | sort -z | while IFS= read -r -d '' obj; do
        for t in 0 1 2 4; do
            local dir="$out/t$t/$(printf '%s' "$obj" | md5sum | cut -c1-12)"
            mkdir -p "$dir"
            "$cli" convert -q -y -t "$t" -o "$dir" "$obj" >"$dir/stdout" 2>"$dir/stderr" || echo "exit $?" >"$dir/status"
        done
    done
}
# Both builds write into the same folder, so that the paths they print and write agree.
convert_all "$old" "$work/out" "$@" && mv "$work/out" "$work/old"
convert_all "$new" "$work/out" "$@" && mv "$work/out" "$work/new"
if diff -r "$work/old" "$work/new"; then
    echo "same output: $(find "$work/old" -type f | wc -l) files"
else
    status=1
fi
exit $status
