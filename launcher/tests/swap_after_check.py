#!/usr/bin/env python3
"""Replaces a file or folder the moment the launcher opens a file it checks, as a program of
whoever may change the folder would: inotify, no polling.

usage: swap_after_check.py WATCHED_FOLDER TRIGGER_NAME VICTIM REPLACEMENT
Watches WATCHED_FOLDER; when a file named TRIGGER_NAME in it is opened, renames REPLACEMENT over
VICTIM (a file, or a folder that is first moved aside). Prints "ready" once it watches, "swapped"
after the swap, and ends.
"""
import ctypes
import os
import struct
import sys

IN_OPEN = 0x00000020
EVENT = struct.Struct("iIII")


def main():
    folder, trigger, victim, replacement = sys.argv[1:5]
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init()
    if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_OPEN) < 0:
        sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
    print("ready", flush=True)
    while True:
        buffer = os.read(fd, 65536)
        at = 0
        while at < len(buffer):
            _, mask, _, length = EVENT.unpack_from(buffer, at)
            name = buffer[at + EVENT.size:at + EVENT.size + length].rstrip(b"\0").decode()
            at += EVENT.size + length
            if mask & IN_OPEN and name == trigger:
                if os.path.isdir(victim):
                    os.rename(victim, victim + ".checked")
                os.rename(replacement, victim)
                print("swapped", flush=True)
                return


if __name__ == "__main__":
    main()
