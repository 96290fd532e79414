#!/usr/bin/env bash
# Installs the Debian 12 packages the player, its tools and its tests need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

# clang with libclang-rt-14-dev: libFuzzer and the sanitizers of Debian's default clang
# (14) for the fuzz targets (scripts/fuzz.sh); llvm: the symbolizer of their reports.
packages=(
  cmake ninja-build g++ pkgconf git python3
  qt6-base-dev qt6-declarative-dev libqt6opengl6-dev qt6-base-dev-tools
  libmpv-dev libsqlite3-dev zlib1g-dev qcoro-qt6-dev libqrcodegencpp-dev libcpp-httplib-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtqml-models qml6-module-qtquick-shapes
  libexpat1-dev time
  # lupdate and lrelease for the interface's translations (scripts/translations.sh, cmake/translations.cmake)
  qt6-l10n-tools qt6-tools-dev
  chromium chromium-driver zbar-tools
  clang libclang-rt-14-dev llvm
  xvfb xauth xdotool openbox x11-utils libgl1-mesa-dri ffmpeg imagemagick curl locales fonts-dejavu-core dbus ccache
  # the Windows host, cross-compiled and run under wine; the Debian package and its checks
  g++-mingw-w64-x86-64-win32 wine wine64
  dpkg-dev file lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
