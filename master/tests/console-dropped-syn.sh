#!/usr/bin/env bash
# A command to a pupil PC whose SYNs a packet filter drops: in a network namespace of its own,
# iptables drops every SYN to one loopback address (the second argument, default 127.0.0.123), and
# the test program's aPcWhoseSynsAreDroppedHoldsUpNoOther checks that the PCs beside it are served
# at once (the classroom console's profiles, the lesson view's package). Needs root, ip and iptables.
set -euo pipefail
binary=$1
dropped=${2:-127.0.0.123}
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v iptables >/dev/null; then
  echo "needs root, ip and iptables" >&2
  exit 77
fi
namespace=varnel-dropped-syn-$$
ip netns add "$namespace"
trap 'ip netns del "$namespace" 2>/dev/null || true' EXIT
ip netns exec "$namespace" ip link set lo up
ip netns exec "$namespace" iptables -A INPUT -d "$dropped" -p tcp --syn -j DROP
ip netns exec "$namespace" env VARNEL_TEST_DROPPED_PC="$dropped" QT_QPA_PLATFORM=offscreen \
  "$binary" aPcWhoseSynsAreDroppedHoldsUpNoOther
