#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own inside the terminal this script runs in.

Everything the program writes goes on to the terminal unchanged and into a log; everything the
terminal sends (typed keys, answers to queries) goes to the program, and so do the bytes written
into a FIFO, which is how a test types. The terminal's size, in cells and pixels, is passed on.
At start the terminal's size in cells and pixels and its window id (WINDOWID, set by xterm,
kitty and mlterm) are written to INFO, at the end the program's exit code. The program gets the
terminal's TERM (and kitty's KITTY_WINDOW_ID).

Usage: xterm_relay.py LOG FIFO INFO DIR PROGRAM [ARG...]   (PROGRAM runs in DIR)
"""
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import tty


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def main():
    log_path, fifo_path, info_path, directory, *program = sys.argv[1:]
    master, slave = os.openpty()

    def copy_size(*_):
        size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(master, termios.TIOCSWINSZ, size)

    copy_size()
    signal.signal(signal.SIGWINCH, copy_size)
    # the terminal's own name for itself, and kitty's mark of its windows
    env = {"PATH": "/usr/bin:/bin", "HOME": directory, "LANG": "C.UTF-8",
           "TERM": os.environ.get("TERM", "xterm-256color")}
    if "KITTY_WINDOW_ID" in os.environ:
        env["KITTY_WINDOW_ID"] = os.environ["KITTY_WINDOW_ID"]
    child = subprocess.Popen(program, cwd=directory, env=env, stdin=slave, stdout=slave,
                             stderr=slave, start_new_session=True,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    tty.setraw(0)
    fifo = os.open(fifo_path, os.O_RDWR | os.O_NONBLOCK)  # never at end when a writer leaves
    # the window id once keys can be taken
    rows, cols, width, height = struct.unpack(
        "4H", fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    with open(info_path, "w") as info:
        info.write("size %d %d %d %d\n" % (cols, rows, width, height))
        info.write("window %s\n" % os.environ.get("WINDOWID", ""))
    inputs = [0, fifo]
    with open(log_path, "ab", buffering=0) as log:
        while True:
            try:
                ready, _, _ = select.select([master] + inputs, [], [])
            except InterruptedError:
                continue
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:  # the program's side closed
                    data = b""
                if not data:
                    break
                write_all(1, data)
                log.write(data)
            for source in inputs:
                if source in ready:
                    data = os.read(source, 4096)
                    if data:
                        write_all(master, data)
                    else:  # the terminal went away
                        inputs.remove(source)
    code = child.wait()
    with open(info_path, "a") as info:
        info.write("exit %d\n" % code)


if __name__ == "__main__":
    main()
