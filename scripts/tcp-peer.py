#!/usr/bin/env python3
"""A TCP (and UDP) peer for the packet-filter tests.

  tcp-peer.py serve PORT...            echo every connection's bytes on every PORT (IPv4 and IPv6)
                                       until killed
  tcp-peer.py connect HOST PORT SECS   exit 0 when a connection is made within SECS, else 1
  tcp-peer.py hold HOST PORT           open one connection and keep it: print "open" once a first
                                       byte came back, then for each line of standard input send
                                       one byte and print "echoed", or "cut" when no echo came
                                       within 3 seconds
  tcp-peer.py udp-serve PORT           echo every UDP datagram on PORT (IPv4 and IPv6) until killed
  tcp-peer.py udp-exchange HOST PORT BYTES SECS
                                       exit 0 when a datagram of BYTES bytes sent to HOST:PORT
                                       comes back within SECS, else 1
"""
import selectors
import socket
import sys


def serve(ports):
    selector = selectors.DefaultSelector()
    for port in ports:
        listener = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        listener.bind(("::", port))
        listener.listen(64)
        selector.register(listener, selectors.EVENT_READ, "listener")
    print("ready", flush=True)
    while True:
        for key, _ in selector.select():
            if key.data == "listener":
                connection, _ = key.fileobj.accept()
                selector.register(connection, selectors.EVENT_READ, "connection")
                continue
            try:
                data = key.fileobj.recv(4096)
                if data:
                    key.fileobj.sendall(data)
                    continue
            except OSError:
                pass
            selector.unregister(key.fileobj)
            key.fileobj.close()


def connect(host, port, seconds):
    try:
        socket.create_connection((host, port), timeout=seconds).close()
        return 0
    except OSError:
        return 1


def echoes(connection):
    try:
        connection.sendall(b"x")
        return connection.recv(1) == b"x"
    except OSError:
        return False


def hold(host, port):
    connection = socket.create_connection((host, port), timeout=3)
    if not echoes(connection):
        print("cut", flush=True)
        return 1
    print("open", flush=True)
    for _ in sys.stdin:
        print("echoed" if echoes(connection) else "cut", flush=True)
    return 0


def udp_serve(port):
    server = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    server.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    server.bind(("::", port))
    print("ready", flush=True)
    while True:
        data, sender = server.recvfrom(65535)
        server.sendto(data, sender)


def udp_exchange(host, port, size, seconds):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family, socket.SOCK_DGRAM) as client:
        client.settimeout(seconds)
        payload = bytes(range(256)) * (size // 256) + bytes(size % 256)
        try:
            client.sendto(payload, (host, port))
            return 0 if client.recv(65535) == payload else 1
        except OSError:
            return 1


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve([int(p) for p in sys.argv[2:]])
    elif sys.argv[1] == "udp-serve":
        udp_serve(int(sys.argv[2]))
    elif sys.argv[1] == "udp-exchange":
        sys.exit(udp_exchange(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])))
    elif sys.argv[1] == "hold":
        sys.exit(hold(sys.argv[2], int(sys.argv[3])))
    else:
        sys.exit(connect(sys.argv[2], int(sys.argv[3]), float(sys.argv[4])))
