#!/bin/sh
# The real program follows the folder it has open: under Xvfb with a window
# manager, kov files into and marks documents of the open folder from
# outside, and the window shows each change on its own, without a key or a
# click. Each change must show in the screenshots; the last view must be the
# one the window paints afresh.
#   xvfb_follow_test.sh QUORVANE KOV     (runs itself under its own Xvfb)
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/xvfb_lib.sh"
run_under_xvfb "$0" "$@"

enter_work_dir
: > WIN.INI
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures are in.\r\n' > MEMO.TXT
printf 'To: Cy\r\nFrom: Di\r\nSubject: Lease\r\n\r\nFrom outside.\r\n' > LEASE.TXT
"$kov" new ONE >/dev/null
"$kov" add ONE.KOV MEMO.TXT >/dev/null

start_window_manager
"$program" ONE.KOV >"$work/out.log" 2>&1 &
app=$!
wait_for "the main window" main_window 'Quorvane - ONE\.KOV'
window=$(main_window 'Quorvane - ONE\.KOV')
# The window is in front once, before anything changes; from here on the
# script presses no key and clicks nothing until the last check.
activate "$window"

shot() { import -window "$window" "$1" 2>/dev/null; }
# Two shots in a row alike: the window has painted what it shows.
settled() { shot now.png && ! differs last.png now.png || { cp now.png last.png && false; }; }
changed_from() { shot now.png && differs "$1" now.png; }

shot last.png
wait_for "the window to settle" settled
cp now.png one.png

"$kov" add ONE.KOV LEASE.TXT >/dev/null || fail "kov add failed"
wait_for "the window to show the document kov filed, without a key" changed_from one.png
wait_for "the window to settle after the add" settled
cp now.png two.png

"$kov" delete ONE.KOV 1 >/dev/null || fail "kov delete failed"
wait_for "the window to show the mark kov made, without a key" changed_from two.png
wait_for "the window to settle after the mark" settled
cp now.png marked.png
[ "$(xdotool getactivewindow)" = "$window" ] || fail "the window lost the front while it followed the folder"

# What the window followed is what it paints afresh: the About box covers
# it and goes, and the window is repainted whole.
press "$window" alt+f b
about=$(dialog "About KOV")
press "$about" Escape
wait_for "the About box to close" is_gone "$about"
activate "$window"
shot last.png
wait_for "the window to settle after the About box" settled
differs marked.png now.png && fail "the followed view differs from the view painted afresh"

press "$window" alt+f x
program_ended() { ! kill -0 "$app"; }
wait_for "Exit to end the program" program_ended
listed=$("$kov" list ONE.KOV --columns id,to)
echo "$listed" | grep -q '^ *2 *Cy' || fail "kov's document is not in the folder: $listed"
echo "PASS"
