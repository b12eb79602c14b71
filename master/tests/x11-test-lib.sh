# Sourced by the master's X11 scripts: a display of their own, a home of their own removed at the
# end (with the program of $pid stopped), and the helpers that find windows by title.
# Usage: . x11-test-lib.sh NAME   (NAME names the home folder below /tmp)
. "$(dirname "${BASH_SOURCE[0]}")/../../platform/testing/private-display.sh"
home=$(mktemp -d "/tmp/varnel-$1.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  stopPrivateDisplay
  rm -rf "$home"
}
trap cleanup EXIT
startPrivateDisplay

fail() { echo "FAIL: $*"; cat "$home/out.log" 2>/dev/null; exit 1; }

# The id of a visible window with exactly this title other than $2, waiting up to ten seconds.
window() {
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      [ "$id" != "${2:-}" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Waits up to ten seconds until no visible window has this title.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
