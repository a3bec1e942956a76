#!/bin/bash
# bash completion for marlquin-cli, installed as cmake --install puts it and loaded by
# bash-completion's own loader: the verbs and options of the program's help, .obj files for the
# sources, folders for a folder option, the names of a choice, nothing for a number.
#   completion_test.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null || exit 1

# bash-completion looks in $XDG_DATA_DIRS/bash-completion/completions for a command it has not met.
source /usr/share/bash-completion/bash_completion
export XDG_DATA_DIRS="$work/prefix/share" PATH="$work/prefix/bin:$PATH"
__load_completion marlquin-cli || { echo "FAIL: bash-completion finds no completion for marlquin-cli"; exit 1; }
function=$(complete -p marlquin-cli | sed -n 's/.* -F \([^ ]*\) .*/\1/p')

mkdir -p "$work/models/sub" "$work/models/pictures"
touch "$work/models/a.obj" "$work/models/B.OBJ" "$work/models/notes.txt"
cd "$work/models" || exit 1

# The words offered for a command line typed up to its end, sorted, on one line.
offered() {
    COMP_LINE=$1
    COMP_POINT=${#1}
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" marlquin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

failures=0
while IFS='|' read -r line expected; do
    got=$(offered "$line")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: \"$line\" offers \"$got\", not \"$expected\""
        failures=$((failures + 1))
    fi
done <<'CASES'
marlquin-cli |animate convert export info obese render
marlquin-cli --v|--version
marlquin-cli co|convert
marlquin-cli convert |B.OBJ a.obj pictures sub
marlquin-cli convert -y -q |B.OBJ a.obj pictures sub
marlquin-cli convert --ou|--out-dir
marlquin-cli convert -o |pictures sub
marlquin-cli convert --out-dir p|pictures
marlquin-cli convert -t |0 1 2 4
marlquin-cli convert --threads |
marlquin-cli export --from |B.OBJ a.obj pictures sub
marlquin-cli render --fl|--flat
marlquin-cli render --view |front side three-quarter top
marlquin-cli render --view th|three-quarter
marlquin-cli convert --up |y z
marlquin-cli convert --stats |both mesh none scene
marlquin-cli animate --stats b|both
marlquin-cli animate --round-v|--round-vertices
marlquin-cli render --size |
marlquin-cli render -o |B.OBJ a.obj notes.txt pictures sub
marlquin-cli render --library |pictures sub
marlquin-cli animate |B.OBJ a.obj pictures sub
marlquin-cli animate -o |pictures sub
marlquin-cli animate --farm |print slurm
marlquin-cli animate --fps |
marlquin-cli animate --frames |
marlquin-cli animate --step |
marlquin-cli animate --allow|--allow-gaps
marlquin-cli animate --video |B.OBJ a.obj notes.txt pictures sub
CASES
[[ $failures -eq 0 ]] && echo ok
exit $((failures > 0))
