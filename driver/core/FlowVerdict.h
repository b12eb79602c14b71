#pragma once
// Whether the policy's verdict on a TCP connection follows from the connection's first packet,
// so that a host which lets the packets of accepted connections bypass the rules (conntrack's
// established flows) drops and logs exactly what asking the rules for every packet would.
//
// That holds when every rule that can meet a TCP packet (the TCP list, and the IP list's rules
// without IPPROTO or with IPPROTO 6) drops, ignores the TCP flags, and has its mirror among
// those rules (direction IN and OUT swapped, source and destination swapped): then a reply
// meets a rule only if the connection's first packet met its mirror and was dropped, and every
// later packet of a connection carries the first one's addresses, ports and direction. A PASS
// rule or a flag test may tell later packets from the first, so a policy with one is asked for
// every packet.
namespace varnel::pktwarden {

struct FWPolicy;

// The caller holds a reference to the policy; takes the policy and rule-set locks.
bool tcpVerdictFollowsFirstPacket(FWPolicy& policy);

} // namespace varnel::pktwarden
