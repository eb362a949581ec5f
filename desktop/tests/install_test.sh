#!/bin/sh
# Installs the desktop files of a build into a temporary prefix and checks
# that each lands where the desktop looks for it, and that the MIME database
# of the prefix was built.
# usage: install_test.sh CMAKE BUILD_DIR
set -eu
cmake=${1:?usage: install_test.sh CMAKE BUILD_DIR}
build=${2:?usage: install_test.sh CMAKE BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A prefix of the kind of ~/.local.
prefix=$work/home/.local
"$cmake" --install "$build" --component desktop --prefix "$prefix" >/dev/null 2>&1

id=io.github.quorvane.Quorvane
mime=application-x-quorvane-folder
expected="share/applications/$id.desktop
share/mime/packages/$id.xml
share/metainfo/$id.metainfo.xml
share/icons/hicolor/scalable/apps/$id.svg
share/icons/hicolor/scalable/mimetypes/$mime.svg
share/man/man1/kov.1
share/man/man1/quorvane.1
share/bash-completion/completions/kov
share/mime/mime.cache
share/systemd/user/quorvane-inbox@.service"
for size in 16 24 32 48 64 128 256; do
    expected="$expected
share/icons/hicolor/${size}x$size/apps/$id.png
share/icons/hicolor/${size}x$size/mimetypes/$mime.png"
done
missing=0
for path in $expected; do
    if [ ! -s "$prefix/$path" ]; then
        echo "FAIL: $path was not installed" >&2
        missing=$((missing + 1))
    fi
done
[ "$missing" -eq 0 ]
if ! grep -q 'application/x-quorvane-folder' "$prefix/share/mime/types"; then
    echo "FAIL: the MIME database of the prefix lacks the folder type" >&2
    exit 1
fi
# The inbox unit runs the kov of the prefix it was installed into, from where
# systemd looks for that prefix: a package for /usr puts it in lib.
check_unit() {
    if ! grep -qxF "ExecStart=$2 watch \"%f\" \"\${FOLDER}\" \$OPTIONS" "$1" ||
        ! grep -qxF 'EnvironmentFile=%E/quorvane/inbox/%i.env' "$1"; then
        echo "FAIL: $1 does not run $2 watch on its instance's directory:" >&2
        cat "$1" >&2
        exit 1
    fi
}
check_unit "$prefix/share/systemd/user/quorvane-inbox@.service" "$prefix/bin/kov"
DESTDIR=$work/package "$cmake" --install "$build" --component desktop --prefix /usr >/dev/null 2>&1
check_unit "$work/package/usr/lib/systemd/user/quorvane-inbox@.service" /usr/bin/kov
echo "ok: $(echo "$expected" | wc -l) files installed under the prefix"
