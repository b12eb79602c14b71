# Sourced by the X11 test scripts. startPrivateDisplay starts an Xvfb of the test's own
# (1280x1024) on the first free display from :300 and exports DISPLAY; the server ends with the
# script (stopPrivateDisplay, called by the script's cleanup). So a test that types and clicks
# runs beside the others. Two scripts may find the same number free at once: the X server's lock
# file decides, the loser's server exits and its script takes the next number. (Xvfb's own choice,
# -displayfd, is no way out: it makes its sockets before it takes the lock, and a loser can remove
# the winner's socket.) -noreset: a script may leave the display without any client for a moment
# (a program stopped and started again), and a server that resets then refuses connections.
privateDisplayPid=
startPrivateDisplay() {
  command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
  local display
  for display in $(seq 300 399); do
    [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    privateDisplayPid=$!
    if privateDisplayServes "$display"; then
      export DISPLAY=":$display"
      return 0
    fi
    stopPrivateDisplay
  done
  echo "no free display for Xvfb"
  exit 1
}
# Whether the server just started holds display $1 (its lock file names it) and answers.
privateDisplayServes() {
  local owner
  for _ in $(seq 200); do
    kill -0 "$privateDisplayPid" 2>/dev/null || return 1
    owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock" || true)
    if [ "$owner" = "$privateDisplayPid" ] && xdpyinfo -display ":$1" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}
stopPrivateDisplay() {
  if [ -n "$privateDisplayPid" ]; then
    kill "$privateDisplayPid" 2>/dev/null || true
    wait "$privateDisplayPid" 2>/dev/null || true
  fi
  privateDisplayPid=
}
