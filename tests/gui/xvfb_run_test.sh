#!/bin/sh
# The real program under Xvfb, driven with xdotool as a user would: make a
# folder from the File menu, add a file through the Add chooser, leave, and
# check the folder file.
#   xvfb_run_test.sh QUORVANE        (runs itself under xvfb-run)
set -eu

program=$(readlink -f "$1")
if [ -z "${QUORVANE_UNDER_XVFB:-}" ]; then
    QUORVANE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

# The real display, whatever platform the other tests were given.
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill "$wm" "$app" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export QUORVANE_WININI="$work/WIN.INI"
export XDG_RUNTIME_DIR="$work"
# Documents are filed as copies: no External Volume, the added file kept.
printf '[KOV]\nSETTINGS=57215\n' > WIN.INI
printf 'To: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures are in.\r\n' > MEMO.TXT

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$program" >"$work/out.log" 2>&1 &
app=$!

fail() {
    echo "FAIL: $*" >&2
    cat "$work/out.log" >&2
    exit 1
}

# The main window, once it is up; the start-up help opens beside it.
window=""
for i in $(seq 1 50); do
    window=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "no main window"

# Raise the window and give it the keyboard; a window that is active already
# gets no activation event, so nothing waits for one.
activate() {
    xdotool windowactivate "$1" >/dev/null 2>&1 || true
    sleep 0.3
}

press() {
    activate "$1"
    shift
    xdotool key --delay 80 "$@"
    sleep 0.5
}

# The dialog that comes up with this title, once it is up; with a second
# argument, another than that window (the Add chooser and the Add Document
# dialog share their title).
dialog() {
    for i in $(seq 1 50); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -v "^${2:-none}\$" | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.2
    done
    fail "no dialog \"$1\""
}

press "$window" alt+f n
box=$(dialog "New Folder")
activate "$box"
xdotool type --delay 50 LETTERS
press "$box" Return
[ -f LETTERS.KOV ] || fail "New Folder made no LETTERS.KOV"

press "$window" alt+a
chooser=$(dialog "Add Document to Folder")
activate "$chooser"
xdotool key ctrl+a
xdotool type --delay 50 MEMO.TXT
press "$chooser" Return
box=$(dialog "Add Document to Folder" "$chooser")
press "$box" Return

press "$window" alt+f x
for i in $(seq 1 50); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$app" 2>/dev/null && fail "Exit did not end the program"

size=$(stat -c %s LETTERS.KOV)
expected=$((16644 + $(stat -c %s MEMO.TXT) + 1))
[ "$size" -eq "$expected" ] || fail "LETTERS.KOV is $size bytes, expected $expected"
# The first slot holds document 1; the data and the index entry hold the memo.
[ "$(od -An -tu2 -j260 -N2 LETTERS.KOV | tr -d ' ')" = 1 ] || fail "slot 1 holds no document 1"
grep -q "The figures are in." LETTERS.KOV || fail "the memo's bytes are not in the folder"
head -c 16644 LETTERS.KOV | grep -q "Budget" || fail "the index entry has no subject"
grep -qi "DefaultFolder=LETTERS.KOV" WIN.INI || fail "DefaultFolder was not written"
echo "PASS"
