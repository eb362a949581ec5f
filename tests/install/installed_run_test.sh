#!/bin/sh
# The installed programs, from the installed tree alone: install the build
# into a temporary prefix, answer --version from both programs, then start
# the installed quorvane under Xvfb with a folder named as a file manager
# names it (a file:// URL) and see that it opens the folder, and that the
# help files are found (the Getting Started window at start, Quorvane Help
# on F1).
#   installed_run_test.sh CMAKE BUILD_DIR      (runs itself under xvfb-run)
set -eu

if [ -z "${QUORVANE_UNDER_XVFB:-}" ]; then
    QUORVANE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

cmake_command=$1
build=$2
work=$(mktemp -d)
app=""
wm=""
trap 'kill $app $wm 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/out.log" ] && cat "$work/out.log" >&2
    exit 1
}

# Waits up to ten seconds for a window whose name matches; prints its id.
wait_window() {
    for i in $(seq 1 50); do
        found=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.2
    done
    return 1
}

prefix="$work/prefix"
DESTDIR="" "$cmake_command" --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
for f in bin/quorvane bin/kov share/quorvane/KOV.HLP share/quorvane/KOVNOTES.HLP \
         share/quorvane/kov_strt.hlp share/quorvane/WINHELP.HLP \
         lib/quorvane/libquorvane-readers.so libexec/quorvane/kov-print; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done

[ "$("$prefix/bin/quorvane" --version)" = "Quorvane 2.17.1" ] || fail "quorvane --version"
[ "$("$prefix/bin/kov" --version)" = "Quorvane 2.17.1" ] || fail "kov --version"

# Nothing of the build tree may be found: the installed copy runs from
# elsewhere, in a directory with no help files.
mkdir "$work/run"
cd "$work/run"
export QUORVANE_WININI="$work/WIN.INI"
export XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
printf '[KOV]\nSETTINGS=57215\n' > "$QUORVANE_WININI"
mkdir "$work/my docs"
"$prefix/bin/kov" new "$work/my docs/LETTERS.KOV" >/dev/null || fail "kov new"
# The installed kov finds its readers (a quoted-printable mail body is
# decoded by them) and its print helper.
export XDG_CACHE_HOME="$work/cache"
printf 'From: Ann\nSubject: Hello\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nHerr M=C3=BCller\n' \
    > "$work/mail.eml"
"$prefix/bin/kov" add "$work/my docs/LETTERS.KOV" "$work/mail.eml" >/dev/null || fail "kov add"
"$prefix/bin/kov" text "$work/my docs/LETTERS.KOV" 1 | grep -q 'Herr Müller' || fail "kov text found no readers"
"$prefix/bin/kov" print "$work/my docs/LETTERS.KOV" --pdf "$work/index.pdf" >/dev/null 2>&1 || fail "kov print"
[ "$(head -c 5 "$work/index.pdf")" = "%PDF-" ] || fail "kov print wrote no PDF"

openbox >/dev/null 2>&1 &
wm=$!
url="file://$(echo "$work/my docs/LETTERS.KOV" | sed 's/ /%20/g')"
"$prefix/bin/quorvane" "$url" >"$work/out.log" 2>&1 &
app=$!

main=$(wait_window "^Quorvane - $work/my docs/LETTERS.KOV\$") || fail "the folder of the URL did not open"
wait_window '^Getting Started with Quorvane$' >/dev/null || fail "the start-up help was not found"
# The start-up help takes the keyboard as it opens: F1 goes to the main
# window once that is active again.
helped=""
for attempt in 1 2 3 4 5; do
    for i in $(seq 1 25); do
        xdotool windowactivate "$main" >/dev/null 2>&1 || true
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break
        sleep 0.2
    done
    xdotool key F1
    if wait_window '^Quorvane Help$' >/dev/null; then helped=1; break; fi
done
[ -n "$helped" ] || fail "F1 found no help file"
echo "PASS"
