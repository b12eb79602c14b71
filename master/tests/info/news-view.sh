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
if [ "$(id -u)" = 0 ]; then
  chown nobody "$home"
  chmod 700 "$home"
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups "${run[@]}"
fi
exec "${run[@]}"
