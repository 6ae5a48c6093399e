#!/usr/bin/env python3
"""VT-LESEN from live broadcasts, with ffmpeg as the streaming server: a recording of a price
page is sent in real time over UDP, RTP and HTTP and through standard input, and the run stores
the same prices as from the recording itself. A stream killed in the middle and started again
still gives every price; a stream that stops for good ends the run with the no-signal message
and exit code 3 within the signal time-out; a server that is not there ends it at once.

Everything is sent to 127.0.0.1 only, on ports the system hands out, and every run has its own
hard time-out. Skipped (77) without ffmpeg.

Usage: live_test.py ZENTAR HELP_FILE ZENTAR_DEMO ZENTAR_DUMP ZENTAR_VTSEND
"""
import datetime
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ZENTAR, HELP, DEMO, DUMP, VTSEND = (os.path.abspath(a) for a in sys.argv[1:6])
FFMPEG = shutil.which("ffmpeg")
SECURITIES = [("Alpha AG", "12,50", "12.50"), ("Beta Werke", "101,25", "101.25"),
              ("Gamma NA", "7,05", "7.05")]
# a batch run waits nine times 2.2 s for the signal; a stall is noticed after as long
SIGNAL_TIMEOUT = 9 * 2.2
RUN_LIMIT = 90  # seconds: a run that takes longer hangs

failures = []


def fail(text):
    print("FAIL: " + text, flush=True)
    failures.append(text)


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def price_day():
    """The trading day the page is of: today, or the Friday before a weekend."""
    day = datetime.date.today()
    while day.weekday() >= 5:
        day -= datetime.timedelta(days=1)
    return day


