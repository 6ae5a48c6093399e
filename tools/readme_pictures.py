#!/usr/bin/env python3
"""Makes the README's pictures with the program itself: a chart saved by the chart's PNG key,
and two text screens (a ranking list, the teletext capture) drawn by zentar-screenshot in the
program's font and colours from a tmux capture. The program runs in tmux on the demo data.
Then the same chart as a terminal shows it, photographed from xterm on a virtual X display
(Xvfb, xterm, xwd; a font with braille): in the tmux session, drawn for the cell grid, and
with the program in xterm itself, as a sixel image.

Usage: tools/readme_pictures.py BUILD-DIR OUT-DIR
  BUILD-DIR holds src/app/zentar, tools/zentar-demo, tools/zentar-vtsend,
  tools/zentar-screenshot and data/ZENTAR.HLP (tools/package.sh's build-deb, for example)."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

build, out = (os.path.abspath(a) for a in sys.argv[1:3])
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
zentar = os.path.join(build, "src/app/zentar")
tool = lambda name: os.path.join(build, "tools", name)
SOCKET = "zentar-pictures-%d" % os.getpid()


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-u", *args], check=True,
                          capture_output=True, text=True).stdout


def screen(colours=False):
    return tmux("capture-pane", "-p", *(["-e"] if colours else []), "-t", "p")


def wait_for(predicate, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        s = screen()
        if predicate(s):
            time.sleep(0.4)  # let the screen settle
            return screen()
        time.sleep(0.1)
    raise SystemExit("screen never matched:\n" + screen())


def keys(*ks, pause=0.3):
    for k in ks:
        tmux("send-keys", "-t", "p", k)
        time.sleep(pause)


def shot(name):
    capture = os.path.join(work, name + ".txt")
    with open(capture, "w", encoding="utf-8") as f:
        f.write(screen(colours=True))
    subprocess.run([tool("zentar-screenshot"), capture, os.path.join(out, name + ".png")],
                   check=True)


def start():
    env = "env -i PATH=/usr/bin:/bin HOME=%s LANG=C.UTF-8 TERM=xterm-256color" % work
    tmux("new-session", "-d", "-s", "p", "-x", "80", "-y", "25", "-c", work,
         "%s GRAFTM=1 %s" % (env, zentar))
    wait_for(lambda s: "DPMI-Ver. 1.12" in s and "bitte warten" not in s)
    keys("Enter")
    wait_for(lambda s: "Einstellung" in s and "Quit" in s)


FONT = "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1"  # 9 x 18, with braille
RELAY = os.path.join(root, "tests/e2e/xterm_relay.py")


def xvfb():
    """A virtual X display of its own; its name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    processes.append(server)
    return ":" + number.decode().strip()


