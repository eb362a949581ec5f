#!/bin/sh
# Builds a MIME database from the folder file type in a temporary prefix and
# checks what xdg-mime makes of folder files and of other files there.
# usage: mime_test.sh PACKAGE.xml [KOV]
#   PACKAGE.xml  the shared-mime-info package for folder files
#   KOV          a kov binary; when given, the folder file is made by
#                "kov new", else its header is written here byte by byte
set -eu
package=${1:?usage: mime_test.sh PACKAGE.xml [KOV]}
kov=${2:-}
type=application/x-quorvane-folder
# A missing tool is named with the Debian package that brings it.
need() {
    command -v "$1" >/dev/null 2>&1 && return
    echo "FAIL: $1 is missing (Debian package $2)" >&2
    exit 1
}
need update-mime-database shared-mime-info
need xdg-mime xdg-utils
# xdg-mime asks gio, which reads the prefix's database, when the desktop is GNOME.
need gio libglib2.0-bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/share/mime/packages" "$work/home" "$work/files"
cp "$package" "$work/share/mime/packages/"
XDG_DATA_DIRS="$work/share" update-mime-database "$work/share/mime"

# A new folder: the 256-byte header (version 1, first index block at 256,
# 128 slots per block, a creation date, lastDocId 0) and one empty index
# block of 4 + 128 * 128 bytes. Integers are little-endian.
write_folder() {
    {
        printf '\001\000' # version
        printf '\000\001\000\000' # firstBlockPos 256
        printf '\200\000' # slotsPerBlock 128
        printf '\176\013\026' # created 2026-12-22
        head -c 245 /dev/zero # reserved, lastDocId 0, reserved
        head -c 16388 /dev/zero # the first index block
    } >"$1"
}

# A header that differs from a folder's in one word at pos $2.
write_near_folder() {
    write_folder "$1"
    # shellcheck disable=SC2059 # the word is given as printf escapes
    printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

if [ -n "$kov" ]; then
    # The name carries its extension: the temporary directory's own "."
    # would keep kov from adding one.
    QUORVANE_WININI=$work/WIN.INI "$kov" new "$work/files/LETTERS.KOV" >/dev/null
else
    write_folder "$work/files/LETTERS.KOV"
fi
size=$(wc -c <"$work/files/LETTERS.KOV")
if [ "$size" -ne 16644 ]; then
    echo "FAIL: the new folder is $size bytes, not 16644" >&2
    exit 1
fi
# The same bytes under other names: found by the glob in any case, and by
# the header alone where the name says nothing.
cp "$work/files/LETTERS.KOV" "$work/files/archive.kov"
cp "$work/files/LETTERS.KOV" "$work/files/Mixed.Kov"
cp "$work/files/LETTERS.KOV" "$work/files/letters-folder"
head -c 16644 /dev/urandom >"$work/files/random.bin"
head -c 16644 /dev/urandom >"$work/files/random"
# The version word alone is too weak: each of these differs from a folder
# header in one of the three words.
write_near_folder "$work/files/other-first-block" 2 '\000\002\000\000'
write_near_folder "$work/files/other-slots" 6 '\100\000'
write_near_folder "$work/files/other-version" 0 '\002\000'

failures=0
# file, whether it is a folder file
while read -r name folder; do
    got=$(env XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$work/share:/usr/share" \
        XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/files/$name")
    if [ "$folder" = yes ] && [ "$got" != "$type" ]; then
        echo "FAIL: $name is '$got', not $type" >&2
        failures=$((failures + 1))
    elif [ "$folder" = no ] && [ "$got" = "$type" ]; then
        echo "FAIL: $name, no folder file, is $type" >&2
        failures=$((failures + 1))
    else
        echo "ok: $name is $got"
    fi
done <<'CASES'
LETTERS.KOV yes
archive.kov yes
Mixed.Kov yes
letters-folder yes
random.bin no
random no
other-first-block no
other-slots no
other-version no
CASES
[ "$failures" -eq 0 ]
