#!/usr/bin/env bash
# PktWarden with real packets: the host runs in the namespace of a pupil PC, a peer across a
# veth pair listens on ports 80 and 8081 (IPv4 and IPv6), and rule files loaded through the
# control socket drop and pass the PC's connections, those already open included.
#   netns-test.sh PKTWARDEN PKTWARDEN-CTL
set -euo pipefail
pktwarden=$1 ctl_bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "this test needs root (network namespaces, iptables)" >&2; exit 1; }
source "$root/scripts/netns-pair.sh"

work=$(mktemp -d /tmp/pktwarden-netns.XXXXXX)
host_pid= peer_pid= hold_pid=
cleanup() {
  set +e
  [ -n "$hold_pid" ] && kill "$hold_pid" 2>/dev/null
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
connects() { in_pc "$root/scripts/tcp-peer.py" connect "${2:-$NETNS_PEER_ADDR}" "$1" 1; }
refused() { ! connects "$@"; }
# The jumps to the filter's chain, of iptables (or of the program given).
queue_rules() { in_pc "${1:-iptables}" -S | grep -c -- '-j PKTWARDEN$' || true; }
# A connection kept open from the PC to a port of the peer (one at a time): hold_open PORT, then
# hold_send, which answers "echoed" or "cut".
hold_open() {
  coproc HOLD { in_pc "$root/scripts/tcp-peer.py" hold "$NETNS_PEER_ADDR" "$1"; }
  hold_pid=$HOLD_PID
  local line; read -r -t 30 line <&"${HOLD[0]}" && [ "$line" = open ]
}
hold_send() { local line; echo >&"${HOLD[1]}"; read -r -t 30 line <&"${HOLD[0]}"; echo "$line"; }
hold_close() { kill "$hold_pid" 2>/dev/null; wait "$hold_pid" 2>/dev/null || true; hold_pid=; }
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
# A request beyond the frame cap, then another on the same connection: both are answered.
oversized=$(python3 -c '
import socket, struct, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(10)
s.sendall(struct.pack("<III", 0x432220DC, 70000, 0) + b"\0" * 70000 + struct.pack("<III", 0x12345678, 0, 0))
replies = b""
while len(replies) < 16:
    chunk = s.recv(64)
    if not chunk: break
    replies += chunk
print(" ".join("0x%08X" % struct.unpack_from("<I", replies, at)[0] for at in range(0, len(replies), 8)))' "$work/run/PktWarden" 2>&1 || true)
check "a request beyond the frame cap gets invalid parameter, and the connection goes on" test "$oversized" = "0xC000000D 0xC00000BB"

check "INIT succeeds" ctl init
check "INIT installs one jump per direction" test "$(queue_rules)" = 2
check "INIT installs the IPv6 jumps too" test "$(queue_rules ip6tables)" = 2
check "a second INIT fails" test "$(ctl init || true)" = "0xC0000001"

drop80=$(rules_file drop80.rules "# the pupil PC's Internet lock" "DROP TCP OUT FROM ANY TO ANY:80")
check "LOAD of the drop rule" ctl load "$drop80"
# A reader of the log event, woken when the dropped SYN's line is posted; the SYN is sent once
# it is connected (a busy machine may take a while to start it).
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(60)
print("connected", flush=True)
print("woken" if s.recv(1) else "closed", flush=True)' "$work/run/PktWardenLogger" >"$work/event.log" 2>&1 &
event_pid=$!
for _ in $(seq 100); do grep -q connected "$work/event.log" && break; sleep 0.1; done
check "port 80 is blocked" refused 80
# The host may take the reader in only after that SYN's wake-up: more SYNs then.
for _ in $(seq 10); do grep -q woken "$work/event.log" && break; refused 80 || true; done
check "port 8081 answers" connects 8081
wait "$event_pid" || true
check "the log event woke its reader" grep -q woken "$work/event.log"
grep -q woken "$work/event.log" || { echo "--- event reader"; cat "$work/event.log"; }
log=$(ctl readlog || true)
syn_lines=$(grep -c '^DROP|2|TCP|OUT|10\.77\.0\.1:[0-9]*|10\.77\.0\.2:80|-S------$' <<<"$log" || true)
check "READ_LOG gives the line of each dropped SYN" test "$syn_lines" -ge 1 -a "$syn_lines" = "$(($(wc -l <<<"$log") - 1))"
check "READ_LOG ends with the empty-pool status" test "$(tail -1 <<<"$log")" = "0xC000009A"
check "port 80 is blocked for IPv6 too" refused 80 "$NETNS_PEER_ADDR6"
check "port 8081 answers over IPv6" connects 8081 "$NETNS_PEER_ADDR6"
check "the IPv6 SYNs were logged with their addresses" grep -q '^DROP|2|TCP|OUT|\[fd77::1\]:[0-9]*|\[fd77::2\]:80|-S------$' <<<"$(ctl readlog || true)"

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

# The service's lock, whose rules come in mirrored pairs: the hook marks the connections it
# accepted and lets conntrack pass the rest of them, and forgets them at every change of the
# policy, so the lock reaches connections already open.
ctl unload >/dev/null
lock=$(rules_file lock.rules "DROP TCP OUT FROM ANY TO ANY:80" "DROP TCP IN FROM ANY:80 TO ANY")
check "a connection to port 80 opens before the lock" hold_open 80
check "it carries data before the lock" test "$(hold_send)" = echoed
check "LOAD of the lock" ctl load "$lock"
check "the lock cuts the open connection" test "$(hold_send)" = cut
hold_close
ctl readlog >"$work/lock.log" || true
check "its dropped packets were logged" grep -q '^DROP|1|TCP|OUT|10\.77\.0\.1:[0-9]*|10\.77\.0\.2:80|---PA---$' "$work/lock.log"
check "a connection to port 80 during the lock never opens" refused 80
check "a connection to port 8081 opens during the lock" hold_open 8081
check "it carries data again and again" test "$(hold_send) $(hold_send)" = "echoed echoed"
check "the lock's replacement forgets it, and asks again" bash -c "'$ctl_bin' --socket-dir '$work/run' unload >/dev/null && '$ctl_bin' --socket-dir '$work/run' load '$lock' >/dev/null"
check "it still carries data under the new lock" test "$(hold_send)" = echoed
hold_close
check "UNLOAD lifts the lock" ctl unload
check "after the lift new connections to port 80 pass" connects 80
check "and over IPv6" connects 80 "$NETNS_PEER_ADDR6"

# Packets that conntrack does not track can mark no connection. Each is still judged once per
# pass through the hook and delivered or dropped by its verdict, never queued again and again.
# queued: how many packets queue 7 has taken so far (the id of its last one).
queued() { in_pc awk '$1 == 7 { print $8 }' /proc/net/netfilter/nfnetlink_queue; }
# queues_at_most LIMIT COMMAND...: COMMAND's packets, and half a second after it, cost at most
# LIMIT trips through the queue (a packet going round takes a hundred thousand a second).
queues_at_most() {
  local limit=$1 before after; shift
  before=$(queued)
  "$@" || true
  sleep 0.5
  after=$(queued)
  [ $((after - before)) -le "$limit" ] || { echo "queued $((after - before)) times, at most $limit expected" >&2; return 1; }
}
bad_checksums() { ip netns exec "$NETNS_PEER" "$root/scripts/conntrack-test.py" bad-checksum "$NETNS_PC_ADDR" 8081 5; }
bad_checksums_and_a_connection() { bad_checksums; connects 8081 || true; }
untracked() {
  local program table=raw verb=$1
  for program in iptables ip6tables; do
    in_pc "$program" -w -t $table "$verb" PREROUTING -p tcp -j CT --notrack
    in_pc "$program" -w -t $table "$verb" OUTPUT -p tcp -j CT --notrack
  done
}
lock_in_force() { ctl unload >/dev/null && ctl load "$lock" >/dev/null; }
for policy in none lock; do
  if [ "$policy" = lock ]; then lock_in_force; else ctl unload >/dev/null; fi
  check "policy $policy: SYNs with a bad checksum are queued once each" queues_at_most 10 bad_checksums
  untracked -A
  check "policy $policy: an untracked connection to port 8081 opens, its packets queued once each" \
    queues_at_most 20 connects 8081
  check "policy $policy: and over IPv6" queues_at_most 20 connects 8081 "$NETNS_PEER_ADDR6"
  if [ "$policy" = lock ]; then
    check "policy lock: an untracked connection to port 80 never opens" queues_at_most 20 refused 80
  fi
  untracked -D
done

# A conntrack table filled to its limit with entries that nothing drops early: new connections
# find no room, and whatever reaches the filter is still judged once, the lock still holds.
max=$(in_pc cat /proc/sys/net/netfilter/nf_conntrack_max)
if [ "$max" -gt 0 ] && [ "$max" -le 1048576 ]; then
  check "the conntrack table fills up to its limit ($max)" test "$(in_pc "$root/scripts/conntrack-test.py" fill)" -ge "$max"
  for policy in none lock; do
    if [ "$policy" = lock ]; then lock_in_force; else ctl unload >/dev/null; fi
    check "full table, policy $policy: SYNs with a bad checksum and a new connection's packets go round no more" \
      queues_at_most 30 bad_checksums_and_a_connection
  done
  check "full table, policy lock: port 80 stays blocked" queues_at_most 20 refused 80
  check "the conntrack table empties" in_pc "$root/scripts/conntrack-test.py" flush
  check "with room again, port 8081 answers under the lock" connects 8081
  check "and port 80 stays blocked" refused 80
else
  echo "skipped: the conntrack table's limit ($max) is not one a test can fill"
fi
ctl unload >/dev/null
ctl load "$drop80" >/dev/null

check "DEINIT" ctl deinit
check "DEINIT removes every rule it installed" test "$(queue_rules)" = 0
check "DEINIT removes the IPv6 rules too" test "$(queue_rules ip6tables)" = 0
check "DEINIT removes the chains" bash -c "! ip netns exec '$NETNS_PC' iptables -S PKTWARDEN 2>/dev/null && ! ip netns exec '$NETNS_PC' ip6tables -S PKTWARDEN 2>/dev/null"
check "port 80 answers after DEINIT" connects 80

check "INIT again puts the kept policy in force" ctl init
check "port 80 is blocked after the new INIT" refused 80
kill "$host_pid"; wait "$host_pid" || true; host_pid=
check "stopping the host removes its rules" test "$(queue_rules)" = 0 -a "$(queue_rules ip6tables)" = 0
check "the host said why lines were written" grep -q '^PktWarden.sys : ' "$work/host.log"

if [ "$failures" -ne 0 ]; then
  echo "--- host log"; cat "$work/host.log"
  exit 1
fi
