#!/usr/bin/env bash
# Renders krel.svg into the hicolor PNG sizes. Run by hand after changing the
# SVG and commit the PNGs: the build and CI use them as they are, so they need
# no SVG renderer (rsvg-convert comes from Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" krel.svg -o "hicolor/${size}x${size}/apps/krel.png"
done
