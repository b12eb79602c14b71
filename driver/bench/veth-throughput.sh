#!/usr/bin/env bash
# TCP throughput across a veth pair without the packet filter and with it (initialised, a
# rule file loaded, nothing dropped), in one run. Needs root.
#   veth-throughput.sh BUILD-DIR [SECONDS-PER-RUN] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd) seconds=${2:-2} rounds=${3:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/netns-pair.sh"
bench=$build/driver/bench/tcp-throughput
ctl=$build/driver/tests/pktwarden-ctl
work=$(mktemp -d /tmp/pktwarden-bench.XXXXXX)
host_pid= sink_pid=
cleanup() {
  set +e
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null
  netns_pair_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

netns_pair_create pkwb
ip netns exec "$NETNS_PEER" "$bench" serve 5201 >"$work/sink.log" &
sink_pid=$!
for _ in $(seq 50); do grep -q ready "$work/sink.log" 2>/dev/null && break; sleep 0.1; done

run() { ip netns exec "$NETNS_PC" "$bench" send "$NETNS_PEER_ADDR" 5201 "$seconds"; }
ctl() { "$ctl" --socket-dir "$work/run" "$@" >/dev/null; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ip netns exec "$NETNS_PC" "$build/driver/host/PktWarden" --socket-dir "$work/run" --queue-num 9 2>"$work/host.log" &
host_pid=$!
wait_for "$work/run/PktWarden"
printf 'DROP TCP OUT FROM ANY TO ANY:80\r\nDROP TCP IN FROM ANY:80 TO ANY\r\n' >"$work/policy"
ctl init
ctl load "$work/policy"

# Rounds alternate, so a busy machine weighs on both sides alike: with the filter initialised
# (every packet queued and matched), then de-initialised (no queue rules at all).
plain=() filtered=()
for _ in $(seq "$rounds"); do
  filtered+=("$(run)")
  ctl deinit
  plain+=("$(run)")
  ctl init
done
plain_median=$(printf '%s\n' "${plain[@]}" | median)
filtered_median=$(printf '%s\n' "${filtered[@]}" | median)

echo "without filter: ${plain[*]} Mbit/s (median $plain_median)"
echo "with filter:    ${filtered[*]} Mbit/s (median $filtered_median)"
awk -v a="$plain_median" -v b="$filtered_median" \
  'BEGIN { printf "filter cost:    %.1f%% of unfiltered throughput\n", (a - b) * 100 / a }'
