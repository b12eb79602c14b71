#!/usr/bin/env bash
# The real agent against the real master under Xvfb: a registered agent signs in (its stored
# reply appears), notices when the master goes away, and signs in again when the master is back;
# SIGTERM runs its closing steps (the stored reply is removed).
set -euo pipefail
master=$1 client=$2
. "$(dirname "$0")/../../platform/testing/private-display.sh"
base=44700
guid="{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}"
work=$(mktemp -d /tmp/varnel-client-signin.XXXXXX)
masterPid= clientPid=
cleanup() {
  [ -n "$clientPid" ] && kill "$clientPid" 2>/dev/null || true
  [ -n "$masterPid" ] && kill "$masterPid" 2>/dev/null || true
  stopPrivateDisplay
  rm -rf "$work"
}
trap cleanup EXIT
startPrivateDisplay
fail() { echo "FAIL: $*"; for log in "$work"/*.log "$work"/client/execerror.txt; do [ -f "$log" ] && { echo "== $log"; cat "$log"; }; done; exit 1; }

# Waits up to twenty seconds (a loaded CI machine) for a condition given as a command.
waitFor() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}
signInWindow() { xdotool search --onlyvisible --name "^Varnel Master - Olvenza\$" 2>/dev/null | head -1; }
hasSignInWindow() { [ -n "$(signInWindow)" ]; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$base") 2>/dev/null; }

startMaster() {
  "$master" --home "$work/master" >>"$work/master.log" 2>&1 &
  masterPid=$!
  waitFor hasSignInWindow || fail "no sign-in window of the master"
  local id; id=$(signInWindow)
  xdotool windowfocus --sync "$id"
  xdotool type --delay 15 chef; xdotool key Tab; xdotool type --delay 15 geheim; xdotool key Return
  waitFor listening || fail "the master does not listen on $base"
}

stopMaster() {
  kill -TERM "$masterPid"; wait "$masterPid" || true; masterPid=
}

mkdir -p "$work/master" "$work/client"
printf '[CONNECT]\r\nTCPIPPort=%s\r\n' "$base" >"$work/master/VarnelMaster.INI"
echo geheim | "$master" --home "$work/master" --create-admin chef >>"$work/master.log" 2>&1 || fail "no administrator"
startMaster

printf '[CONNECT]\r\nSrvAddress=127.0.0.1\r\nSrvPort=%s\r\nRegister=1\r\n[ROOM]\r\nRoomSign=Raum 1\r\n[IDENT]\r\nClientSign=PC01\r\nClientGUID=%s\r\n[DEBUG]\r\nISDEBUG=1\r\n' \
  "$base" "$guid" >"$work/client/VarnelClient.ini"
reply="$work/client/data/$guid.dat"
"$client" --home "$work/client" >"$work/client.log" 2>&1 &
clientPid=$!
waitFor test -s "$reply" || fail "the agent did not sign in"

stopMaster
waitFor grep -q "CONNECT ERROR" "$work/client/execerror.txt" || fail "the agent did not notice the outage"
rm -f "$reply"
startMaster
waitFor test -s "$reply" || fail "the agent did not sign in again after the outage"

kill -TERM "$clientPid"
status=0
wait "$clientPid" || status=$?
clientPid=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
[ ! -e "$reply" ] || fail "the stored reply was not removed on closing"
stopMaster
echo "sign-in with the real master: ok"
