#!/usr/bin/env bash
# TCP throughput across a veth pair without the packet filter and with it (initialised, the
# firewall service's lock of port 80 loaded, nothing of the stream dropped), in one run, in both
# directions: the PC sending to the peer, and the peer sending to the PC. Needs root.
#   veth-throughput.sh BUILD-DIR [SECONDS-PER-RUN] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd) seconds=${2:-2} rounds=${3:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/netns-pair.sh"
bench=$build/driver/bench/tcp-throughput
ctl=$build/driver/tests/pktwarden-ctl
work=$(mktemp -d /tmp/pktwarden-bench.XXXXXX)
host_pid= sink_pid= pc_sink_pid=
cleanup() {
  set +e
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null
  [ -n "$pc_sink_pid" ] && kill "$pc_sink_pid" 2>/dev/null
  netns_pair_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

netns_pair_create pkwb
ip netns exec "$NETNS_PEER" "$bench" serve 5201 >"$work/sink.log" &
sink_pid=$!
ip netns exec "$NETNS_PC" "$bench" serve 5201 >"$work/pc-sink.log" &
pc_sink_pid=$!
for log in sink pc-sink; do
  for _ in $(seq 50); do grep -q ready "$work/$log.log" 2>/dev/null && break; sleep 0.1; done
done

send() { ip netns exec "$NETNS_PC" "$bench" send "$NETNS_PEER_ADDR" 5201 "$seconds"; }
receive() { ip netns exec "$NETNS_PEER" "$bench" send "$NETNS_PC_ADDR" 5201 "$seconds"; }
ctl() { "$ctl" --socket-dir "$work/run" "$@" >/dev/null; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ip netns exec "$NETNS_PC" "$build/driver/host/PktWarden" --socket-dir "$work/run" --queue-num 9 2>"$work/host.log" &
host_pid=$!
wait_for "$work/run/PktWarden"
printf 'DROP TCP OUT FROM ANY TO ANY:80\r\nDROP TCP IN FROM ANY:80 TO ANY\r\n' >"$work/policy"
ctl init
ctl load "$work/policy"

# Rounds alternate, so a busy machine weighs on both sides alike: with the filter initialised
# (the hook in place, the lock loaded), then de-initialised (no queue rules at all).
sent_plain=() sent_filtered=() received_plain=() received_filtered=()
for _ in $(seq "$rounds"); do
  sent_filtered+=("$(send)")
  received_filtered+=("$(receive)")
  ctl deinit
  sent_plain+=("$(send)")
  received_plain+=("$(receive)")
  ctl init
done

# The cost from the medians, and the median of each round's own cost (a round's two runs lie
# next to each other in time, so a load that comes and goes weighs less on it).
report() { # report DIRECTION PLAIN-RATES FILTERED-RATES
  local plain_median filtered_median paired
  plain_median=$(tr ' ' '\n' <<<"$2" | median)
  filtered_median=$(tr ' ' '\n' <<<"$3" | median)
  paired=$(paste <(tr ' ' '\n' <<<"$2") <(tr ' ' '\n' <<<"$3") | awk '{ printf "%.1f\n", ($1 - $2) * 100 / $1 }' | median)
  echo "$1 without filter: $2 Mbit/s (median $plain_median)"
  echo "$1 with filter:    $3 Mbit/s (median $filtered_median)"
  awk -v a="$plain_median" -v b="$filtered_median" -v d="$1" -v p="$paired" \
    'BEGIN { printf "%s filter cost:    %.1f%% of unfiltered throughput (median of the rounds: %.1f%%)\n", d, (a - b) * 100 / a, p }'
}
report "PC to peer" "${sent_plain[*]}" "${sent_filtered[*]}"
report "peer to PC" "${received_plain[*]}" "${received_filtered[*]}"
