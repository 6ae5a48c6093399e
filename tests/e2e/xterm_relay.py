#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own inside the terminal this script runs in.

Everything the program writes goes on to the terminal unchanged and into a log; everything the
terminal sends (typed keys, answers to queries) goes to the program, and so do the bytes written
into a FIFO, which is how a test types. The terminal's size, in cells and pixels, is passed on.
At start the terminal's window id (WINDOWID, set by xterm) is written to INFO, at the end the
program's exit code.

Usage: xterm_relay.py LOG FIFO INFO DIR PROGRAM [ARG...]   (PROGRAM runs in DIR)
"""
import fcntl
import os
import select
import signal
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
    env = {"PATH": "/usr/bin:/bin", "HOME": directory, "LANG": "C.UTF-8",
           "TERM": "xterm-256color"}
    child = subprocess.Popen(program, cwd=directory, env=env, stdin=slave, stdout=slave,
                             stderr=slave, start_new_session=True,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    with open(info_path, "w") as info:
        info.write("window %s\n" % os.environ.get("WINDOWID", ""))
    tty.setraw(0)
    fifo = os.open(fifo_path, os.O_RDWR | os.O_NONBLOCK)  # never at end when a writer leaves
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
