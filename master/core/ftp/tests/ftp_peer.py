#!/usr/bin/env python3
"""A scripted FTP client on python's ftplib for the update server's tests.

usage: ftp_peer.py HOST PORT USER PASSWORD STEP...
Signs in (unless USER is "-"), runs each step and prints one line per step: the server's
final reply, or for the steps below what they found.
  ACTIVE                 use active data connections from here on
  RETR:name=local        download into the file local
  LIST:path              list; prints the reply and the names, "|"-separated
  STOR:name=local        upload the file local
  APPE:name=local        append the file local
  XCRC:name=local        the server's CRC reply and whether it equals zlib's CRC-32 of local
  SOURCEPORT:command     runs a transfer command and prints the server's data port
  anything else          sent as a command line as it is
"""
import ftplib
import sys
import zlib


def reply_of(error):
    return str(error.args[0]).splitlines()[0] if error.args else repr(error)


def step(ftp, text):
    kind, _, rest = text.partition(":")
    name, _, local = rest.partition("=")
    if text == "ACTIVE":
        ftp.set_pasv(False)
        return "active"
    if kind == "RETR":
        with open(local, "wb") as out:
            return ftp.retrbinary("RETR " + name, out.write)
    if kind == "LIST":
        lines = []
        result = ftp.retrlines("LIST " + name if name else "LIST", lines.append)
        return result + " " + "|".join(line.split(" ")[-1] for line in lines)
    if kind in ("STOR", "APPE"):
        with open(local, "rb") as data:
            return ftp.storbinary(kind + " " + name, data)
    if kind == "SOURCEPORT":
        with ftp.transfercmd(rest) as conn:
            port = conn.getpeername()[1]
            while conn.recv(65536):
                pass
        ftp.voidresp()
        return str(port)
    if kind == "XCRC":
        answer = ftp.sendcmd("XCRC " + name)
        with open(local, "rb") as data:
            mine = "%08X" % (zlib.crc32(data.read()) & 0xFFFFFFFF)
        return answer + (" matches" if answer.split(" ")[-1] == mine else " differs from " + mine)
    return ftp.sendcmd(text)


def main():
    host, port, user, password, *steps = sys.argv[1:]
    ftp = ftplib.FTP(timeout=10)
    print(ftp.connect(host, int(port)).splitlines()[0])
    if user != "-":
        try:
            print(ftp.login(user, password))
        except ftplib.all_errors as error:
            print(reply_of(error))
            return
    for text in steps:
        try:
            print(step(ftp, text))
        except ftplib.all_errors as error:
            print(reply_of(error))
    try:
        ftp.quit()
    except ftplib.all_errors:
        pass


if __name__ == "__main__":
    main()
