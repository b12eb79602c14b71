#!/usr/bin/env bash
# The teacher's Internet lock on a pupil PC, end to end: in the PC's network namespace run the
# packet filter host and the firewall service; a FirewallCommand sent to the service's port as
# the client agent sends it blocks TCP to port 80 and the configured BLOCKPORT on a peer
# across a veth pair, while other ports still answer; 0 lifts the lock, 2 changes nothing.
#   netns-e2e.sh PKTWARDEN VNFIREWALLSERVICE
set -euo pipefail
pktwarden=$1 service_bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "this test needs root (network namespaces, iptables)" >&2; exit 1; }
source "$root/scripts/netns-pair.sh"

base_port=42700 firewall_port=42710 block_port=3128
work=$(mktemp -d /tmp/firewall-e2e.XXXXXX)
pids=()
cleanup() {
  set +e
  # Last started first: the service still finds the packet filter when it stops.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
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
# The client agent's FirewallCommand: a big-endian 32-bit integer to "localhost".
firewall_command() {
  in_pc python3 -c 'import socket, struct, sys
with socket.create_connection(("localhost", int(sys.argv[1])), timeout=2) as s:
    s.sendall(struct.pack(">i", int(sys.argv[2])))' "$firewall_port" "$1"
  sleep 0.5 # the service writes and loads the policy after the command has gone
}

mkdir -p "$work/home/data"
printf '[CONNECT]\r\nSrvPort=%s\r\nBLOCKPORT=%s\r\n' "$base_port" "$block_port" >"$work/home/VarnelClient.ini"

ip netns exec "$NETNS_PEER" "$root/scripts/tcp-peer.py" serve 80 8081 "$block_port" >"$work/peer.log" &
pids+=($!)
ip netns exec "$NETNS_PC" "$pktwarden" --socket-dir "$work/run" --queue-num 11 2>"$work/pktwarden.log" &
pids+=($!)
wait_for "$work/run/PktWarden"
ip netns exec "$NETNS_PC" "$service_bin" --home "$work/home" --pktwarden-socket-dir "$work/run" 2>"$work/service.log" &
service_pid=$!
pids+=("$service_pid")
for _ in $(seq 50); do grep -q listening "$work/service.log" 2>/dev/null && grep -q ready "$work/peer.log" && break; sleep 0.1; done

for port in 80 "$block_port" 8081; do check "port $port answers before the lock" connects "$port"; done
check "the firewall port is closed to the network" bash -c "! ip netns exec '$NETNS_PEER' '$root/scripts/tcp-peer.py' connect '$NETNS_PC_ADDR' $firewall_port 1"

firewall_command 1
check "the policy file holds the four lines" test "$(cat "$work/home/data/PktGuard.policy")" = "$(printf 'DROP TCP OUT FROM ANY TO ANY:3128\r\nDROP TCP IN FROM ANY:3128 TO ANY\r\nDROP TCP OUT FROM ANY TO ANY:80\r\nDROP TCP IN FROM ANY:80 TO ANY\r')"
check "command 1 blocks port 80" refused 80
check "command 1 blocks BLOCKPORT" refused "$block_port"
check "other ports still answer" connects 8081

firewall_command 2
check "command 2 changes nothing" refused 80

firewall_command 0
check "command 0 lifts the lock on port 80" connects 80
check "command 0 lifts the lock on BLOCKPORT" connects "$block_port"

firewall_command 1
check "command 1 again blocks port 80" refused 80
kill "$service_pid"; wait "$service_pid" || true
check "stopping the service lifts the lock" connects 80
check "and leaves no queue rules behind" test "$(in_pc iptables -S | grep -c NFQUEUE || true)" = 0

if [ "$failures" -ne 0 ]; then
  echo "--- service log"; cat "$work/service.log"
  echo "--- packet filter log"; cat "$work/pktwarden.log"
  exit 1
fi