def xterm(display, *command, sixel=False, rows=25):
    """An xterm of 80 x rows cells at the top left running the command; its process. The
    symbols in DejaVu Sans Mono (fonts-dejavu-core) where fontconfig has it, whose braille
    dots sit evenly, else in the fixed font."""
    extra = ["-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
             "XTerm*numColorRegisters: 256"] if sixel else []
    fonts = subprocess.run(["fc-list", "DejaVu Sans Mono"], capture_output=True,
                           text=True).stdout if shutil.which("fc-list") else ""
    font = ["-fa", "DejaVu Sans Mono", "-fs", "11"] if fonts and not sixel else ["-fn", FONT]
    p = subprocess.Popen(["xterm", *extra, "-tn", "xterm-256color", "-u8", "-b", "0", *font,
                          "-geometry", "80x%d+0+0" % rows, "-xrm", "XTerm*cursorBlink: false",
                          "-e", *command],
                         env={"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8",
                              "DISPLAY": display},
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(p)
    return p


def window_png(display, window, path):
    """The window as a PNG file, once two pictures a moment apart are the same."""
    grab = lambda: subprocess.run(["xwd", "-display", display, "-id", window, "-silent"],
                                  check=True, capture_output=True).stdout
    data = grab()
    for _ in range(50):
        time.sleep(0.3)
        again = grab()
        if again == data:
            break
        data = again
    f = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
    header, width, height, byte_order, line_bytes, colours = f[0], f[4], f[5], f[7], f[12], f[19]
    masks = f[14:17]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    pixels = data[header + colours * 12:]
    order = "little" if byte_order == 0 else "big"
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        line = pixels[y * line_bytes:y * line_bytes + width * 4]
        for i in range(0, len(line), 4):
            v = int.from_bytes(line[i:i + 4], order)
            raw.extend((v & m) >> s for m, s in zip(masks, shifts))

    def chunk(kind, body):
        return (len(body).to_bytes(4, "big") + kind + body +
                (zlib.crc32(kind + body) & 0xFFFFFFFF).to_bytes(4, "big"))
    with open(path, "wb") as out_file:
        out_file.write(b"\x89PNG\r\n\x1a\n" +
                       chunk(b"IHDR", width.to_bytes(4, "big") + height.to_bytes(4, "big") +
                             bytes([8, 2, 0, 0, 0])) +
                       chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def window_of(display, process):
    """The id of the one xterm window on the display, once it is there."""
    for _ in range(100):
        tree = subprocess.run(["xwininfo", "-display", display, "-root", "-children"],
                              capture_output=True, text=True).stdout
        found = re.findall(r'(0x[0-9a-f]+) "[^"]*": \("xterm"', tree)
        if found:
            return found[0]
        if process.poll() is not None:
            raise SystemExit("xterm ended")
        time.sleep(0.1)
    raise SystemExit("no xterm window")


processes = []
os.makedirs(out, exist_ok=True)
work = tempfile.mkdtemp(prefix="zentar-pictures-")
try:
    shutil.copy(os.path.join(build, "data/ZENTAR.HLP"), work)
    # the teletext page of the capture screen, and the demo data with its two securities
    rows = [" 245 ZENTXT Mo 14.12.98 18:00:00", "", " Kurse der Woche", "",
            " Alpha AG......  101.25", " Beta Holding..   47.30"]
    with open(os.path.join(work, "245.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(r.ljust(40)[:40] for r in rows + [""] * (24 - len(rows))) + "\n")
    subprocess.run([tool("zentar-vtsend"), "--umlauf", "30", "245.txt", "-o", "BOERSE.T42"],
                   cwd=work, check=True, capture_output=True)
    subprocess.run([tool("zentar-demo"), work, "--wertpapier", "ALPHA AG", "--wertpapier",
                    "BETA HOLDING", *sorted(glob.glob(os.path.join(root, "data/prices/*.csv")))],
                   check=True, capture_output=True)
    with open(os.path.join(work, "KURSE.VT"), "w", newline="\r\n") as f:
        f.write("DATUM=0\n245\n04 Alpha AG\n05 Beta Holding\n")
    cfg = os.path.join(work, "ZENTAR.CFG")
    with open(cfg, encoding="cp437") as f:
        text = f.read()
    for key, value in (("VTIO", "300"), ("VTQUEL", "BOERSE.T42"), ("VT", "KURSE.VT"),
                       ("VTTIME", "0"), ("GRAFTM", "1")):
        text = re.sub(r"(?m)^%s=.*$" % key, "%s=%s" % (key, value), text)
    with open(cfg, "w", encoding="cp437") as f:
        f.write(text)
    start()

    # a ranking list: the day's winners of 12.08.98
    keys("M-l")
    wait_for(lambda s: "Tagessieger" in s and "Anleiherenditen" in s)
    keys("Enter")
    wait_for(lambda s: "Aktie" in s and "Anleihe" in s and "Tagessieger" not in s)
    keys("Enter")
    wait_for(lambda s: "Tagessieger vom" in s)
    keys("12.08.98", "Enter")
    wait_for(lambda s: re.search(r"IBM +-?\d+\.\d\d %", s) and "DAX" in s)
    shot("rangliste")
    keys("Escape", "Escape", pause=0.5)
    wait_for(lambda s: "Tagessieger" not in s)

    # a chart: DAX with its moving averages, saved by the chart's PNG key F2
    keys("M-c")
    wait_for(lambda s: "allgemeine Charts" in s)
    keys("Enter")
    wait_for(lambda s: "Aktien-Anzeigeliste" in s and "Farbe" in s)
    keys("dax", "Enter")
    keys("Enter")
    wait_for(lambda s: "DAX" in s and "Weiß" in s)
    keys("F9")
    wait_for(lambda s: "Hoch" in s and "Tief" in s)
    keys("F2")
    wait_for(lambda s: "Dateiname" in s)
    png = os.path.join(work, "CHART.PNG")
    keys("Enter")  # the proposed name, CHART.PNG
    end = time.time() + 20
    while not os.path.exists(png) or os.path.getsize(png) == 0:
        if time.time() > end:
            raise SystemExit("the chart was not saved:\n" + screen())
        time.sleep(0.2)
    time.sleep(0.5)
    shutil.copy(png, os.path.join(out, "chart.png"))
    keys("Escape", "Escape", "Escape", pause=0.5)
    wait_for(lambda s: "Einstellung" in s and "Quit" in s)

    # the chart in the tmux session, as xterm shows it (a row more for tmux's status line)
    display = xvfb()
    tmux("set-option", "-t", "p", "status-right", "")  # no host name and clock in the picture
    term = xterm(display, "tmux", "-L", SOCKET, "-u", "attach", "-t", "p", rows=26)
    window = window_of(display, term)
    keys("M-c")
    wait_for(lambda s: "allgemeine Charts" in s)
    keys("Enter")
    wait_for(lambda s: "Aktien-Anzeigeliste" in s and "DAX" in s)
    keys("F9")
    wait_for(lambda s: "Hoch" in s and "Tief" in s)
    window_png(display, window, os.path.join(out, "chart_tmux.png"))
    keys("Escape", "Escape", "Escape", pause=0.5)
    term.terminate()
    term.wait()
    wait_for(lambda s: "Einstellung" in s and "Quit" in s)

    # the capture screen while it waits for the page (a round of the carousel lasts 30 s)
    keys("M-k")
    wait_for(lambda s: "VT-Information" in s)
    keys("Home", "Down", "Enter")
    wait_for(lambda s: "Kursdifferenzen" in s)
    keys("F10")
    wait_for(lambda s: "Kurse aus Videotext einlesen" in s and "245" in s and "Meldungen" in s)
    shot("videotext")

    # the same chart with the program in xterm itself: a sixel image (keys through the relay)
    fifo, log, info = (os.path.join(work, n) for n in ("keys", "relay.log", "relay.info"))
    os.mkfifo(fifo)
    tmux("kill-session", "-t", "p")
    with open(cfg, encoding="cp437") as f:
        text = f.read()
    with open(cfg, "w", encoding="cp437") as f:  # the way found out, not fixed to symbols
        f.write(re.sub(r"(?m)^GRAFTM=.*$", "GRAFTM=0", text))
    term = xterm(display, sys.executable, RELAY, log, fifo, info, work, zentar, sixel=True)
    window = window_of(display, term)

    def raw():
        with open(log, "rb") as f:
            return f.read()

    def written():
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw()).decode("utf-8", "replace")

    def type_and_wait(data, predicate):
        at = len(raw())
        with open(fifo, "wb") as f:
            f.write(data)
        end = time.time() + 20
        while not predicate(raw()[at:]):
            if time.time() > end:
                raise SystemExit("xterm never showed what %r should bring:\n%s"
                                 % (data, written()[-1500:]))
            time.sleep(0.1)
        time.sleep(1)  # until xterm has drawn it

    end = time.time() + 20
    while not os.path.exists(log) or "DPMI-Ver. 1.12" not in written():
        if time.time() > end:
            raise SystemExit("the program did not start in xterm")
        time.sleep(0.1)
    type_and_wait(b"\r", lambda t: b"Hotkey" in t)
    type_and_wait(b"\x1bc", lambda t: b"allgemeine Charts" in t)
    type_and_wait(b"\r", lambda t: b"Anzeigeliste" in t)
    type_and_wait(b"dax\r", lambda t: b"DAX" in t)
    type_and_wait(b"\r", lambda t: "Weiß".encode() in t)
    type_and_wait(b"\x1b[20~", lambda t: b"\x1bP" in t)  # F9: a sixel image
    window_png(display, window, os.path.join(out, "chart_sixel.png"))
    with open(fifo, "wb") as f:
        f.write(b"\x1b")
finally:
    for p in processes:
        if p.poll() is None:
            p.terminate()
    subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)
print("pictures in", out)
