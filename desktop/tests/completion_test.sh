#!/bin/bash
# Drives the kov completion function as bash would, word by word, against a
# directory of folder files and a stand-in kov on PATH whose "list" prints a
# header line and three documents; its "help" is the real kov's, which tells
# the commands and their options.
# usage: completion_test.sh kov.bash KOV
set -u
script=$(realpath "${1:?usage: completion_test.sh kov.bash KOV}")
real_kov=$(realpath "${2:?usage: completion_test.sh kov.bash KOV}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/files/sub" "$work/files/more.kov.d"
cat >"$work/bin/kov" <<'FAKE'
#!/bin/sh
# list FOLDER --columns id, as kov prints it: the header, then the IDs.
[ "$1" = help ] && exec "$KOV_REAL" "$@"
echo "$*" >>"$KOV_CALLS"
[ "$1" = list ] && [ -f "$2" ] || exit 1
printf '      ID\n       1\n       2\n      17\n'
FAKE
chmod +x "$work/bin/kov"
(cd "$work/files" && touch LETTERS.KOV old.kov Mixed.Kov "My Letters.KOV" notes.txt report.pdf)
export PATH="$work/bin:$PATH" KOV_CALLS="$work/calls" KOV_REAL="$real_kov"
cd "$work/files" || exit 1

# shellcheck source=/dev/null
source "$script"

# The completions of the last word of a command line, sorted, one line. The
# line is cut into words as bash cuts it: at blanks, and each "=" a word of
# its own (as the default COMP_WORDBREAKS has it; a second argument of ""
# keeps --format=tsv one word, as a COMP_WORDBREAKS without "=" does). A word
# keeps its backslashes, as COMP_WORDS does.
complete_line() {
    local line=$1 breaks=${2-=} word="" i c
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == "\\" ]]; then
            word+=${line:i:2}
            ((i++))
        elif [[ $c == ' ' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=""
        elif [[ -n $breaks && $breaks == *"$c"* ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            COMP_WORDS+=("$c")
            word=""
        else
            word+=$c
        fi
    done
    # A line that ends in a break character has that character as its last
    # word, the one completed.
    [[ -z $breaks || $breaks != *"${line: -1}"* ]] && COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _kov
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ' -
}

failures=0
check() {
    local line=$1 expected=$2 got
    got=$(complete_line "$line" "${3-=}")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line' completes to '$got', not '$expected'" >&2
        failures=$((failures + 1))
    else
        echo "ok: '$line' -> '$got'"
    fi
}

folders='LETTERS.KOV Mixed.Kov My Letters.KOV more.kov.d old.kov sub'
# command line | expected completions
check 'kov ' '--help --version -h add check compact delete extract find help index info list new page print repair search text view watch'
check 'kov rep' 'repair'
check 'kov repair L' 'LETTERS.KOV'
check 'kov repair LETTERS.KOV --output o' 'old.kov'
check 'kov compact o' 'old.kov'
check 'kov de' 'delete'
check 'kov watch ' 'more.kov.d sub'
check 'kov watch sub ' "$folders"
check 'kov --v' '--version'
check 'kov list ' "$folders"
check 'kov list L' 'LETTERS.KOV'
check 'kov check o' 'old.kov'
check 'kov list LETTERS.KOV --columns ' 'all date from id name size subject to'
check 'kov list LETTERS.KOV --columns id,s' 'id,size id,subject'
check 'kov list --columns id ' "$folders"
check 'kov add LETTERS.KOV n' 'notes.txt'
check 'kov add LETTERS.KOV notes.txt r' 'report.pdf'
check 'kov add --subject Budget ' "$folders"
check 'kov add LETTERS.KOV --subject ' ''
check 'kov extract LETTERS.KOV ' '1 17 2'
check 'kov extract LETTERS.KOV 1' '1 17'
check 'kov extract LETTERS.KOV 2 -o r' 'report.pdf'
check 'kov page LETTERS.KOV ' '1 17 2'
check 'kov page LETTERS.KOV 2 --dpi 150 -o r' 'report.pdf'
check 'kov extract LETTERS.KOV 2 --drive s' 'sub'
check 'kov extract -o copy.doc LETTERS.KOV ' '1 17 2'
check 'kov delete old.kov ' '1 17 2'
check 'kov delete My\ Letters.KOV ' '1 17 2'
check 'kov view --width 60 LETTERS.KOV ' '1 17 2'
check 'kov view LETTERS.KOV 2 ' ''
check 'kov search LETTERS.KOV ' ''
check 'kov find LETTERS.KOV --l' '--limit'
check 'kov find LETTERS.KOV o' 'old.kov'
check 'kov print LETTERS.KOV --pdf r' 'report.pdf'
check 'kov delete absent.kov ' ''
check 'kov frobnicate ' ''
check 'kov list LETTERS.KOV --format ' 'columns json tsv'
check 'kov list LETTERS.KOV --format=' 'columns json tsv'
check 'kov list LETTERS.KOV --format=t' 'tsv'
check 'kov list LETTERS.KOV --columns=' 'all date from id name size subject to'
check 'kov list LETTERS.KOV --columns=id,' 'id,all id,date id,from id,id id,name id,size id,subject id,to'
check 'kov list LETTERS.KOV --columns=id,su' 'id,subject'
check 'kov list --columns=id ' "$folders"
check 'kov extract --drive=sub LETTERS.KOV ' '1 17 2'
check 'kov list LETTERS.KOV --columns=id --format=' 'columns json tsv'
check 'kov info LETTERS.KOV --format=' 'columns json tsv'
check 'kov search LETTERS.KOV --format=j' 'json'
check 'kov watch sub LETTERS.KOV --format=' 'columns json tsv'
check 'kov repair LETTERS.KOV --output=o' 'old.kov'
check 'kov add LETTERS.KOV --subject=' ''
# With "=" no break character, --format=tsv is one word, the option with it.
check 'kov list LETTERS.KOV --format=t' '--format=tsv' ''
check 'kov info LETTERS.KOV --format=' '--format=columns --format=json --format=tsv' ''
check 'kov list LETTERS.KOV --columns=id,s' '--columns=id,size --columns=id,subject' ''
check 'kov extract LETTERS.KOV 1 ' '1 17 2'
check 'kov extract LETTERS.KOV --all -d s' 'sub'
check 'kov help ' 'add check compact delete extract find index info list new page print repair search text view watch'
check 'kov info ' "$folders"

# Each command's options are the words kov help --complete gives it, its
# values named after "=" left out: all after "-", the long ones after "--",
# wherever the word stands.
while read -r command words; do
    all=$(printf '%s\n' $words | sed 's/=.*//' | LC_ALL=C sort | paste -sd' ' -)
    long=$(printf '%s\n' $all | grep -e '^--' | paste -sd' ' -)
    at="kov $command LETTERS.KOV"
    [[ $command == watch ]] && at="kov watch sub LETTERS.KOV"
    check "$at -" "$all"
    check "$at 2 --" "$long"
    check "kov $command --" "$long"
done < <("$real_kov" help --complete)
check 'kov help -' ''
check 'kov repair LETTERS.KOV -o o' 'old.kov'

# bash itself cuts a word at "=": the option is the word before it.
COMP_WORDS=(kov list LETTERS.KOV --format = t)
COMP_CWORD=5
COMPREPLY=()
_kov
if [[ ${COMPREPLY[*]} != tsv ]]; then
    echo "FAIL: '--format = t' completes to '${COMPREPLY[*]}', not 'tsv'" >&2
    failures=$((failures + 1))
fi

# The ID lists came from "kov list" of the folder named, quotes undone.
for expected in 'list LETTERS.KOV --columns id' 'list My Letters.KOV --columns id'; do
    if ! grep -qxF "$expected" "$KOV_CALLS"; then
        echo "FAIL: kov was never run as 'kov $expected'" >&2
        failures=$((failures + 1))
    fi
done
((failures == 0))
