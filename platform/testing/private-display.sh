# Sourced by the X11 test scripts. startPrivateDisplay starts an Xvfb of the test's own
# (1280x1024) and exports DISPLAY; the server ends with the script (stopPrivateDisplay, called by
# the script's cleanup). Xvfb picks a free display number itself (-displayfd), so tests started at
# the same moment never share a display, and a test that types and clicks runs beside the others.
privateDisplayPid=
startPrivateDisplay() {
  command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
  local numberFile number=
  numberFile=$(mktemp /tmp/varnel-display.XXXXXX)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  privateDisplayPid=$!
  # The number and its line end are written once the server accepts connections.
  for _ in $(seq 200); do
    if [ "$(wc -l <"$numberFile")" -ge 1 ]; then number=$(head -1 "$numberFile"); break; fi
    kill -0 "$privateDisplayPid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$numberFile"
  [ -n "$number" ] || { echo "Xvfb did not start"; stopPrivateDisplay; exit 1; }
  export DISPLAY=":$number"
}
stopPrivateDisplay() {
  if [ -n "$privateDisplayPid" ]; then
    kill "$privateDisplayPid" 2>/dev/null || true
    wait "$privateDisplayPid" 2>/dev/null || true
  fi
  privateDisplayPid=
}
