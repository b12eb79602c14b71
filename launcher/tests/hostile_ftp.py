#!/usr/bin/env python3
"""A small FTP server that serves a scripted listing, for the launcher's tests of what a
broken or hostile master can do.

usage: hostile_ftp.py HOST PORT CONFIG.json
CONFIG: {"listing": [listing lines], "files": {name: text}, "broken": [names]}
A broken file is cut off after half its bytes and answered with 426. Every sign-in is accepted.
Prints "ready" once it listens; serves connections until killed.
"""
import json
import socket
import sys
import threading


def serve(control, config):
    data_target = None
    passive = None

    def reply(text):
        control.sendall((text + "\r\n").encode())

    def open_data():
        if passive is not None:
            conn, _ = passive.accept()
            return conn
        return socket.create_connection(data_target, timeout=10)

    reply("220 hostile ready")
    reader = control.makefile("rb")
    for raw in reader:
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        command, _, argument = line.partition(" ")
        command = command.upper()
        if command == "USER":
            reply("331 password please")
        elif command == "PASS":
            reply("230 logged in")
        elif command == "PWD":
            reply('257 "/" is current directory.')
        elif command == "CWD":
            reply("250 CWD command successful.")
        elif command == "TYPE":
            reply("200 Type set.")
        elif command == "EPRT":
            parts = argument.split(argument[0])
            data_target = (parts[2], int(parts[3]))
            reply("200 EPRT command successful.")
        elif command == "PORT":
            n = [int(x) for x in argument.split(",")]
            data_target = ("%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5])
            reply("200 PORT command successful.")
        elif command == "EPSV":
            passive = socket.socket()
            passive.bind((control.getsockname()[0], 0))
            passive.listen(1)
            reply("229 Entering Extended Passive Mode (|||%d|)" % passive.getsockname()[1])
        elif command == "LIST":
            reply("150 Opening data connection.")
            with open_data() as conn:
                conn.sendall("".join(l + "\r\n" for l in config["listing"]).encode())
            reply("226 Transfer complete.")
        elif command == "SIZE":
            if argument in config["files"]:
                reply("213 %d" % len(config["files"][argument].encode()))
            else:
                reply("550 File not found.")
        elif command == "RETR":
            if argument not in config["files"]:
                reply("550 File not found.")
                continue
            body = config["files"][argument].encode()
            reply("150 Opening data connection.")
            conn = open_data()
            if argument in config["broken"]:
                conn.sendall(body[: len(body) // 2])
                conn.close()
                reply("426 Connection closed; transfer aborted.")
            else:
                conn.sendall(body)
                conn.close()
                reply("226 Transfer complete.")
        elif command == "QUIT":
            reply("221 Goodbye.")
            break
        else:
            reply("500 Syntax error, command unrecognized.")
    control.close()


def main():
    host, port, config_file = sys.argv[1:]
    with open(config_file) as f:
        config = json.load(f)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, int(port)))
    listener.listen(5)
    print("ready", flush=True)
    while True:
        control, _ = listener.accept()
        threading.Thread(target=serve, args=(control, config), daemon=True).start()


if __name__ == "__main__":
    main()
