#!/usr/bin/env bash
# Renders the checked-in icons from kivo-player.svg: the PNG sizes of the desktop's icon
# theme and the Windows icon (seven sizes, the largest stored as PNG). Run it after
# changing the drawing and commit the results (needs librsvg2-bin and icoutils).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ico=$here/../../src/host/windows/kivo_player.ico
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "$here/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/kivo-player.svg" -o "$here/${size}x${size}/kivo-player.png"
done
small=()
for size in 16 24 32 48 64 128; do
  small+=("$here/${size}x${size}/kivo-player.png")
done
icotool -c -o "$ico" "${small[@]}" --raw="$here/256x256/kivo-player.png"
