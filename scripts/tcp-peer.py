#!/usr/bin/env python3
"""A TCP peer for the packet-filter tests.

  tcp-peer.py serve PORT...            accept and close connections on every PORT until killed
  tcp-peer.py connect HOST PORT SECS   exit 0 when a connection is made within SECS, else 1
"""
import selectors
import socket
import sys


def serve(ports):
    selector = selectors.DefaultSelector()
    for port in ports:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("0.0.0.0", port))
        listener.listen(64)
        selector.register(listener, selectors.EVENT_READ)
    print("ready", flush=True)
    while True:
        for key, _ in selector.select():
            connection, _ = key.fileobj.accept()
            connection.close()


def connect(host, port, seconds):
    try:
        socket.create_connection((host, port), timeout=seconds).close()
        return 0
    except OSError:
        return 1


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve([int(p) for p in sys.argv[2:]])
    else:
        sys.exit(connect(sys.argv[2], int(sys.argv[3]), float(sys.argv[4])))
