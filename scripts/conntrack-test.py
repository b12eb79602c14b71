#!/usr/bin/env python3
"""Packets and tables that connection tracking cannot handle, for the packet-filter tests. Run it
inside the network namespace it is meant for.

  conntrack-test.py bad-checksum HOST PORT COUNT   send COUNT TCP SYNs to HOST:PORT (IPv4) whose
                                                   checksum is wrong, so conntrack leaves them
                                                   untracked
  conntrack-test.py fill                           fill this namespace's conntrack table up to
                                                   nf_conntrack_max with assured UDP entries that
                                                   nothing may drop early; print how many it holds
  conntrack-test.py flush                          empty this namespace's conntrack table
"""
import socket
import struct
import sys

NETLINK_NETFILTER = 12
NLM_F_REQUEST, NLM_F_ACK, NLM_F_EXCL, NLM_F_CREATE = 0x1, 0x4, 0x200, 0x400
NLA_F_NESTED = 0x8000
NFNL_SUBSYS_CTNETLINK = 1
IPCTNL_MSG_CT_NEW, IPCTNL_MSG_CT_DELETE = 0, 2
CTA_TUPLE_ORIG, CTA_TUPLE_REPLY, CTA_STATUS, CTA_TIMEOUT = 1, 2, 3, 7
CTA_TUPLE_IP, CTA_TUPLE_PROTO = 1, 2
CTA_IP_V4_SRC, CTA_IP_V4_DST = 1, 2
CTA_PROTO_NUM, CTA_PROTO_SRC_PORT, CTA_PROTO_DST_PORT = 1, 2, 3
IPS_SEEN_REPLY, IPS_ASSURED, IPS_CONFIRMED = 1 << 1, 1 << 2, 1 << 3
NLMSG_ERROR = 2
ENOMEM = 12


def bad_checksum(host, port, count):
    sender = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_TCP)
    for i in range(count):
        # Ports, sequence, acknowledgement, offset, SYN, window, checksum 0xdead, urgent pointer.
        header = struct.pack("!HHIIBBHHH", 40000 + i, port, 1000 + i, 0, 5 << 4, 0x02, 64240, 0xDEAD, 0)
        sender.sendto(header, (host, 0))
    return 0


def attribute(kind, payload):
    length = 4 + len(payload)
    return struct.pack("=HH", length, kind) + payload + b"\0" * (-length % 4)


def nested(kind, *attributes):
    return attribute(kind | NLA_F_NESTED, b"".join(attributes))


def tuple_of(source, destination, source_port, destination_port):
    return (nested(CTA_TUPLE_IP, attribute(CTA_IP_V4_SRC, source), attribute(CTA_IP_V4_DST, destination)),
            nested(CTA_TUPLE_PROTO, attribute(CTA_PROTO_NUM, bytes([socket.IPPROTO_UDP])),
                   attribute(CTA_PROTO_SRC_PORT, struct.pack("!H", source_port)),
                   attribute(CTA_PROTO_DST_PORT, struct.pack("!H", destination_port))))


def message(kind, flags, sequence, body):
    header = struct.pack("=IHHII", 16 + 4 + len(body), NFNL_SUBSYS_CTNETLINK << 8 | kind, flags, sequence, 0)
    return header + struct.pack("=BBH", socket.AF_INET, 0, 0) + body


def new_entry(number):
    # 10.200.x.y:p -> 10.201.0.1:9 with x.y and p from the number: every entry its own.
    source = bytes([10, 200, number >> 8 & 255, number & 255])
    destination = bytes([10, 201, 0, 1])
    source_port = 1024 + (number >> 16)
    body = (nested(CTA_TUPLE_ORIG, *tuple_of(source, destination, source_port, 9))
            + nested(CTA_TUPLE_REPLY, *tuple_of(destination, source, 9, source_port))
            + attribute(CTA_STATUS, struct.pack("!I", IPS_SEEN_REPLY | IPS_ASSURED | IPS_CONFIRMED))
            + attribute(CTA_TIMEOUT, struct.pack("!I", 600)))
    return message(IPCTNL_MSG_CT_NEW, NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL, number + 1, body)


def errors(sock):
    """The error codes of the answers waiting on the socket (0 for an acknowledgement)."""
    codes = []
    while True:
        try:
            data = sock.recv(1 << 20, socket.MSG_DONTWAIT)
        except BlockingIOError:
            return codes
        at = 0
        while at + 16 <= len(data):
            length, kind = struct.unpack_from("=IH", data, at)
            if kind == NLMSG_ERROR:
                codes.append(-struct.unpack_from("=i", data, at + 16)[0])
            at += (length + 3) & ~3


def read_number(name):
    with open("/proc/sys/net/netfilter/" + name) as f:
        return int(f.read())


def fill():
    limit = read_number("nf_conntrack_max")
    sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, NETLINK_NETFILTER)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
    number, batch = 0, 256
    while read_number("nf_conntrack_count") < limit:
        # Only failures are answered: a full table answers ENOMEM.
        sock.send(b"".join(new_entry(n) for n in range(number, number + batch)))
        number += batch
        if ENOMEM in errors(sock) or number > 4 * limit:
            break
    print(read_number("nf_conntrack_count"), flush=True)
    return 0



def flush():
    sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, NETLINK_NETFILTER)
    sock.settimeout(30)
    sock.send(message(IPCTNL_MSG_CT_DELETE, NLM_F_REQUEST | NLM_F_ACK, 1, b""))
    data = sock.recv(65536)
    return 0 if struct.unpack_from("=i", data, 16)[0] == 0 else 1


def main(arguments):
    if arguments[:1] == ["bad-checksum"] and len(arguments) == 4:
        return bad_checksum(arguments[1], int(arguments[2]), int(arguments[3]))
    if arguments == ["fill"]:
        return fill()
    if arguments == ["flush"]:
        return flush()
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
