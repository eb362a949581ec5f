#!/bin/sh
# The inbox unit of an install into a home prefix, ~/.local of a home made
# here: it runs the installed kov, systemd finds it by its name after the
# README's lines that set up an inbox, and its command then files what lands
# in that inbox. Without systemd's tools only the unit's place and command are
# checked (exit 77, skipped).
#   installed_unit_test.sh CMAKE BUILD_DIR README
set -eu
cmake_command=$1
build=$2
readme=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DATA_DIRS DESTDIR
export QUORVANE_WININI="$work/WIN.INI"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
prefix=$HOME/.local
"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null 2>&1 || fail "install failed"
unit=$prefix/share/systemd/user/quorvane-inbox@.service
[ -s "$unit" ] || fail "no unit in $prefix/share/systemd/user"
grep -q "^ExecStart=$prefix/bin/kov watch " "$unit" || fail "the unit runs another kov: $(grep ExecStart "$unit")"

for tool in systemd-escape systemd-analyze; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "SKIP: no $tool to set up the inbox with and to verify the unit"
        exit 77
    fi
done

# The README's lines, from "mkdir" to "systemctl", with a folder and an inbox
# of a name with a blank.
lines=$(sed -n '/^mkdir -p ~\/.config\/quorvane\/inbox$/,/^systemctl --user enable/p' "$readme")
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 4 ] || fail "the README's inbox lines are not four: $lines"
setup=$(printf '%s\n' "$lines" | sed '$d' | sed 's|~/Scans|"$HOME/My Scans"|')
mkdir "$HOME/My Scans"
cd "$HOME"
"$prefix/bin/kov" new LETTERS.KOV >/dev/null || fail "kov new"
printf 'To: Ann\n\nfiled by the unit\n' >"$HOME/My Scans/memo.txt"
i=""
eval "$setup"
[ -n "$i" ] || fail "the README's lines set no instance"
service=$(printf '%s\n' "$lines" | tail -n 1 | sed 's/.* \(quorvane-inbox@\$i\.service\)$/\1/')
[ "$service" = 'quorvane-inbox@$i.service' ] || fail "the README starts another unit: $service"

# The unit's command as the manager runs it: the specifiers of the instance
# (%f the directory, %I the instance unescaped), FOLDER and OPTIONS from the
# environment file, in the home directory. --once ends the watch.
command=$(sed -n 's/^ExecStart=//p' "$unit")
directory=$(systemd-escape --unescape --path "$i")
instance=$(systemd-escape --unescape "$i")
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
command=$(printf '%s' "$command" | sed -e "s|\"%f\"|$(quote "$directory")|g" \
    -e "s|\"%I\"|$(quote "$instance")|g")
echo 'OPTIONS=--once' >>"$HOME/.config/quorvane/inbox/$i.env"
(set -a && . "$HOME/.config/quorvane/inbox/$i.env" && eval "$command") >"$work/watch.out" 2>&1 ||
    fail "the unit's command failed: $command: $(cat "$work/watch.out")"
"$prefix/bin/kov" list LETTERS.KOV --columns=to | grep -q Ann || fail "nothing was filed by the unit's command"
[ -f "$HOME/My Scans/Filed/memo.txt" ] || fail "the filed file was not moved into Filed/"

# systemd finds the unit by its name and checks it: the command is there, and
# its manual page, when man is there to tell.
man=no
command -v man >/dev/null 2>&1 && man=yes
MANPATH=$prefix/share/man systemd-analyze --user --man=$man verify "quorvane-inbox@$i.service" >"$work/verify" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$work/verify")"
[ ! -s "$work/verify" ] || fail "systemd-analyze verify warns: $(cat "$work/verify")"
echo "PASS"
