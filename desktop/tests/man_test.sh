#!/bin/sh
# Formats a man page with groff, warnings on, and fails on any warning (groff
# itself exits 0 on them). Given a kov binary as well, checks that the page
# names kov help and every command that "kov help --complete" lists, and
# every option of each command in that command's own entry.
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

# The page as text, with the hyphens of options plain, its lines long enough
# that no option is broken at a line's end.
text=$(groff -man -Tutf8 -rLL=400n -P-cbou "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g')
table=$("$kov" help --complete)
commands=$(printf '%s\n' "$table" | cut -d' ' -f1 | tr '\n' ' ')
missing=0
mention() {
    if ! printf '%s\n' "$2" | grep -qE -e "(^|[^[:alnum:]-])$1([^[:alnum:]-]|\$)"; then
        echo "FAIL: $page does not mention $1${3:+ under $3}" >&2
        missing=$((missing + 1))
    fi
}
# The entry of a command under COMMANDS: from its tag (the command at the
# tag's indent) to the next command's, or to that of help.
entry() {
    printf '%s\n' "$text" | awk -v command="$1" -v commands="$commands help" '
        BEGIN { n = split(commands, names, " "); for (i = 1; i <= n; i++) known[names[i]] = 1 }
        /^COMMANDS/ { within = 1; next }
        /^[A-Z]/ { within = 0 }
        !within { next }
        /^       [^ ]/ && ($1 in known) { on = $1 == command }
        on { print }'
}
mention "kov help" "$text"
count=1
for command in $commands; do
    mention "kov $command" "$text"
    count=$((count + 1))
    words=$(printf '%s\n' "$table" | awk -v command="$command" '$1 == command { $1 = ""; print }')
    section=$(entry "$command")
    for word in $words; do
        option=${word%%=*}
        [ "$option" = --help ] || [ "$option" = -h ] && continue
        mention "$option" "$section" "kov $command"
        count=$((count + 1))
    done
done
for option in --version --help -h; do
    mention "$option" "$text"
    count=$((count + 1))
done
[ "$missing" -eq 0 ]
echo "ok: $page names the $count commands and options of kov help --complete, each option in its command's entry"
