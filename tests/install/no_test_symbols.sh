#!/bin/sh
# The programs carry no test code: no symbol of quorvane, kov or kov-print
# has Test in its name (or a name that begins with test), while the
# test-only library, looked at the same way, does, so that the look itself
# is known to see such names.
#   no_test_symbols.sh TEST_LIBRARY PROGRAM...
# Exits 77 (skipped) without nm.
set -eu

command -v nm >/dev/null 2>&1 || { echo "no nm here: skipped"; exit 77; }

# The demangled names of a file's symbols that name test code. Qt's own
# (QWidget::testAttribute, emitted from its headers in a debug build) are
# not ours.
test_symbols() {
    nm -C "$1" 2>/dev/null | sed -E 's/^[0-9a-fA-F]* *[A-Za-z?-] //' |
        grep -vE '^Q[A-Za-z0-9_]*::|@Qt_' | grep -E 'Test|(^|[^[:alpha:]])test' || true
}

control=$1
shift
[ -n "$(test_symbols "$control")" ] || { echo "FAIL: no test symbol seen in $control" >&2; exit 1; }

status=0
for program in "$@"; do
    found=$(test_symbols "$program")
    if [ -n "$found" ]; then
        echo "FAIL: $(basename "$program") carries test code:" >&2
        echo "$found" >&2
        status=1
    fi
done
exit $status
