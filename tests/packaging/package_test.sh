#!/usr/bin/env bash
# Builds the .deb of the build folder, checks it the way Debian would, unpacks it into a
# temporary root and starts the player from there with the demo catalogue:
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }
id=app.kivo_player.KivoPlayer

# 1. The package.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name 'kivo-player_*.deb' | head -1)
[ -n "$deb" ] || fail "no package in $work/out"
echo "built $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"

# 2. Its dependencies come from the libraries the programs link (dpkg-shlibdeps), plus
# what no linker sees.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libc6 libqt6quick6 libqt6gui6 libsqlite3-0 zlib1g libmpv2 qml6-module-qtquick-window \
  qml6-module-qtquick-shapes; do
  grep -qE "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted"
done

# 3. Lint-clean: no errors (warnings are printed).
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"

# 4. The files a desktop needs, and valid.
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$id.desktop
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry invalid"
grep -qx "Name=Kivo Player" "$desktop" || fail "the menu entry is not called Kivo Player"
icon=$(sed -n 's/^Icon=//p' "$desktop")
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 24 32 48 64 128 256 512; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}px icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "the ${size}px icon has another size"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metadata invalid"

# 5. The unpacked player uses its own library, not the build's.
library=$(ldd "$root/usr/bin/KivoPlayer" | awk '/libkivo_app/ {print $3}')
[ -n "$library" ] && [ "$(realpath "$library")" = "$(realpath "$root/usr/lib/kivo-player/libkivo_app.so")" ] || fail "KivoPlayer loads $library"

# 6. Started from the unpacked root under Xvfb with the demo catalogue.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
unset QT_QPA_PLATFORM
mkdir -p "$HOME"

# 7. The unpacked kivo-cli, with its catalogue commands and, loaded apart, its others.
cli=$root/usr/bin/kivo-cli
library=$(ldd "$cli" | awk '/libkivo_catalog/ {print $3}')
[ -n "$library" ] && [ "$(realpath "$library")" = "$(realpath "$root/usr/lib/kivo-player/libkivo_catalog.so")" ] || fail "kivo-cli loads $library"
# (Read whole before it is searched: grep -q stops reading at the first match, and the
# program writing the rest would fail on the closed pipe.)
summary=$("$cli" catalog demo) || fail "kivo-cli catalog demo failed"
grep -q '^Live channels: ' <<<"$summary" || fail "kivo-cli catalog demo printed: $summary"
[ "$("$cli" profile list 2>&1)" = "No profiles." ] || fail "kivo-cli profile list failed: $("$cli" profile list 2>&1)"
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$(dirname "$0")/start_packaged.sh" "$root/usr/bin/KivoPlayer" "$work"
