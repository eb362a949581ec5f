#!/bin/sh
# An Add into a folder on a full file system, with the real program under
# Xvfb, keys only: the disk error box comes up, kov list still answers and
# the folder can be locked while it is up (no lock is held over a box), and
# once it is answered the folder is sound and takes the next Add. The file system is a small tmpfs of the
# test's own; where the test may not mount one it is skipped (77).
#   xvfb_diskfull_test.sh QUORVANE KOV        (runs itself under its own Xvfb)
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
script=$(readlink -f "$0")
# In a mount namespace of its own the tmpfs goes with the test, even when
# the test is killed.
if [ -z "${QUORVANE_OWN_MOUNTS:-}" ] && unshare -m --propagation private true 2>/dev/null; then
    QUORVANE_OWN_MOUNTS=1 exec unshare -m --propagation private "$script" "$@"
fi
. "$(dirname "$script")/xvfb_lib.sh"
run_under_xvfb "$script" "$@"

work=$(mktemp -d)
full="$work/full"
mkdir "$full"
app=
trap 'kill ${wm:-} ${app:-} 2>/dev/null || true; umount -l "$full" 2>/dev/null || true; rm -rf "$work"' EXIT
if ! mount -t tmpfs -o size=512k tmpfs "$full" 2>/dev/null; then
    echo "SKIP: no tmpfs may be mounted here"
    exit 77
fi
cd "$work"
export QUORVANE_WININI="$work/WIN.INI"
export XDG_RUNTIME_DIR="$work"
mkdir docs
printf '[KOV]\nDefaultPath=%s/docs\n' "$work" > WIN.INI
printf 'To: Ann\r\nSubject: Small\r\n\r\nA small note.\r\n' > docs/SMALL.TXT
{
    printf 'To: Bob\r\nSubject: Large\r\n\r\n'
    head -c 200000 /dev/zero | tr '\0' 'x'
} > docs/LARGE.TXT

"$kov" new "$full/FULL.KOV" >/dev/null || fail "kov new failed"
"$kov" add "$full/FULL.KOV" docs/SMALL.TXT >/dev/null || fail "kov add failed"
# Nothing more fits: a filler takes every free block.
dd if=/dev/zero of="$full/filler" bs=4096 2>/dev/null || true

start_window_manager
"$program" "$full/FULL.KOV" >"$work/out.log" 2>&1 &
app=$!
title="Quorvane - $full/FULL.KOV"
wait_for "the main window" main_window "$title"
window=$(main_window "$title")

add_large() {
    press "$window" alt+a
    chooser=$(dialog "Add Document to Folder")
    choose "$chooser" LARGE.TXT
    box=$(dialog "Add Document to Folder" "$chooser")
    press "$box" Return
}

add_large
error=$(dialog "Error")
import -window root "$work/diskfull-box.png" 2>/dev/null || true
[ -n "${QUORVANE_TEST_SHOTS:-}" ] && cp "$work/diskfull-box.png" "$QUORVANE_TEST_SHOTS/" 2>/dev/null || true
# While the box waits for the user, another program reads the folder.
timeout 5 "$kov" list "$full/FULL.KOV" --columns id,subject > listed.txt ||
    fail "kov list did not answer while the disk error box was up"
grep -q Small listed.txt || fail "kov list does not show the small document: $(cat listed.txt)"
# Nor would a writer wait (kov add, kov watch): no lock of any kind is held.
flock --nonblock --exclusive "$full/FULL.KOV" true || fail "the folder stays locked while the box is up"
press "$error" Return
wait_for "the disk error box to close" no_window '^Error$'
"$kov" check "$full/FULL.KOV" >/dev/null || fail "kov check finds the folder damaged after the failed Add"
"$kov" list "$full/FULL.KOV" --columns subject | grep -q Large && fail "the failed Add left a document"

# With room again the same Add files it, as document 2.
rm "$full/filler"
add_large
listed_large() { "$kov" list "$full/FULL.KOV" --columns id,subject | grep -q '^ *2 *Large'; }
wait_for "the Add to file LARGE.TXT as document 2" listed_large
"$kov" check "$full/FULL.KOV" >/dev/null || fail "kov check finds the folder damaged after the second Add"
press "$window" alt+f x
program_ended() { ! kill -0 "$app"; }
wait_for "Exit to end the program" program_ended
app=
echo "PASS"
