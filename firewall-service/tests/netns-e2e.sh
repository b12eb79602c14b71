#!/usr/bin/env bash
# The teacher's Internet lock on a pupil PC, end to end: in the PC's network namespace run the
# packet filter host and the firewall service; a FirewallCommand sent to the service's port as
# the client agent sends it blocks TCP to port 80 and the configured BLOCKPORT, HTTPS (a real
# curl against a TLS server) and QUIC-sized UDP datagrams to port 443, over IPv4 and IPv6, on a
# peer across a veth pair, while other ports still answer; 0 lifts the lock, 2 changes nothing.
# The service and the filter, killed or stopped while the lock is on, come back with it.
#   netns-e2e.sh PKTWARDEN VNFIREWALLSERVICE
set -euo pipefail
pktwarden=$1 service_bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "this test needs root (network namespaces, iptables)" >&2; exit 1; }
source "$root/scripts/netns-pair.sh"

base_port=42700 firewall_port=42710 block_port=3128
work=$(mktemp -d /tmp/firewall-e2e.XXXXXX)
pids=() service_pid= filter_pid=
cleanup() {
  set +e
  # The service first: it still finds the packet filter when it stops.
  for pid in "$service_pid" "$filter_pid" "${pids[@]}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  netns_pair_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

netns_pair_create fwe
in_pc() { ip netns exec "$NETNS_PC" "$@"; }
connects() { in_pc "$root/scripts/tcp-peer.py" connect "$NETNS_PEER_ADDR" "$1" 1; }
refused() { ! connects "$1"; }
# A real HTTPS client: curl, against the peer's TLS server on port 443 (https_gets [ADDRESS]).
https_gets() {
  local host=${1:-$NETNS_PEER_ADDR}
  [[ $host == *:* ]] && host="[$host]"
  test "$(in_pc curl -sk --connect-timeout 1.5 --max-time 4 -o /dev/null -w '%{http_code}' "https://$host/" || true)" = 200
}
https_blocked() { ! https_gets "$@"; }
# A datagram of QUIC's first size (1200 bytes) to UDP port 443 and its echo (quic_echoes [ADDRESS]).
quic_echoes() { in_pc "$root/scripts/tcp-peer.py" udp-exchange "${1:-$NETNS_PEER_ADDR}" 443 1200 1; }
web_open() {
  local address
  for address in "$NETNS_PEER_ADDR" "$NETNS_PEER_ADDR6"; do https_gets "$address" && quic_echoes "$address" || return 1; done
}
web_locked() {
  local address
  for address in "$NETNS_PEER_ADDR" "$NETNS_PEER_ADDR6"; do ! https_gets "$address" && ! quic_echoes "$address" || return 1; done
}
# The packet filter and the service, started anew after each end (each start with a log of its own).
starts=0
start_filter() {
  starts=$((starts + 1))
  ip netns exec "$NETNS_PC" "$pktwarden" --socket-dir "$work/run" --queue-num 11 2>"$work/pktwarden.$starts.log" &
  filter_pid=$!
  for _ in $(seq 100); do grep -q 'control socket' "$work/pktwarden.$starts.log" && return 0; sleep 0.1; done
  return 1
}
start_service() {
  starts=$((starts + 1))
  ip netns exec "$NETNS_PC" "$service_bin" --home "$work/home" --pktwarden-socket-dir "$work/run" 2>"$work/service.$starts.log" &
  service_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/service.$starts.log" && return 0; sleep 0.1; done
  return 1
}
# end_of PID [SIGNAL]: ends a program and waits for it.
end_of() { kill "-${2:-TERM}" "$1"; wait "$1" 2>/dev/null || true; }
# eventually CMD...: true as soon as CMD is, within 20 seconds (a busy machine, or iptables
# waiting for its lock while other tests change their rules, may take its time).
eventually() {
  local deadline=$((SECONDS + 20))
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; sleep 0.2; done
}
# The client agent's FirewallCommand: a big-endian 32-bit integer to "localhost". The service
# writes and loads the policy after the command has gone: 1 and 0 are waited for until port 80
# is locked or open (the checks after them say whether that came), other values for half a second.
firewall_command() {
  in_pc python3 -c 'import socket, struct, sys
with socket.create_connection(("localhost", int(sys.argv[1])), timeout=2) as s:
    s.sendall(struct.pack(">i", int(sys.argv[2])))' "$firewall_port" "$1"
  case $1 in
    1) eventually refused 80 || true ;;
    0) eventually connects 80 || true ;;
    *) sleep 0.5 ;;
  esac
}

mkdir -p "$work/home/data"
printf '[CONNECT]\r\nSrvPort=%s\r\nBLOCKPORT=%s\r\n' "$base_port" "$block_port" >"$work/home/VarnelClient.ini"

