#!/bin/sh
# The viewer's page view as a screen reader reads it: under Xvfb with a
# session bus of its own and the accessibility bus, a letter of two pages
# viewed and read with an AT-SPI client (atspi_pageview_check.py).
#   atspi_pageview_test.sh QUORVANE KOV
set -eu

program=$(readlink -f "$1")
kov=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
. "$here/xvfb_lib.sh"
if [ -z "${QUORVANE_UNDER_XVFB:-}" ]; then
    with_own_xvfb "$0" "$@"
fi
run_on_own_session_bus "$0" "$@"

unset QT_QPA_PLATFORM
enter_work_dir
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
printf '[KOV]\nSETTINGS=57215\n' > WIN.INI
python3 "$here/make_letter_pdf.py" LETTER.PDF
"$kov" new LETTERS >/dev/null
"$kov" add LETTERS.KOV LETTER.PDF >/dev/null

start_window_manager
"$program" LETTERS.KOV >"$work/out.log" 2>&1 &
app=$!
/usr/bin/python3 "$here/atspi_pageview_check.py" LETTERS.KOV LETTER.PDF || fail "the page view as a screen reader reads it"
