#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from the SVG icon (they are kept
# in the repository, so that the build needs no SVG renderer). Needs
# rsvg-convert (package librsvg2-bin) and, for the Windows icon, convert
# (package imagemagick). Run again after changing the SVG.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
svg="$here/hicolor/scalable/apps/tq7420-console.svg"
for size in 16 22 24 32 48 64 128 256; do
  dir="$here/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$dir/tq7420-console.png"
done
# The Windows programs' icon, every size in one file (ImageMagick's convert).
sizes=()
for size in 16 24 32 48 64 128 256; do sizes+=("$here/hicolor/${size}x${size}/apps/tq7420-console.png"); done
convert "${sizes[@]}" "$here/../windows/tq7420-console.ico"