ip netns exec "$NETNS_PEER" "$root/scripts/tcp-peer.py" serve 80 8081 "$block_port" >"$work/peer.log" &
pids+=($!)
ip netns exec "$NETNS_PEER" "$root/scripts/tcp-peer.py" udp-serve 443 >"$work/udp-peer.log" &
pids+=($!)
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=peer \
  -keyout "$work/tls.key" -out "$work/tls.crt" 2>/dev/null
# s_server listens on one family: one for IPv4, one for IPv6.
for family in 4 6; do
  ip netns exec "$NETNS_PEER" openssl s_server "-$family" -accept 443 -cert "$work/tls.crt" -key "$work/tls.key" \
    -www -quiet </dev/null >"$work/tls-peer-$family.log" 2>&1 &
  pids+=($!)
done
start_filter
start_service
for _ in $(seq 50); do grep -q ready "$work/peer.log" && grep -q ready "$work/udp-peer.log" && break; sleep 0.1; done
for _ in $(seq 50); do https_gets && https_gets "$NETNS_PEER_ADDR6" && break; sleep 0.1; done

for port in 80 "$block_port" 8081; do check "port $port answers before the lock" connects "$port"; done
check "HTTPS and QUIC-sized UDP to port 443 pass before the lock, over IPv4 and IPv6" web_open
check "the firewall port is closed to the network" bash -c "! ip netns exec '$NETNS_PEER' '$root/scripts/tcp-peer.py' connect '$NETNS_PC_ADDR' $firewall_port 1"

firewall_command 1
check "the policy file holds the eight lines" test "$(cat "$work/home/data/PktGuard.policy")" = "$(printf '%s\r\n' \
  'DROP TCP OUT FROM ANY TO ANY:3128' 'DROP TCP IN FROM ANY:3128 TO ANY' \
  'DROP TCP OUT FROM ANY TO ANY:80' 'DROP TCP IN FROM ANY:80 TO ANY' \
  'DROP TCP OUT FROM ANY TO ANY:443' 'DROP TCP IN FROM ANY:443 TO ANY' \
  'DROP UDP OUT FROM ANY TO ANY:443' 'DROP UDP IN FROM ANY:443 TO ANY')"
check "command 1 blocks port 80" refused 80
check "command 1 blocks BLOCKPORT" refused "$block_port"
check "command 1 blocks HTTPS and QUIC-sized UDP to port 443, over IPv4 and IPv6" web_locked
check "other ports still answer" connects 8081

firewall_command 2
check "command 2 changes nothing" refused 80

firewall_command 0
check "command 0 lifts the lock on port 80" connects 80
check "command 0 lifts the lock on BLOCKPORT" connects "$block_port"
check "command 0 lifts the lock on port 443" web_open

firewall_command 1
check "command 1 again blocks port 80" refused 80
# Whenever the service or the filter ends while the lock is on, it comes back with the lock.
end_of "$service_pid" KILL
check "a killed service leaves the lock in force" refused 80
start_service
check "the service started again keeps the lock" refused 80
check "and said so" grep -q 'is in force again' "$work/service.$starts.log"
end_of "$filter_pid" KILL
start_filter
check "the filter started again after a kill keeps the lock" refused 80
check "and it still blocks HTTPS" https_blocked
check "and said so" grep -q 'LOAD .*PktGuard.policy again: 0x00000000' "$work/pktwarden.$starts.log"
end_of "$filter_pid"
start_filter
check "the filter started again after a stop keeps the lock" refused 80
check "the state file is root's alone" test "$(stat -c '%U %a' "$work/run/PktWarden.state")" = "root 600"

end_of "$service_pid"
check "stopping the service lifts the lock" connects 80
check "and leaves no queue rules behind" test "$(in_pc iptables -S | grep -c NFQUEUE || true)" = 0
start_service
check "the service started again puts the lock back" refused 80
firewall_command 0
end_of "$service_pid"
start_service
check "a lock lifted before the service ended stays lifted" connects 80
end_of "$filter_pid"
start_filter
check "and so it does after the filter's restart" connects 80

# A restart of the PC under the lock: /run is empty, and the service may start before the filter.
firewall_command 1
end_of "$service_pid" KILL
end_of "$filter_pid"
rm -f "$work/run/PktWarden.state"
start_service
check "a service that finds no filter yet says it will try again" grep -q 'trying every second' "$work/service.$starts.log"
start_filter
check "and puts the lock in force once the filter is there" eventually refused 80

if [ "$failures" -ne 0 ]; then
  for log in "$work"/service.*.log "$work"/pktwarden.*.log; do echo "--- $(basename "$log")"; cat "$log"; done
  exit 1
fi
