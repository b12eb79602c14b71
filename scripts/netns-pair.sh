# Sourced by tests that need real traffic: two network namespaces, "pc" and "peer", joined by
# a veth pair (pc 10.77.0.1 and fd77::1, peer 10.77.0.2 and fd77::2). Names carry the caller's PID, so parallel runs
# never meet; netns_pair_cleanup removes the namespaces and with them every iptables rule in
# them. A script may make several pairs (each call sets the variables anew).
#   netns_pair_create PREFIX    sets NETNS_PC, NETNS_PEER, NETNS_PC_ADDR, NETNS_PEER_ADDR,
#                               NETNS_PC_ADDR6, NETNS_PEER_ADDR6
#   netns_pair_cleanup          removes every pair made
NETNS_PAIRS_MADE=()

netns_pair_create() {
  local prefix=$1 id=$$
  NETNS_PC=$prefix-pc-$id
  NETNS_PEER=$prefix-peer-$id
  NETNS_PC_ADDR=10.77.0.1
  NETNS_PEER_ADDR=10.77.0.2
  NETNS_PC_ADDR6=fd77::1
  NETNS_PEER_ADDR6=fd77::2
  local link_pc=vp$id-${#NETNS_PAIRS_MADE[@]} link_peer=vq$id-${#NETNS_PAIRS_MADE[@]}
  ip netns add "$NETNS_PC"
  ip netns add "$NETNS_PEER"
  NETNS_PAIRS_MADE+=("$NETNS_PC" "$NETNS_PEER")
  ip link add "$link_pc" type veth peer name "$link_peer"
  ip link set "$link_pc" netns "$NETNS_PC"
  ip link set "$link_peer" netns "$NETNS_PEER"
  ip -n "$NETNS_PC" addr add "$NETNS_PC_ADDR/24" dev "$link_pc"
  ip -n "$NETNS_PEER" addr add "$NETNS_PEER_ADDR/24" dev "$link_peer"
  # nodad: the addresses are usable at once, without duplicate address detection's wait
  ip -n "$NETNS_PC" addr add "$NETNS_PC_ADDR6/64" dev "$link_pc" nodad
  ip -n "$NETNS_PEER" addr add "$NETNS_PEER_ADDR6/64" dev "$link_peer" nodad
  for ns in "$NETNS_PC" "$NETNS_PEER"; do ip -n "$ns" link set lo up; done
  ip -n "$NETNS_PC" link set "$link_pc" up
  ip -n "$NETNS_PEER" link set "$link_peer" up
}

netns_pair_cleanup() {
  local ns
  for ns in "${NETNS_PAIRS_MADE[@]}"; do ip netns del "$ns" 2>/dev/null; done
  return 0
}

# wait_for PATH [TENTHS]: waits until PATH exists.
wait_for() {
  local path=$1 tenths=${2:-50}
  for _ in $(seq "$tenths"); do [ -e "$path" ] && return 0; sleep 0.1; done
  echo "timed out waiting for $path" >&2
  return 1
}
