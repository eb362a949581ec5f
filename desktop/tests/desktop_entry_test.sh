#!/bin/sh
# Validates the desktop entry with desktop-file-validate; hints and warnings
# count as failures too.
#
# SingleMainWindow came with version 1.5 of the desktop entry format;
# validators from before it (desktop-file-utils 0.26, Debian 12) refuse the
# key as unknown. Such a validator is recognised by a probe entry and then
# checks the entry without that one line, whose value is checked here.
# usage: desktop_entry_test.sh ENTRY
set -eu
entry=${1:?usage: desktop_entry_test.sh ENTRY}
# A missing tool is named with the Debian package that brings it.
need() {
    command -v "$1" >/dev/null 2>&1 && return
    echo "FAIL: $1 is missing (Debian package $2)" >&2
    exit 1
}
need desktop-file-validate desktop-file-utils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/probe.desktop" <<'PROBE'
[Desktop Entry]
Type=Application
Name=Probe
Exec=true
SingleMainWindow=true
PROBE

checked=$entry
if ! desktop-file-validate "$work/probe.desktop" >/dev/null 2>&1; then
    echo "desktop-file-validate predates SingleMainWindow; validating without that key"
    if ! grep -qx 'SingleMainWindow=true' "$entry"; then
        echo "FAIL: $entry has no line SingleMainWindow=true" >&2
        exit 1
    fi
    checked=$work/$(basename "$entry")
    grep -vx 'SingleMainWindow=true' "$entry" >"$checked"
fi
status=0
out=$(desktop-file-validate "$checked" 2>&1) || status=$?
if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL (status $status): $out" >&2
    exit 1
fi
echo "ok: $entry"
