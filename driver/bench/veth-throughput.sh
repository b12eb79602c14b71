#!/usr/bin/env bash
# TCP throughput across a veth pair without the packet filter and with it (initialised, the
# firewall service's lock of port 80 loaded, nothing of the stream dropped), in one run, in both
# directions: the PC sending to the peer, and the peer sending to the PC. A third kind of run has
# connection tracking alone (one rule that needs it, no filter), which tells the cost of tracking
# every packet from the cost of the filter's own rules. Needs root.
#   veth-throughput.sh BUILD-DIR [SECONDS-PER-RUN] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd) seconds=${2:-2} rounds=${3:-9}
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
# VARNEL_BENCH_CPUS="A B" keeps the sender on core A and the receiver on core B, so the scheduler
# moving them between cores does not scatter the rates.
read -r sender_core sink_core <<<"${VARNEL_BENCH_CPUS:-}"
pinned() { local core=$1; shift; if [ -n "$core" ]; then taskset -c "$core" "$@"; else "$@"; fi; }
pinned "$sink_core" ip netns exec "$NETNS_PEER" "$bench" serve 5201 >"$work/sink.log" &
sink_pid=$!
pinned "$sink_core" ip netns exec "$NETNS_PC" "$bench" serve 5201 >"$work/pc-sink.log" &
pc_sink_pid=$!
for log in sink pc-sink; do
  for _ in $(seq 50); do grep -q ready "$work/$log.log" 2>/dev/null && break; sleep 0.1; done
done

# One run: the sender's namespace, the address, the sink's log; prints "MBIT/S NS-PER-KIB", the rate
# and the CPU time sender and sink spent per KiB (their threads' own time, kernel work included).
run() {
  local lines out rate cpu bytes sink_cpu
  lines=$(wc -l <"$3")
  out=$(pinned "$sender_core" ip netns exec "$1" "$bench" send "$2" 5201 "$seconds")
  for _ in $(seq 50); do [ "$(wc -l <"$3")" -gt "$lines" ] && break; sleep 0.1; done
  read -r rate cpu bytes <<<"$out"
  sink_cpu=$(tail -n 1 "$3" | cut -d' ' -f2)
  awk -v r="$rate" -v a="$cpu" -v b="$sink_cpu" -v n="$bytes" 'BEGIN { printf "%s %.1f\n", r, (a + b) * 1024 / n }'
}
send() { run "$NETNS_PC" "$NETNS_PEER_ADDR" "$work/sink.log"; }
receive() { run "$NETNS_PEER" "$NETNS_PC_ADDR" "$work/pc-sink.log"; }
ctl() { "$ctl" --socket-dir "$work/run" "$@" >/dev/null; }
# Connection tracking alone: one rule in each direction that needs it and never matches the stream.
tracking() { # tracking -A|-D
  local chain
  for chain in INPUT OUTPUT; do
    ip netns exec "$NETNS_PC" iptables -w "$1" "$chain" -m conntrack --ctstate INVALID -j DROP
  done
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ip netns exec "$NETNS_PC" "$build/driver/host/PktWarden" --socket-dir "$work/run" --queue-num 9 2>"$work/host.log" &
host_pid=$!
wait_for "$work/run/PktWarden"
printf 'DROP TCP OUT FROM ANY TO ANY:80\r\nDROP TCP IN FROM ANY:80 TO ANY\r\n' >"$work/policy"
ctl init
ctl load "$work/policy"

# Rounds alternate, so a busy machine weighs on all kinds alike: with the filter initialised
# (the hook in place, the lock loaded), then de-initialised (no queue rules at all), then with
# connection tracking alone; each round starts with another kind, so none always runs first.
sent_plain=() sent_filtered=() received_plain=() received_filtered=() sent_tracked=() received_tracked=()
filtered() { sent_filtered+=("$(send)"); received_filtered+=("$(receive)"); }
plain() { sent_plain+=("$(send)"); received_plain+=("$(receive)"); }
tracked() { tracking -A; sent_tracked+=("$(send)"); received_tracked+=("$(receive)"); tracking -D; }
ctl deinit
for round in $(seq "$rounds"); do
  case $((round % 3)) in
    1) ctl init; filtered; ctl deinit; plain; tracked ;;
    2) plain; tracked; ctl init; filtered; ctl deinit ;;
    0) tracked; ctl init; filtered; ctl deinit; plain ;;
  esac
done

# The cost from the medians, and the median of each round's own cost (a round's two runs lie next
# to each other in time, so a load that comes and goes weighs less on it): in throughput, which
# drops whenever another program takes the core, and in CPU time per KiB, which does not.
column() { tr ' ' '\n' <<<"$1" | paste - - | cut -f"$2"; }
report() { # report DIRECTION PLAIN-RUNS FILTERED-RUNS [WHAT]
  local what=${4:-filter} plain_rate filtered_rate plain_cpu filtered_cpu rate_paired cpu_paired
  plain_rate=$(column "$2" 1 | median) filtered_rate=$(column "$3" 1 | median)
  plain_cpu=$(column "$2" 2 | median) filtered_cpu=$(column "$3" 2 | median)
  rate_paired=$(paste <(column "$2" 1) <(column "$3" 1) | awk '{ printf "%.1f\n", ($1 - $2) * 100 / $1 }' | median)
  cpu_paired=$(paste <(column "$2" 2) <(column "$3" 2) | awk '{ printf "%.1f\n", ($2 - $1) * 100 / $1 }' | median)
  [ "$what" = filter ] &&
    echo "$1 without filter: $(column "$2" 1 | xargs) Mbit/s (median $plain_rate), $(column "$2" 2 | xargs) ns CPU per KiB (median $plain_cpu)"
  echo "$1 with $what: $(column "$3" 1 | xargs) Mbit/s (median $filtered_rate), $(column "$3" 2 | xargs) ns CPU per KiB (median $filtered_cpu)"
  awk -v a="$plain_rate" -v b="$filtered_rate" -v d="$1" -v p="$rate_paired" -v w="$what" \
    'BEGIN { printf "%s %s cost in throughput: %.1f%% (median of the rounds: %.1f%%)\n", d, w, (a - b) * 100 / a, p }'
  awk -v a="$plain_cpu" -v b="$filtered_cpu" -v d="$1" -v p="$cpu_paired" -v w="$what" \
    'BEGIN { printf "%s %s cost in CPU per KiB: %.1f%% (median of the rounds: %.1f%%)\n", d, w, (b - a) * 100 / a, p }'
}
report "PC to peer" "${sent_plain[*]}" "${sent_filtered[*]}"
report "peer to PC" "${received_plain[*]}" "${received_filtered[*]}"
report "PC to peer" "${sent_plain[*]}" "${sent_tracked[*]}" "connection tracking alone"
report "peer to PC" "${received_plain[*]}" "${received_tracked[*]}" "connection tracking alone"
