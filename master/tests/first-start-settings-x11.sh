#!/usr/bin/env bash
# A first start whose settings name no database folder, under Xvfb and driven with xdotool: the
# settings dialog "Programmverwaltung" comes first; the folder typed and "Schließen" (Return)
# save it, and the start goes on to the administrator's dialog.
set -euo pipefail
exe=$1
. "$(dirname "$0")/x11-test-lib.sh" first-settings

printf '[DATABASE]\r\nDataBaseDir=\r\n[CONNECT]\r\nTCPIPPort=43310\r\n' >"$home/VarnelMaster.INI"
"$exe" --home "$home" >"$home/out.log" 2>&1 &
pid=$!

settings=$(window "Programmverwaltung") || fail "no settings dialog at a first start without a database folder"
xdotool search --onlyvisible --name "^Varnel Master - Olvenza\$" >/dev/null 2>&1 && fail "the administrator's dialog came before the settings"
xdotool windowfocus --sync "$settings"
xdotool type --delay 15 "$home/Daten/Default"
xdotool key Return

window "Varnel Master - Olvenza" >/dev/null || fail "the start did not go on after the settings were saved"
grep -q "DataBaseDir=$home/Daten/Default" "$home/VarnelMaster.INI" || fail "the database folder was not saved"
grep -q $'TCPIPPort=43310\r' "$home/VarnelMaster.INI" || fail "the port was not kept"
[ -f "$home/Daten/Default/TABLARO.sqlite" ] || fail "no database in the chosen folder"
echo "first start with settings: ok"
