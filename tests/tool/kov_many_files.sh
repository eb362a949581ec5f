#!/bin/sh
# Files a directory of 500 files of mixed sizes and names with find and xargs,
# extracts them all into one directory and compares every file with cmp.
set -eu
KOV=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVANE_WININI="$work/WIN.INI"
mkdir -p "$work/src/sub dir" "$work/out"
i=0
while [ $i -lt 500 ]; do
    case $((i % 4)) in
    0) name="src/report $i.txt" ;;
    1) name="src/sub dir/QUARTERLY$i.PDF" ;;
    2) name="src/-dash$i.doc" ;;
    *) name="src/n$i" ;;
    esac
    head -c $((i * 37 % 9000)) /dev/urandom > "$work/$name"
    i=$((i + 1))
done
cd "$work"
"$KOV" new F.KOV > /dev/null
find src -type f -print0 | xargs -0 "$KOV" add F.KOV -- > added
[ "$(wc -l < added)" -eq 500 ]
"$KOV" extract F.KOV --all -d out > written
[ "$(wc -l < written)" -eq 500 ]
# Each added file's ID and path, then the path its document was written to.
while IFS="$(printf '\t')" read -r id path; do
    target=$(sed -n "${id}p" written)
    cmp "$path" "$target"
done < added
[ "$(ls out | wc -l)" -eq 500 ]
"$KOV" list F.KOV --format=json | python3 -m json.tool > /dev/null
