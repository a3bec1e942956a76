#!/bin/sh
# A manual page breaks no word across lines with a hyphen, so that option names (--frames-per-task)
# and file names are read and searched as they are: right after its .TH the page turns
# hyphenation off, and rendered narrow, every line that ends in a hyphen ends a word that holds
# that hyphen (POV-Ray, three-quarter).
#
#   tests/docs/man_page_hyphenation_test.sh PAGE.1[.gz]...
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
render() { # WIDTH PAGE: plain text, no overstrikes
  groff -man -Tascii -P-cbou -rLL="$1"n "$2" 2>/dev/null
}
scratch=$(mktemp -d /tmp/marlquin-man-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for given in "$@"; do
  [ -s "$given" ] || fail "$given is missing"
  page=$given
  case $given in *.gz) page=$scratch/page.1; gzip -dc "$given" > "$page" ;; esac
  awk '/^\.TH /{ getline next_line; if (next_line == ".nh") found = 1 } END { exit !found }' "$page" ||
    fail "$given: no .nh right after .TH"
  grep -q '^\.hy' "$page" && fail "$given: hyphenation is turned on again"
  render 2000 "$page" | tr -s ' \t' '\n\n' > "$scratch/words"
  for width in 40 52 65; do
    render "$width" "$page" | awk '
      broken != "" { sub(/^ +/, ""); split($0, w, /[ \t]+/); print broken w[1]; broken = "" }
      /[A-Za-z]-$/ { n = split($0, w, /[ \t]+/); broken = w[n] }' > "$scratch/joined"
    while read -r word; do
      grep -qF -- "$word" "$scratch/words" ||
        fail "$given at $width columns: a word is broken with a hyphen: $word"
    done < "$scratch/joined"
  done
done
echo "PASS: $# pages without hyphenation"
