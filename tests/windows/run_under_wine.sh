#!/usr/bin/env bash
# Runs the cross-compiled host test under wine in a fresh, private wine prefix:
#   run_under_wine.sh host_windows_test.exe KivoPlayer.exe
# Ends with 77 (skipped) only when wine cannot run a program at all here.
set -uo pipefail
test_exe=$1
player=$2
wine=$(command -v wine || command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "wine is not installed: the Windows host was built but not run"
  exit 77
fi
prefix=$(mktemp -d)
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1; rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
ready=$("$wine" "$test_exe" --ready 2>/dev/null || true)
if [[ $ready != *kivo-wine-ready* ]]; then
  echo "wine cannot start a program here: the Windows host was built but not run"
  exit 77
fi
"$wine" "$test_exe" "$(winepath -w "$player" 2>/dev/null || echo "$player")"
