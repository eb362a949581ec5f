# What the scripts that drive the real program under Xvfb share: they source
# this file. Each script first calls run_under_xvfb "$0" "$@", then
# enter_work_dir ($work, its scratch directory, where out.log is the
# program's output) and calls start_window_manager.

# Runs the command under an X server of its own and ends the server after
# it, with the command's status. The server picks a free display itself and
# writes its number (-displayfd): xvfb-run -a looks for a free number before
# it starts the server, so two tests that start together may take the same
# one, and one then talks to the other's screen and window manager.
with_own_xvfb() {
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb=$!
    deadline=$(($(date +%s) + 30))
    while [ ! -s "$displayfile" ]; do
        if ! kill -0 "$xvfb" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
            echo "FAIL: Xvfb did not start" >&2
            rm -f "$displayfile"
            exit 1
        fi
        sleep 0.1
    done
    display=$(tr -d '\n' <"$displayfile")
    rm -f "$displayfile"
    status=0
    DISPLAY=":$display" XAUTHORITY=/dev/null QUORVANE_UNDER_XVFB=1 "$@" || status=$?
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    exit "$status"
}

# Runs the calling script again under its own X server, unless it is there.
run_under_xvfb() {
    if [ -z "${QUORVANE_UNDER_XVFB:-}" ]; then
        with_own_xvfb "$@"
    fi
    # The real display, whatever platform the other tests were given.
    unset QT_QPA_PLATFORM
}

# Runs the calling script again on a session bus of its own (for the
# accessibility bus a screen reader talks on), unless it is on one.
run_on_own_session_bus() {
    if [ -z "${QUORVANE_UNDER_DBUS:-}" ]; then
        QUORVANE_UNDER_DBUS=1 exec dbus-run-session -- "$@"
    fi
}

# Makes the script's scratch directory $work and works in it, with the
# program's WIN.INI, runtime and cache directories there; at the exit the
# window manager and the program ($wm, $app) are ended and $work removed.
enter_work_dir() {
    work=$(mktemp -d)
    trap 'kill ${wm:-} ${app:-} 2>/dev/null || true; rm -rf "$work"' EXIT
    cd "$work"
    export QUORVANE_WININI="$work/WIN.INI"
    export XDG_RUNTIME_DIR="$work"
    export XDG_CACHE_HOME="$work/cache"
}

fail() {
    echo "FAIL: $*" >&2
    cat "$work/out.log" >&2 2>/dev/null || true
    exit 1
}

# Runs the command until it succeeds, for at most 30 seconds (a machine
# busy with other builds can take that long to start a window manager); what
# it waits for is named in the failure.
wait_for() {
    what=$1
    shift
    deadline=$(($(date +%s) + 30))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}

is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
is_shown() { xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1"; }
is_gone() { ! is_shown "$1"; }
# No visible window has a title that matches.
no_window() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
# The window manager answers for the desktops once it manages the screen.
wm_ready() { xdotool get_desktop; }
# The main window, by its title: "Quorvane" with no folder open, else the
# title given.
main_window() { xdotool search --onlyvisible --name "^${1:-Quorvane}\$" | head -n 1 | grep .; }

start_window_manager() {
    openbox >/dev/null 2>&1 &
    wm=$!
    wait_for "the window manager" wm_ready
}

# Raises the window and gives it the keyboard, and waits until it has it.
activate() {
    xdotool windowactivate "$1" >/dev/null 2>&1 || true
    wait_for "window $1 to be active" is_active "$1"
}

press() {
    activate "$1"
    shift
    xdotool key --delay 80 "$@"
}

# The dialog that comes up with this title, once it is up; with a second
# argument, another than that window (the Add chooser and the Add Document
# dialog share their title).
find_dialog() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -v "^${2:-none}\$" | head -n 1 | grep .
}
dialog() {
    wait_for "the dialog \"$1\"" find_dialog "$@"
    find_dialog "$@"
}

# Types into the name field of the chooser that is up, replacing what it
# holds, and presses Enter.
choose() {
    activate "$1"
    xdotool key ctrl+a
    xdotool type --delay 50 "$2"
    press "$1" Return
}

# Two screenshots that are not the same to the pixel.
differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
