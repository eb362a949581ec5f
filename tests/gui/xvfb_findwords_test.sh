#!/bin/sh
# Find Words in the real program, by keys alone, under Xvfb with a window
# manager: Ctrl+F opens it, the hits follow the words typed (the window's
# picture changes with each query), Enter views the first hit, and the
# viewer shows the words found inverted: darker than the same document in
# the viewer of the View command.
#   xvfb_findwords_test.sh QUORVANE KOV     (runs itself under its own Xvfb)
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/xvfb_lib.sh"
run_under_xvfb "$0" "$@"

enter_work_dir
printf '[KOV]\nSETTINGS=57215\n' > WIN.INI
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures are in.\r\n' > MEMO.TXT
printf 'Subject: Toner order\r\n\r\nToner cartridges: we need toner cartridges, and more toner cartridges.\r\n' > TONER.TXT
printf 'From: Cy\r\n\r\nThe cartridges of ink.\r\n' > INK.TXT
"$kov" new ONE >/dev/null
"$kov" add ONE.KOV MEMO.TXT TONER.TXT INK.TXT >/dev/null

start_window_manager
"$program" ONE.KOV >"$work/out.log" 2>&1 &
app=$!
wait_for "the main window" main_window 'Quorvane - ONE\.KOV'
window=$(main_window 'Quorvane - ONE\.KOV')

press "$window" ctrl+f
find=$(dialog "Find Words")
shot() { import -window "$find" "$1" 2>/dev/null; }
# Two shots in a row alike: the window has drawn what it shows.
settled() { shot now.png && ! differs last.png now.png || { cp now.png last.png && false; }; }
changed_from() { shot now.png && differs "$1" now.png; }
shot last.png
wait_for "the window to settle" settled
cp now.png empty.png

activate "$find"
xdotool type --delay 60 "cartr"
wait_for "the hits of a word being typed" changed_from empty.png
wait_for "the window to settle after the first word" settled
cp now.png two.png
xdotool type --delay 60 "idges toner"
wait_for "the hits to follow the second word" changed_from two.png
wait_for "the window to settle after the second word" settled

# Enter views the best hit, with its words inverted.
press "$find" Return
viewer=$(dialog "View Document - 1 of 1")
darkness() { convert "$1" -colorspace gray -format '%[fx:int(1000*(1-mean))]' info:; }
vshot() { import -window "$viewer" "$1" 2>/dev/null; }
vsettled() { vshot now.png && ! differs vlast.png now.png || { cp now.png vlast.png && false; }; }
vshot vlast.png
wait_for "the viewer to settle" vsettled
cp now.png marked.png
press "$viewer" Escape
wait_for "the viewer to close" is_gone "$viewer"
press "$find" Escape
wait_for "the Find Words window to close" is_gone "$find"

# The same document (the second row) in the plain viewer: nothing inverted.
press "$window" Down Down Return
viewer=$(dialog "View Document - 1 of 1")
vshot vlast.png
wait_for "the plain viewer to settle" vsettled
cp now.png plain.png
press "$viewer" Escape
wait_for "the plain viewer to close" is_gone "$viewer"
marked=$(darkness marked.png)
plain=$(darkness plain.png)
[ "$marked" -gt $((plain + 10)) ] || fail "the words found are not inverted: darkness $marked against $plain"

press "$window" alt+f x
program_ended() { ! kill -0 "$app"; }
wait_for "Exit to end the program" program_ended
echo "PASS"
