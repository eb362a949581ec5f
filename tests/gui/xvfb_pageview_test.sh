#!/bin/sh
# The viewer's page view in the real program, by the keys alone: View, the
# Page button's key, the page drawn (not blank), Page Down to the next page,
# zoom in, and back to the text.
#   xvfb_pageview_test.sh QUORVANE KOV
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
. "$here/xvfb_lib.sh"
run_under_xvfb "$0" "$@"

enter_work_dir
printf '[KOV]\nSETTINGS=57215\n' > WIN.INI
python3 "$here/make_letter_pdf.py" LETTER.PDF
"$kov" new LETTERS >/dev/null
"$kov" add LETTERS.KOV LETTER.PDF >/dev/null

start_window_manager
"$program" LETTERS.KOV >"$work/out.log" 2>&1 &
app=$!
wait_for "the main window" main_window "Quorvane - LETTERS.KOV"
window=$(main_window "Quorvane - LETTERS.KOV")
press "$window" alt+v
viewer=$(dialog "View Document - 1 of 1")

shot() { import -window "$viewer" "$1" 2>/dev/null; }
# The pixels of the viewer that are the square's red.
red() { convert "$1" -fx '(r>0.8 && g<0.25 && b<0.25) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:; }
# The topmost row that holds red, -1 for none.
# Where the red stands: its topmost row and its width.
red_top() {
    convert "$1" -fx '(r>0.8 && g<0.25 && b<0.25) ? 1 : 0' -trim -format '%Y' info: 2>/dev/null | tr -d '+'
}
red_width() { convert "$1" -fx '(r>0.8 && g<0.25 && b<0.25) ? 1 : 0' -trim -format '%w' info: 2>/dev/null; }
shot text.png
[ "$(red text.png)" = 0 ] || fail "the text view shows red before the page is asked for"

page_shown() { shot page.png && [ "$(red page.png)" -gt 500 ]; }
press "$viewer" alt+p
wait_for "the page to be drawn" page_shown
top1=$(red_top page.png)

# Page Down: the next page's square stands lower.
press "$viewer" Next
next_page() { shot page2.png && [ "$(red page2.png)" -gt 500 ] && [ "$(red_top page2.png)" -gt "$top1" ]; }
wait_for "Page Down to show the second page" next_page

# Zoom in: the square grows.
press "$viewer" Prior
first_again() { page_shown && [ "$(red_top page.png)" = "$top1" ]; }
wait_for "Page Up to show the first page again" first_again
width=$(red_width page.png)
press "$viewer" plus
zoomed() { shot zoom.png && [ "$(red_width zoom.png)" -gt $((width * 6 / 5)) ]; }
wait_for "+ to zoom in" zoomed

# The Page button's key again: the text comes back.
press "$viewer" alt+p
text_again() { shot back.png && [ "$(red back.png)" = 0 ]; }
wait_for "the text view to come back" text_again
press "$viewer" Escape
wait_for "the viewer to close" is_gone "$viewer"
echo "PASS"
