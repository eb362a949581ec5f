#!/bin/sh
# A new user's first hour with the real program under Xvfb, keys only: New
# Folder by a bare name, then an Add of a file picked after typing a pattern
# with a directory in the chooser (which moves the working directory); then
# a folder named on the command line by a path relative to where the
# program starts, and an Add and a Delete into it.
#   xvfb_firsthour_test.sh QUORVANE KOV        (runs itself under its own Xvfb)
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/xvfb_lib.sh"
run_under_xvfb "$0" "$@"

app=
enter_work_dir
: > WIN.INI
mkdir docs cabinet
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Lease\r\n\r\nThe lease ends in July.\r\n' > docs/LEASE.TXT
printf 'To: Cy\r\nFrom: Di\r\nSubject: Rates\r\n\r\nThe rates go up.\r\n' > docs/RATES.TXT

# Any box up now is one the user would have to answer.
no_box() { no_window '^Error$'; }
listed() { "$kov" list "$1" --columns id,subject | grep -q "$2"; }
program_ended() { ! kill -0 "$app"; }

# Adds the file of the chooser's directory named $2 with the keys a user
# presses, into the folder of the main window $1; with $3, the pattern
# typed first, which lists another directory.
add_by_keys() {
    press "$1" alt+a
    chooser=$(dialog "Add Document to Folder")
    [ -z "${3:-}" ] || choose "$chooser" "$3"
    choose "$chooser" "$2"
    box=$(dialog "Add Document to Folder" "$chooser")
    press "$box" Return
    wait_for "the Add Document dialog to close" is_gone "$box"
}

leave() {
    press "$1" alt+f x
    wait_for "Exit to end the program" program_ended
    app=
}

start_window_manager

# New Folder "Office" from the directory the program starts in.
"$program" >"$work/out.log" 2>&1 &
app=$!
wait_for "the main window" main_window
window=$(main_window)
press "$window" alt+f n
box=$(dialog "New Folder")
activate "$box"
xdotool type --delay 50 Office
press "$box" Return
wait_for "New Folder to close" is_gone "$box"
[ -f Office.KOV ] || fail "New Folder made no Office.KOV"
window=$(main_window "Quorvane - Office.KOV")

# The chooser lists docs/ once docs/*.* is typed; the file picked there is
# filed into Office.KOV, which stays where it was made.
add_by_keys "$window" LEASE.TXT 'docs/*.*'
wait_for "the Add to file LEASE.TXT into Office.KOV" listed Office.KOV Lease
no_box || {
    import -window root "$work/firsthour-box.png" 2>/dev/null
    fail "a box came up after the Add into Office.KOV"
}
[ ! -e docs/Office.KOV ] || fail "the Add made a folder in docs/"
grep -qx "DefaultFolder=$(pwd -P)/Office.KOV" WIN.INI || fail "DefaultFolder is not Office.KOV's absolute path"
leave "$window"

# quorvane REL.KOV, started in cabinet/: the chooser lists docs/ (the
# directory of the last Add), so the working directory moves again.
"$kov" new cabinet/REL.KOV >/dev/null || fail "kov new failed"
(cd cabinet && exec "$program" REL.KOV) >>"$work/out.log" 2>&1 &
app=$!
wait_for "the main window of REL.KOV" main_window "Quorvane - REL.KOV"
window=$(main_window "Quorvane - REL.KOV")
add_by_keys "$window" RATES.TXT
wait_for "the Add to file RATES.TXT into REL.KOV" listed cabinet/REL.KOV Rates
no_box || fail "a box came up after the Add into REL.KOV"
press "$window" alt+f d
box=$(dialog "Delete Document")
activate "$box"
xdotool type --delay 50 1
press "$box" Tab Tab Return
marked() { [ "$(od -An -tu2 -j$((260 + 105)) -N2 cabinet/REL.KOV | tr -d ' ')" = 1 ]; }
wait_for "Delete 1 to mark the document in REL.KOV" marked
no_box || fail "a box came up after the Delete in REL.KOV"
import -window root "$work/rel.png" 2>/dev/null || true
leave "$window"

for folder in Office.KOV cabinet/REL.KOV; do
    "$kov" check "$folder" >/dev/null || fail "kov check finds $folder damaged"
done
[ ! -e docs/REL.KOV ] || fail "the Add made a folder in docs/"
echo "PASS"
