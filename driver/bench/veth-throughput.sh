#!/usr/bin/env bash
# The packet filter's cost in TCP throughput across a veth pair, in both directions (the PC sending
# to the peer, the peer sending to the PC). Two equal veth pairs run their streams at the same
# moment: one with the filter initialised (the firewall service's lock loaded, nothing of
# the stream dropped), the other without any rule; from round to round the two pairs change roles.
# Both streams thus meet the same load of a busy machine, and each round's cost is the one of its
# two streams side by side. A second kind of round puts connection tracking alone (one rule in each
# direction that needs it and never matches, no filter) against no rule, which tells the cost of
# tracking every packet from the cost of the filter's own rules. Needs root.
#   veth-throughput.sh BUILD-DIR [SECONDS-PER-RUN] [ROUNDS]
# VARNEL_BENCH_CPUS="A B C D" keeps the first pair's sender and receiver on cores A and B and the
# second pair's on C and D.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=${2:-2} rounds=${3:-10}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/netns-pair.sh"
bench=$build/driver/bench/tcp-throughput
ctl=$build/driver/tests/pktwarden-ctl
work=$(mktemp -d /tmp/pktwarden-bench.XXXXXX)
background=()
cleanup() {
  set +e
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  netns_pair_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

read -r -a cores <<<"${VARNEL_BENCH_CPUS:-}"
# $(pinned PAIR SIDE) before a command runs it on the core given for that pair's sender (0) or
# receiver (1); it prints nothing when no cores are given. (A prefix, not a function that runs the
# command, so that $! of a background command is the command itself and cleanup ends it.)
pinned() {
  local core=${cores[$(($1 * 2 + $2))]:-}
  if [ -n "$core" ]; then echo "taskset -c $core"; fi
}

# Pair 0 and pair 1: their namespaces, a sink in each namespace and a filter host in each PC.
pcs=() peers=()
for pair in 0 1; do
  netns_pair_create "pkw$pair"
  pcs+=("$NETNS_PC") peers+=("$NETNS_PEER")
  for side in pc peer; do
    if [ "$side" = pc ]; then ns=$NETNS_PC; else ns=$NETNS_PEER; fi
    $(pinned "$pair" 1) ip netns exec "$ns" "$bench" serve 5201 >"$work/sink-$pair-$side.log" &
    background+=($!)
  done
  ip netns exec "$NETNS_PC" "$build/driver/host/PktWarden" --socket-dir "$work/run$pair" --queue-num 9 \
    2>"$work/host$pair.log" &
  background+=($!)
done
pc_addr=$NETNS_PC_ADDR peer_addr=$NETNS_PEER_ADDR
for pair in 0 1; do
  for side in pc peer; do
    for _ in $(seq 50); do grep -q ready "$work/sink-$pair-$side.log" 2>/dev/null && break; sleep 0.1; done
  done
  wait_for "$work/run$pair/PktWarden"
done
ctl() { "$ctl" --socket-dir "$work/run$1" "${@:2}" >/dev/null; }
# The firewall service's lock as it writes it for BLOCKPORT 80.
printf '%s\r\n' 'DROP TCP OUT FROM ANY TO ANY:80' 'DROP TCP IN FROM ANY:80 TO ANY' \
  'DROP TCP OUT FROM ANY TO ANY:443' 'DROP TCP IN FROM ANY:443 TO ANY' \
  'DROP UDP OUT FROM ANY TO ANY:443' 'DROP UDP IN FROM ANY:443 TO ANY' >"$work/policy"
for pair in 0 1; do
  ctl "$pair" init
  ctl "$pair" load "$work/policy"
  ctl "$pair" deinit
done
# Connection tracking alone in a PC: one rule in each direction that needs it and never matches.
tracking() { # tracking PAIR -A|-D
  local chain
  for chain in INPUT OUTPUT; do
    ip netns exec "${pcs[$1]}" iptables -w "$2" "$chain" -m conntrack --ctstate INVALID -j DROP
  done
}

# One stream of a pair, in the background: DIRECTION (send: PC to peer, receive: peer to PC) and
# the file for "MBIT/S NS-PER-KIB", the rate and the CPU time sender and sink spent per KiB (their
# threads' own time, the kernel's work in their context included).
stream() { # stream PAIR DIRECTION OUT
  local from=${pcs[$1]} to=$peer_addr sink=$work/sink-$1-peer.log
  if [ "$2" = receive ]; then from=${peers[$1]} to=$pc_addr sink=$work/sink-$1-pc.log; fi
  local lines out rate cpu bytes sink_cpu
  lines=$(wc -l <"$sink")
  out=$($(pinned "$1" 0) ip netns exec "$from" "$bench" send "$to" 5201 "$seconds")
  for _ in $(seq 50); do [ "$(wc -l <"$sink")" -gt "$lines" ] && break; sleep 0.1; done
  read -r rate cpu bytes <<<"$out"
  sink_cpu=$(tail -n 1 "$sink" | cut -d' ' -f2)
  awk -v r="$rate" -v a="$cpu" -v b="$sink_cpu" -v n="$bytes" 'BEGIN { printf "%s %.1f\n", r, (a + b) * 1024 / n }' >"$3"
}
# Both pairs' streams at once; appends "PLAIN-MBIT/S PLAIN-NS TREATED-MBIT/S TREATED-NS" to a file.
side_by_side() { # side_by_side TREATED-PAIR DIRECTION RESULTS
  local plain=$((1 - $1))
  stream "$1" "$2" "$work/treated" &
  stream "$plain" "$2" "$work/plain"
  wait $!
  echo "$(cat "$work/plain") $(cat "$work/treated")" >>"$3"
}

for round in $(seq "$rounds"); do
  treated=$((round % 2))
  ctl "$treated" init
  side_by_side "$treated" send "$work/filter-send"
  side_by_side "$treated" receive "$work/filter-receive"
  ctl "$treated" deinit
  tracking "$treated" -A
  side_by_side "$treated" send "$work/tracking-send"
  side_by_side "$treated" receive "$work/tracking-receive"
  tracking "$treated" -D
done

# The cost per round (its two streams ran at the same moment) and its median over the rounds, in
# throughput, which drops whenever another program takes a core, and in CPU time per KiB, which
# does not grow while a thread waits for a core.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
report() { # report DIRECTION WHAT RESULTS
  local rate_cost cpu_cost
  rate_cost=$(awk '{ printf "%.1f\n", ($1 - $3) * 100 / $1 }' "$3" | median)
  cpu_cost=$(awk '{ printf "%.1f\n", ($4 - $2) * 100 / $2 }' "$3" | median)
  echo "$1 without / with $2 (Mbit/s): $(awk '{ printf "%s/%s ", $1, $3 }' "$3")"
  echo "$1 $2 cost in throughput: median $rate_cost% (rounds: $(awk '{ printf "%.1f ", ($1 - $3) * 100 / $1 }' "$3"))"
  echo "$1 $2 cost in CPU per KiB: median $cpu_cost% (rounds: $(awk '{ printf "%.1f ", ($4 - $2) * 100 / $2 }' "$3"))"
}
report "PC to peer" filter "$work/filter-send"
report "peer to PC" filter "$work/filter-receive"
report "PC to peer" "connection tracking alone" "$work/tracking-send"
report "peer to PC" "connection tracking alone" "$work/tracking-receive"