def write_pages(work):
    """Page 715 with one security a subpage (so that a capture needs three rounds of the
    carousel), and the recording of it: a round lasts 2 s."""
    day = price_day().strftime("%d.%m.%y")
    names = []
    for sub, (name, price, _) in enumerate(SECURITIES, 1):
        rows = [f" 715 ZENTAR Text Mo {day} 17:41:55", f" Aktienkurse Frankfurt {sub}/3",
                f" {name:<14} {price:>10}"]
        rows += [""] * (24 - len(rows))
        path = os.path.join(work, f"sender_715-{sub:02d}_x.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(r.ljust(40)[:40] + "\n" for r in rows))
        names.append(path)
    recording = os.path.join(work, "sendung.ts")
    subprocess.run([VTSEND, "--umlauf", "2", *names, "-o", recording], check=True,
                   stdout=subprocess.DEVNULL)
    return recording


def fresh(work, name, source, wanted_page="715"):
    d = os.path.join(work, name)
    os.makedirs(d)
    shutil.copy(HELP, os.path.join(d, "ZENTAR.HLP"))
    args = [DEMO, d]
    for security, _, _ in SECURITIES:
        args += ["--wertpapier", security]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    lines = ["* Kurse der Seite 715", "DATUM=0", "KURS=1"]
    for sub, (security, _, _) in enumerate(SECURITIES, 1):
        lines += [f"{wanted_page}/{sub:04d}", f"02 {security}", ""]
    with open(os.path.join(d, "KURSE.VT"), "w", encoding="cp437", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    cfg = os.path.join(d, "ZENTAR.CFG")
    with open(cfg, encoding="cp437") as f:
        settings = f.read().splitlines()
    values = {"VTIO": "300", "VTTIME": "0", "VTQUEL": source}
    settings = [f"{line.split('=')[0]}={values[line.split('=')[0]]}"
                if line.split("=")[0] in values else line for line in settings]
    with open(cfg, "w", encoding="cp437", newline="\r\n") as f:
        f.write("\n".join(settings) + "\n")
    return d


def start_zentar(d, stdin=subprocess.DEVNULL):
    return subprocess.Popen([ZENTAR, "VT-LESEN", "KURSE.VT"], cwd=d, stdin=stdin,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            start_new_session=True)


def finish(p, name):
    """Exit code, stderr and seconds of a run; a run that does not end in time is a failure."""
    started = time.monotonic()
    try:
        _, err = p.communicate(timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        _, err = p.communicate()
        fail(f"{name}: VT-LESEN hangs (more than {RUN_LIMIT} s)")
    return p.returncode, err.decode("utf-8", "replace"), time.monotonic() - started


def stored(d):
    out = subprocess.run([DUMP], cwd=d, check=True, capture_output=True, text=True).stdout
    day = price_day().strftime("%d.%m.%Y")
    return sorted(line.split()[2] for line in out.splitlines()
                  if line.startswith("    " + day + " "))


def ffmpeg(recording, output, fmt="mpegts", listen=False, to_pipe=False):
    """ffmpeg sending the recording in real time, over and over."""
    args = [FFMPEG, "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-stream_loop", "-1",
            "-i", recording, "-map", "0", "-c", "copy", "-f", fmt]
    if listen:
        args += ["-listen", "1"]
    args.append(output)
    return subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if to_pipe else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def stop(p):
    if p.poll() is None:
        os.killpg(p.pid, signal.SIGKILL)
    p.wait()


def listening(port, timeout=10):
    """Waits until a TCP port of 127.0.0.1 is listened on (without connecting to it)."""
    end = time.monotonic() + timeout
    hexport = f":{port:04X}"
    while time.monotonic() < end:
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(hexport) and fields[3] == "0A":
                    return True
        time.sleep(0.05)
    return False


def check_prices(name, d, rc, err, expected):
    if rc != 0:
        fail(f"{name}: exit {rc}: {err}")
    got = stored(d)
    if got != expected:
        fail(f"{name}: stored {got}, from the recording {expected}")


def main():
    if not FFMPEG:
        print("SKIP: the live tests need ffmpeg (tools/install-deps.sh)")
        return 77
    work = tempfile.mkdtemp(prefix="zentar-live-")
    try:
        recording = write_pages(work)
        # From the recording itself: the prices every live run must store.
        d = fresh(work, "datei", "sendung.ts")
        shutil.copy(recording, d)
        rc, err, _ = finish(start_zentar(d), "file")
        expected = stored(d)
        if rc != 0 or expected != sorted(p for _, _, p in SECURITIES):
            fail(f"recording: exit {rc}, stored {expected}: {err}")

        # UDP, RTP and HTTP from ffmpeg, and standard input.
        for name in ("udp", "rtp", "http", "stdin"):
            if name == "http":
                port = free_port(socket.SOCK_STREAM)
                server = ffmpeg(recording, f"http://127.0.0.1:{port}/sendung.ts", listen=True)
                if not listening(port):
                    fail("http: ffmpeg does not listen")
                source = f"http://127.0.0.1:{port}/sendung.ts"
            elif name == "stdin":
                server = ffmpeg(recording, "pipe:1", to_pipe=True)
                source = "-"
            else:
                port = free_port(socket.SOCK_DGRAM)
                fmt = "rtp_mpegts" if name == "rtp" else "mpegts"
                server = ffmpeg(recording, f"{name}://127.0.0.1:{port}", fmt)
                source = f"{name}://@127.0.0.1:{port}"
            d = fresh(work, name, source)
            run = start_zentar(d, server.stdout if name == "stdin" else subprocess.DEVNULL)
            if server.stdout:
                server.stdout.close()
            rc, err, _ = finish(run, name)
            stop(server)
            check_prices(name, d, rc, err, expected)

        # Killed in the middle and started again: the run gets the rest after the restart (the
        # HTTP source connects again). The first subpage comes at once, the others only after
        # the restart, which begins the recording anew.
        for name in ("udp", "http"):
            kind = socket.SOCK_DGRAM if name == "udp" else socket.SOCK_STREAM
            port = free_port(kind)
            output = (f"udp://127.0.0.1:{port}" if name == "udp"
                      else f"http://127.0.0.1:{port}/sendung.ts")
            source = (f"udp://@127.0.0.1:{port}" if name == "udp"
                      else f"http://127.0.0.1:{port}/sendung.ts")
            server = ffmpeg(recording, output, listen=name == "http")
            if name == "http" and not listening(port):
                fail("restart: ffmpeg does not listen")
            d = fresh(work, "neustart-" + name, source)
            run = start_zentar(d)
            time.sleep(1.5)
            stop(server)
            time.sleep(3)
            server = ffmpeg(recording, output, listen=name == "http")
            rc, err, _ = finish(run, "restart " + name)
            stop(server)
            check_prices("restart " + name, d, rc, err, expected)

        # A stream that stops for good while pages are still awaited (716 is not on air): the
        # no-signal message and exit 3 within the signal time-out, not after the 3 minutes a
        # page may take.
        port = free_port(socket.SOCK_DGRAM)
        server = ffmpeg(recording, f"udp://127.0.0.1:{port}")
        d = fresh(work, "abbruch", f"udp://@127.0.0.1:{port}", wanted_page="716")
        run = start_zentar(d)
        time.sleep(3)
        stop(server)
        killed = time.monotonic()
        rc, err, _ = finish(run, "stall")
        took = time.monotonic() - killed
        if rc != 3 or "Kein Videotext-Signal vorhanden" not in err:
            fail(f"stall: exit {rc}, stderr: {err}")
        if took > SIGNAL_TIMEOUT + 10:
            fail(f"stall: the run ended {took:.1f} s after the stream, wanted about "
                 f"{SIGNAL_TIMEOUT:.0f} s")
        with open(os.path.join(d, "ZENTAR.LOG"), encoding="cp437") as f:
            if "Kein Videotext-Signal vorhanden" not in f.read():
                fail("stall: the log does not say it")

        # A server that is not there: its reason on stderr and exit 3 at once.
        port = free_port(socket.SOCK_STREAM)
        d = fresh(work, "fehlt", f"http://127.0.0.1:{port}/sendung.ts")
        rc, err, took = finish(start_zentar(d), "no server")
        want = f"Videotext-Quelle nicht erreichbar: http://127.0.0.1:{port}/sendung.ts"
        if rc != 3 or want not in err or "Verbindung abgelehnt" not in err:
            fail(f"no server: exit {rc}, stderr: {err}")
        if took > 10:
            fail(f"no server: took {took:.1f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
