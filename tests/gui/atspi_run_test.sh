#!/bin/sh
# The real program as a screen reader reads it: under Xvfb with a session
# bus of its own and the accessibility bus, on a small folder made with kov,
# read with an AT-SPI client (atspi_check.py) that also drives it.
#   atspi_run_test.sh QUORVANE KOV     (runs itself under its own Xvfb and
#                                       dbus-run-session)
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
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures are in.\r\n' > MEMO.TXT
printf 'To: Carl\r\nSubject: Second\r\n\r\nGone.\r\n' > GONE.TXT
# To in UTF-8, From in Windows-1252: each cell reads as its line shows it.
printf 'To: Zo\303\253\r\nFrom: Jos\351\r\nSubject: Mixed\r\n\r\nBoth.\r\n' > MIXED.TXT
# A text longer than the viewer shows at once: every line must be reached;
# one word lies far down it.
i=1; while [ $i -le 80 ]; do
    if [ $i = 70 ]; then printf 'Line %d ledger\n' $i; else printf 'Line %d\n' $i; fi
    i=$((i + 1))
done > LONG.TXT
"$kov" new SMALL >/dev/null
"$kov" add SMALL.KOV MEMO.TXT GONE.TXT MIXED.TXT LONG.TXT >/dev/null
"$kov" delete SMALL.KOV 2 >/dev/null
"$kov" list SMALL.KOV > listing.txt

openbox >/dev/null 2>&1 &
wm=$!
deadline=$(($(date +%s) + 30))
until xdotool get_desktop >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "FAIL: no window manager" >&2; exit 1; }
    sleep 0.1
done
"$program" SMALL.KOV >"$work/out.log" 2>&1 &
app=$!
if ! /usr/bin/python3 "$here/atspi_check.py" SMALL.KOV listing.txt; then
    cat "$work/out.log" >&2
    exit 1
fi
