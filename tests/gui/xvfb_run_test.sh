#!/bin/sh
# The real program under Xvfb, driven with xdotool as a user would: make a
# folder from the File menu, add a file through the Add chooser, leave, and
# check the folder file.
#   xvfb_run_test.sh QUORVANE        (runs itself under its own Xvfb)
set -eu

program=$(readlink -f "$1")
. "$(dirname "$(readlink -f "$0")")/xvfb_lib.sh"
run_under_xvfb "$0" "$@"

enter_work_dir
# A first start: an empty WIN.INI, so the Add dialog's options are the
# defaults, which file a copy and keep the original.
: > WIN.INI
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures are in.\r\n' > MEMO.TXT

start_window_manager
"$program" >"$work/out.log" 2>&1 &
app=$!

# The main window, once it is up; the start-up help opens beside it.
wait_for "the main window" main_window
window=$(main_window)

# No name yet: the box that says so takes Enter itself, and closes; the
# dialog beneath neither sees the key nor shows a second box.
press "$window" alt+f n
box=$(dialog "New Folder")
press "$box" Return
error=$(dialog "Error")
press "$error" Return
wait_for "Enter to close the message box over New Folder" no_window '^Error$'
[ -n "$(xdotool search --onlyvisible --name '^New Folder$' 2>/dev/null)" ] || fail "Enter on the box reached the dialog beneath"
activate "$box"
xdotool type --delay 50 LETTERS
press "$box" Return
wait_for "New Folder to close" is_gone "$box"
[ -f LETTERS.KOV ] || fail "New Folder made no LETTERS.KOV"

press "$window" alt+a
chooser=$(dialog "Add Document to Folder")
activate "$chooser"
xdotool key ctrl+a
xdotool type --delay 50 MEMO.TXT
press "$chooser" Return
box=$(dialog "Add Document to Folder" "$chooser")
press "$box" Return
wait_for "the Add Document dialog to close" is_gone "$box"

# kov, beside the program, files document 2 into the open folder; the
# program's Add gives the next one ID 3 and its Delete 2 marks kov's.
kov="$(dirname "$program")/kov"
printf 'To: Cy\r\n\r\nFrom the shell.\r\n' > SHELL.TXT
printf 'To: Di\r\n\r\nFrom the program.\r\n' > LATER.TXT
"$kov" add LETTERS.KOV SHELL.TXT >/dev/null || fail "kov add failed"
# While the chooser is up the menu bar shows no item chosen: its top rows
# look as they did before Add was pressed.
activate "$window"
import -window "$window" -crop 600x20+0+2 +repage bar-before.png 2>/dev/null
press "$window" alt+a
chooser=$(dialog "Add Document to Folder")
import -window "$window" -crop 600x20+0+2 +repage bar-during.png 2>/dev/null
[ "$(compare -metric AE bar-before.png bar-during.png null: 2>&1 | cut -d' ' -f1)" = 0 ] ||
    fail "the menu bar keeps Add drawn chosen while its dialog is up"
activate "$chooser"
xdotool key ctrl+a
xdotool type --delay 50 LATER.TXT
press "$chooser" Return
box=$(dialog "Add Document to Folder" "$chooser")
press "$box" Return
press "$window" alt+f d
box=$(dialog "Delete Document")
activate "$box"
xdotool type --delay 50 2
press "$box" Tab Tab Return
listed=$("$kov" list LETTERS.KOV --columns id,to)
echo "$listed" | grep -q '^ *3 *Di' || fail "the program's add did not get ID 3: $listed"
[ "$(od -An -tu2 -j$((260 + 128 + 105)) -N2 LETTERS.KOV | tr -d ' ')" = 1 ] || fail "Delete 2 did not mark kov's document 2"
[ "$(od -An -tu2 -j$((260 + 105)) -N2 LETTERS.KOV | tr -d ' ')" = 0 ] || fail "Delete 2 marked document 1"
[ "$(od -An -tu2 -j$((260 + 256 + 105)) -N2 LETTERS.KOV | tr -d ' ')" = 0 ] || fail "Delete 2 marked document 3"

# The wheel over the index scrolls it, and back: kov files forty more
# documents, the window reads them when it comes to the front, one notch
# down moves the rows, one notch up brings the first view back.
for k in $(seq 1 40); do printf 'To: N%s\r\n\r\nnumber %s\r\n' "$k" "$k" > "N$k.TXT"; done
"$kov" add LETTERS.KOV N*.TXT >/dev/null || fail "kov add of forty files failed"
# The window is active already: the About box takes it away, and closing
# the box brings it back to the front.
press "$window" alt+f b
about=$(dialog "About KOV")
press "$about" Escape
activate "$window"
xdotool mousemove --window "$window" 200 200
shot() { import -window "$window" "$1" 2>/dev/null; }
shot top.png
scrolled() { shot now.png && differs top.png now.png; }
unscrolled() { shot now.png && ! differs top.png now.png; }
xdotool click 5
wait_for "the wheel to scroll the index" scrolled
xdotool click 4
wait_for "the wheel to scroll the index back" unscrolled

# Help asked for inside a dialog comes up in front of it and takes the
# keys; Escape closes help, and the dialog is still there.
press "$window" alt+f s
settings=$(dialog "Settings")
press "$settings" F1
help=$(dialog "Quorvane Help")
[ "$(xdotool getactivewindow)" = "$help" ] || fail "help did not come to the front over the dialog"
xdotool key Escape
wait_for "Escape to close the help window" no_window '^Quorvane Help$'
[ -n "$(xdotool search --onlyvisible --name '^Settings$' 2>/dev/null)" ] || fail "closing help closed the dialog"
press "$settings" Escape

press "$window" alt+f x
program_ended() { ! kill -0 "$app"; }
wait_for "Exit to end the program" program_ended

size=$(stat -c %s LETTERS.KOV)
expected=$((16644 + $(stat -c %s MEMO.TXT) + $(stat -c %s SHELL.TXT) + $(stat -c %s LATER.TXT) + 3 + $(cat N*.TXT | wc -c) + 40))
[ "$size" -eq "$expected" ] || fail "LETTERS.KOV is $size bytes, expected $expected"
# The first slot holds document 1; the data and the index entry hold the memo.
[ "$(od -An -tu2 -j260 -N2 LETTERS.KOV | tr -d ' ')" = 1 ] || fail "slot 1 holds no document 1"
[ -f MEMO.TXT ] || fail "the first Add deleted the original"
grep -q "The figures are in." LETTERS.KOV || fail "the memo's bytes are not in the folder"
head -c 16644 LETTERS.KOV | grep -q "Budget" || fail "the index entry has no subject"
grep -qx "DefaultFolder=$(pwd -P)/LETTERS.KOV" WIN.INI || fail "DefaultFolder was not written as an absolute path"
echo "PASS"
