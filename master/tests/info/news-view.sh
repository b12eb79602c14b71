#!/usr/bin/env bash
# Runs the news-view test program ($1) on the test display as an unprivileged user: Qt WebEngine's
# sandbox refuses root. Skips (77) without a display.
set -euo pipefail
program=$1
display=${VARNEL_TEST_DISPLAY:-${DISPLAY:-}}
if [ -z "$display" ]; then
  echo "no display (VARNEL_TEST_DISPLAY) for the news view" >&2
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb
  QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu "$program")
if [ "$(id -u)" != 0 ]; then
  exec "${run[@]}"
fi
# nobody runs a copy it can reach: the build may lie in a folder only root may enter (/root).
copy=$(mktemp -d)
trap 'rm -rf "$home" "$copy"' EXIT
chmod 755 "$copy"
cp "$program" "$copy/"
chmod 755 "$copy/$(basename "$program")"
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$copy/$(basename "$program")"; then
  echo "nobody cannot reach the temporary folder $copy" >&2
  exit 77
fi
run[${#run[@]}-1]="$copy/$(basename "$program")"
chown nobody "$home"
chmod 700 "$home"
setpriv --reuid=nobody --regid=nogroup --clear-groups "${run[@]}"
