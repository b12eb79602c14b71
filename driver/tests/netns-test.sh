#!/usr/bin/env bash
# PktWarden with real packets: the host runs in the namespace of a pupil PC, a peer across a
# veth pair listens on ports 80 and 8081, and rule files loaded through the control socket
# drop and pass the PC's connections.
#   netns-test.sh PKTWARDEN PKTWARDEN-CTL
set -euo pipefail
pktwarden=$1 ctl_bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "this test needs root (network namespaces, iptables)" >&2; exit 1; }
source "$root/scripts/netns-pair.sh"

work=$(mktemp -d /tmp/pktwarden-netns.XXXXXX)
host_pid= peer_pid=
cleanup() {
  set +e
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
  netns_pair_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

netns_pair_create pkw
in_pc() { ip netns exec "$NETNS_PC" "$@"; }
ctl() { "$ctl_bin" --socket-dir "$work/run" "$@"; }
connects() { in_pc "$root/scripts/tcp-peer.py" connect "$NETNS_PEER_ADDR" "$1" 1; }
refused() { ! connects "$1"; }
queue_rules() { in_pc iptables -S | grep -c -- '-j NFQUEUE' || true; }
rules_file() { local f=$work/$1; shift; printf '%s\r\n' "$@" >"$f"; echo "$f"; }

ip netns exec "$NETNS_PEER" "$root/scripts/tcp-peer.py" serve 80 8081 >"$work/peer.log" &
peer_pid=$!
ip netns exec "$NETNS_PC" "$pktwarden" --socket-dir "$work/run" --queue-num 7 2>"$work/host.log" &
host_pid=$!
wait_for "$work/run/PktWarden"
wait_for "$work/peer.log"; for _ in $(seq 50); do grep -q ready "$work/peer.log" && break; sleep 0.1; done

check "control socket is root's with mode 0600" test "$(stat -c '%U %a' "$work/run/PktWarden")" = "root 600"
check "both ports answer before INIT" bash -c "$(declare -f connects in_pc); root=$root NETNS_PC=$NETNS_PC NETNS_PEER_ADDR=$NETNS_PEER_ADDR; connects 80 && connects 8081"
check "LOAD before INIT fails" test "$(ctl load /nonexistent || true)" = "0xC0000001"

check "INIT succeeds" ctl init
check "INIT installs one queue rule per direction" test "$(queue_rules)" = 2
check "a second INIT fails" test "$(ctl init || true)" = "0xC0000001"

drop80=$(rules_file drop80.rules "# the pupil PC's Internet lock" "DROP TCP OUT FROM ANY TO ANY:80")
check "LOAD of the drop rule" ctl load "$drop80"
# A reader of the log event, woken when the dropped SYN's line is posted.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(10)
print("woken" if s.recv(1) else "closed", flush=True)' "$work/run/PktWardenLogger" >"$work/event.log" 2>&1 &
event_pid=$!
sleep 0.2
check "port 80 is blocked" refused 80
check "port 8081 answers" connects 8081
wait "$event_pid" || true
check "the log event woke its reader" grep -q woken "$work/event.log"
log=$(ctl readlog || true)
syn_lines=$(grep -c '^DROP|2|TCP|OUT|10\.77\.0\.1:[0-9]*|10\.77\.0\.2:80|-S------$' <<<"$log" || true)
check "READ_LOG gives the line of each dropped SYN" test "$syn_lines" -ge 1 -a "$syn_lines" = "$(($(wc -l <<<"$log") - 1))"
check "READ_LOG ends with the empty-pool status" test "$(tail -1 <<<"$log")" = "0xC000009A"

check "UNLOAD" ctl unload
check "port 80 answers after UNLOAD" connects 80

pass_all=$(rules_file pass.rules "PASS TCP BOTH FROM ANY TO ANY NOLOG")
check "a PASS set before a DROP set does not shield" bash -c "'$ctl_bin' --socket-dir '$work/run' load '$pass_all' >/dev/null && '$ctl_bin' --socket-dir '$work/run' load '$drop80' >/dev/null"
check "port 80 is blocked by the second set" refused 80
ctl unload >/dev/null
shielded=$(rules_file shielded.rules "PASS TCP BOTH FROM ANY TO ANY:80 NOLOG" "DROP TCP OUT FROM ANY TO ANY:80")
check "LOAD of PASS and DROP in one file" ctl load "$shielded"
check "the PASS rule before the DROP rule shields port 80" connects 80
check "a file that cannot be read destroys the whole policy" test "$(ctl load "$work/missing.rules" || true)" = "0xC0000001"
ctl load "$drop80" >/dev/null
check "port 80 is blocked again" refused 80

check "DEINIT" ctl deinit
check "DEINIT removes every rule it installed" test "$(queue_rules)" = 0
check "port 80 answers after DEINIT" connects 80

check "INIT again puts the kept policy in force" ctl init
check "port 80 is blocked after the new INIT" refused 80
kill "$host_pid"; wait "$host_pid" || true; host_pid=
check "stopping the host removes its rules" test "$(queue_rules)" = 0
check "the host said why lines were written" grep -q '^PktWarden.sys : ' "$work/host.log"

if [ "$failures" -ne 0 ]; then
  echo "--- host log"; cat "$work/host.log"
  exit 1
fi
