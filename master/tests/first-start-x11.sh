#!/usr/bin/env bash
# A new user's first start of the real program under Xvfb, driven with xdotool like a person:
# create the administrator (who is signed in with it, not asked again), stop the program with
# SIGTERM and find the settings, the registry copy and the account written; then start it again
# and sign in (a wrong password first).
set -euo pipefail
exe=$1
. "$(dirname "$0")/x11-test-lib.sh" first-start

typeInto() { # window id, then texts to type, separated by Tab
  local id=$1; shift
  xdotool windowfocus --sync "$id"
  local first=1
  for text in "$@"; do
    [ $first = 1 ] || xdotool key Tab
    first=0
    xdotool type --delay 15 "$text"
  done
  xdotool key Return
}

printf '[CONNECT]\r\nTCPIPPort=43300\r\n' >"$home/VarnelMaster.INI"
"$exe" --home "$home" >"$home/out.log" 2>&1 &
pid=$!

dialogTitle="Varnel Master - Olvenza"
admin=$(window "$dialogTitle") || fail "no dialog for the first administrator"
window "Varnel - Master 2.0" >/dev/null || fail "no main window behind the dialog"
typeInto "$admin" chef geheim geheim

gone "$dialogTitle" || fail "the administrator's dialog did not close"
sleep 0.5
xdotool search --onlyvisible --name "^$dialogTitle\$" >/dev/null 2>&1 \
  && fail "the sign-in asked for the password just chosen"
kill -0 "$pid" || fail "the program ended after the administrator was created"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
grep -q $'TCPIPPort=43300\r' "$home/VarnelMaster.INI" || fail "settings not saved on close"
grep -q $'DelByTeacher=1\r' "$home/VarnelMaster.INI" || fail "settings incomplete"
grep -q 'TCPIPPort=43300' "$home/Registry/HKEY_LOCAL_MACHINE/SOFTWARE/RADEVEZIZU/TABLARO/TEACHER/ENVIRO/values.ini" \
  || fail "no registry copy"
out=$(echo x | "$exe" --home "$home" --create-admin chef 2>&1) && fail "a second administrator was created"
echo "$out" | grep -q "existiert bereits" || fail "unexpected: $out"

# The next start asks for the sign-in.
"$exe" --home "$home" >>"$home/out.log" 2>&1 &
pid=$!
login=$(window "$dialogTitle") || fail "no sign-in dialog at the next start"
typeInto "$login" chef falsch
sleep 0.5
# The wrong password is refused with a message box; the sign-in stays.
box=$(window "Varnel - Olvenza 2.0") || fail "no message for a wrong password"
xdotool windowfocus --sync "$box"
xdotool key Return
gone "Varnel - Olvenza 2.0" || fail "the message box did not close"
xdotool search --onlyvisible --name "^$dialogTitle\$" >/dev/null || fail "the sign-in closed after a wrong password"
xdotool windowfocus --sync "$login"
xdotool key ctrl+a BackSpace
xdotool type --delay 15 geheim
xdotool key Return
gone "$dialogTitle" || fail "the sign-in did not close with the right password"
kill -0 "$pid" || fail "the program ended after the sign-in"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM at the second start"
echo "first start: ok"
