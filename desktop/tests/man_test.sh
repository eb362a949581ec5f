#!/bin/sh
# Formats a man page with groff, warnings on, and fails on any warning (groff
# itself exits 0 on them). Given a kov binary as well, checks that the page
# names every command and option that "kov --help" and "kov help COMMAND"
# list, and kov help itself.
# usage: man_test.sh PAGE [KOV]
set -eu
page=${1:?usage: man_test.sh PAGE [KOV]}
kov=${2:-}
# A missing tool is named with the Debian package that brings it.
need() {
    command -v "$1" >/dev/null 2>&1 && return
    echo "FAIL: $1 is missing (Debian package $2)" >&2
    exit 1
}
need groff groff-base
out=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$out" ]; then
    echo "FAIL: groff warns about $page:" >&2
    echo "$out" >&2
    exit 1
fi
echo "ok: $page formats without warnings"
[ -n "$kov" ] || exit 0

# The page as text, with the hyphens of options plain.
text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g')
commands=$("$kov" --help | sed -n 's/^  kov \([a-z]*\) .*/\1/p')
# The options of the overview and of each command's own help.
options=$({
    "$kov" --help
    for command in $commands; do "$kov" help "$command"; done
} | grep -oE -e '(^|[ |[,])--?[a-z][a-z-]*' | sed 's/^[ |[,]//' | sort -u)
missing=0
mention() {
    if ! printf '%s\n' "$text" | grep -q -e "$1"; then
        echo "FAIL: $page does not mention $1" >&2
        missing=$((missing + 1))
    fi
}
count=0
for command in help $commands; do
    mention "kov $command"
    count=$((count + 1))
done
for option in $options --version --help; do
    mention "$option"
    count=$((count + 1))
done
[ "$missing" -eq 0 ]
echo "ok: $page names the $count commands and options of kov --help and --version"
