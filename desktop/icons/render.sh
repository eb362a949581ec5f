#!/bin/sh
# Renders the hicolor PNGs from the two SVG icons with rsvg-convert
# (librsvg2-bin). The PNGs are kept in the tree, so run this again after
# changing a drawing.
set -eu
cd "$(dirname "$0")"
id=io.github.quorvane.Quorvane
mime=application-x-quorvane-folder
for size in 16 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps" "hicolor/${size}x${size}/mimetypes"
    rsvg-convert -w "$size" -h "$size" "$id.svg" -o "hicolor/${size}x${size}/apps/$id.png"
    rsvg-convert -w "$size" -h "$size" "hicolor/scalable/mimetypes/$mime.svg" \
        -o "hicolor/${size}x${size}/mimetypes/$mime.png"
done
