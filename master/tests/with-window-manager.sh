#!/usr/bin/env bash
# Runs a test program ($@) on a private Xvfb under openbox, the way a teacher's desktop places,
# raises and focuses windows. Skips (77) when Xvfb or openbox is missing.
set -euo pipefail
command -v openbox >/dev/null || { echo "openbox missing"; exit 77; }
. "$(dirname "$0")/../../platform/testing/private-display.sh"
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  stopPrivateDisplay
  wait 2>/dev/null || true
}
trap cleanup EXIT
startPrivateDisplay
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
# openbox settles its focus for a moment after it took over; a window shown before then loses it.
sleep 1
QT_QPA_PLATFORM=xcb "$@"
