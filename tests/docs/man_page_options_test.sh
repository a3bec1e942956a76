#!/bin/sh
# A manual page keeps up with its program: every option the program's --help lists is in the page,
# every verb of its help has a section of its own (.SS VERB), and every option of the verb's
# --help (but the -h,--help each verb has) is named in that section.
#   man_page_options_test.sh PROGRAM PAGE.1
set -eu
program=$1
page=$2
text=$(mktemp)
trap 'rm -f "$text"' EXIT
# The page's text without roff's font changes and escapes.
sed -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\-/-/g' "$page" >"$text"

# The names in the "Options:" block of a help text ("  -t,--mesh-type INT ..."), one a line.
options() { awk '/^Options:/ {on = 1; next} /^[^ ]/ {on = 0} on && /^  -/ {print $1}' | tr ',' '\n'; }
verbs() { awk '/^Subcommands:/ {on = 1; next} /^[^ ]/ {on = 0} on && /^  [a-z]/ {print $1}'; }
section() { awk -v verb="$1" '/^\.SH / {on = 0} /^\.SS / {on = ($2 == verb)} on' "$text"; }
names() {  # OPTION: is it in the standard input, as a whole word?
    grep -qE -- "(^|[^A-Za-z0-9-])$1([^A-Za-z0-9-]|\$)"
}

missing=""
help=$("$program" --help)
for option in $(echo "$help" | options); do
    names "$option" <"$text" || missing="$missing\n  $option (in $program --help)"
done
for verb in $(echo "$help" | verbs); do
    if ! grep -q "^\.SS $verb\$" "$text"; then
        missing="$missing\n  a section for $verb"
        continue
    fi
    for option in $("$program" "$verb" --help | options); do
        case $option in -h | --help) continue ;; esac
        section "$verb" | names "$option" || missing="$missing\n  $option (in the section of $verb)"
    done
done
if [ -n "$missing" ]; then
    printf "%s does not name:$missing\n" "$page" >&2
    exit 1
fi
echo "ok: $page names every option of $program"
