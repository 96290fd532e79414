#!/usr/bin/env bash
# The catalogue of the texts the player shows, for Qt's translation tools.
#   scripts/translations.sh update   rewrite translations/kivo.ts (and every kivo_LANG.ts) from src/
#   scripts/translations.sh check    fail when a catalogue is stale or a QML text is not marked
# The catalogues carry no line numbers (-locations none): an edit that moves a text does
# not change them, so they change only when a text does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
[ -x "$lupdate" ] || lupdate=$(command -v lupdate)

catalogues() {
  echo translations/kivo.ts
  ls translations/kivo_*.ts 2>/dev/null || true
}

run_lupdate() {
  # "$@": the catalogues to write.
  "$lupdate" -recursive src -extensions cpp,h,qml -locations none -no-obsolete -source-language en \
    -silent -ts "$@"
}

case "${1:-}" in
  update)
    # shellcheck disable=SC2046
    run_lupdate $(catalogues)
    ;;
  check)
    status=0
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    for ts in $(catalogues); do
      mkdir -p "$tmp/$(dirname "$ts")"
      cp "$ts" "$tmp/$ts"
    done
    (cd "$root" && "$lupdate" -recursive src -extensions cpp,h,qml -locations none -no-obsolete \
      -source-language en -silent -ts $(for ts in $(catalogues); do echo "$tmp/$ts"; done))
    for ts in $(catalogues); do
      if ! cmp -s "$ts" "$tmp/$ts"; then
        echo "$ts is stale: run scripts/translations.sh update and commit it." >&2
        diff -u "$ts" "$tmp/$ts" | head -40 >&2 || true
        status=1
      fi
    done
    python3 "$root/scripts/unmarked_texts.py" src || status=1
    exit "$status"
    ;;
  *)
    echo "usage: scripts/translations.sh update | check" >&2
    exit 2
    ;;
esac
