#!/bin/sh
# The README's layout table is the floor order: a file may include files of its own folder and of
# the folders listed above it, never of one listed below. Fails naming each include that runs up.
set -eu
top=$1
floors=$(sed -n '/^## Layout/,/^## /p' "$top/README.md" | sed -n 's/^| `\([a-z]*\)\/` |.*/\1/p' |
         grep -vx 'tools\|bench\|tests\|examples\|docs\|packaging')
[ -n "$floors" ] || { echo "no floors found in the README's layout table"; exit 1; }
level() { echo "$floors" | grep -nx "$1" | cut -d: -f1; }
bad=0
for floor in $floors; do
  mine=$(level "$floor")
  for file in $(find "$top/$floor" -name '*.h' -o -name '*.cpp' | sort); do
    for used in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
      theirs=$(level "$used")
      [ -n "$theirs" ] || continue
      if [ "$theirs" -gt "$mine" ]; then
        echo "${file#"$top"/} includes $used/, a floor above $floor/"
        bad=1
      fi
    done
  done
done
[ "$bad" -eq 0 ] && echo "every include runs down: $(echo $floors | tr ' ' '<')"
exit "$bad"
