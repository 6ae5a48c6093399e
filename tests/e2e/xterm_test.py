#!/usr/bin/env python3
"""A chart as a real image in a real terminal on a virtual X display: xterm (a VT340 with sixel
graphics), kitty (its own graphics protocol, drawn with Mesa's software renderer) or mlterm
(sixel). The chart of a demo share is opened, photographed from the screen and compared with
the PNG file the program saves of the same chart, block by block and by the height of the
price line; Esc must bring back the text screen exactly.

Usage: xterm_test.py [--terminal xterm|kitty|mlterm] ZENTAR ZENTAR.HLP ZENTAR-DEMO PRICE-DIR
Exits with 77 (skipped), saying why, when Xvfb or the terminal is not installed or the terminal
cannot start on the virtual display. Every run has an X display of its own (Xvfb picks a free
number and tells it through -displayfd) and waits on what the program writes, not on time.
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

TERMINAL = "xterm"
if len(sys.argv) > 2 and sys.argv[1] == "--terminal":
    TERMINAL = sys.argv[2]
    del sys.argv[1:3]
BINARY, HELP_FILE, DEMO, PRICES = (os.path.abspath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xterm_relay.py")

# xterm: a fixed font (xfonts-base) with the box drawing characters, cells of 9 x 18 pixels;
# the others take their own fonts, and the relay tells the cells' size
FONT = "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1"
COLS, ROWS = 80, 25


def terminal_command(relay):
    """The terminal's command line with the relay as its program, and its environment."""
    if TERMINAL == "kitty":
        options = ["font_size=11", "initial_window_width=%dc" % COLS,
                   "initial_window_height=%dc" % ROWS, "remember_window_size=no",
                   "window_padding_width=0", "placement_strategy=top-left",
                   "cursor_blink_interval=0", "background=#000000", "foreground=#ffffff",
                   "enable_audio_bell=no", "update_check_interval=0"]
        return (["kitty", "--config", "NONE"] + [a for o in options for a in ("-o", o)] + relay,
                {"LIBGL_ALWAYS_SOFTWARE": "1"})
    if TERMINAL == "mlterm":
        return (["mlterm", "--geometry", "%dx%d+0+0" % (COLS, ROWS), "--bg", "black", "--fg",
                 "white", "-e"] + relay, {})
    return (["xterm", "-ti", "vt340", "-tn", "xterm-256color", "-u8", "-b", "0", "-fn", FONT,
             "-geometry", "%dx%d+0+0" % (COLS, ROWS),
             "-xrm", "XTerm*decTerminalID: vt340",  # sixel graphics come with the VT340
             "-xrm", "XTerm*numColorRegisters: 256",
             "-xrm", "XTerm*cursorBlink: false", "-e"] + relay, {})


class CannotStart(Exception):
    """The terminal does not come up on the virtual display: the test is skipped."""


KEYS = {"Enter": b"\r", "Escape": b"\x1b", "F2": b"\x1b[12~", "F9": b"\x1b[20~",
        "M-c": b"\x1bc", "M-q": b"\x1bq"}
ESCAPES = re.compile(rb"\x1bP.*?\x1b\\|\x1b\].*?(?:\x07|\x1b\\)|\x1b\[[0-?]*[ -/]*[@-~]"
                     rb"|\x1b[()*+].|\x1b.", re.S)
SIXEL = re.compile(rb"\x1bP[0-9;]*q.*?\x1b\\", re.S)  # a whole sixel image
KITTY = re.compile(rb"\x1b_Ga=T[^;\x1b]*")  # the start of a kitty image, with its keys
IMAGE = KITTY if TERMINAL == "kitty" else SIXEL


def image_size(raw, cell_w, cell_h):
    """The size in pixels the program gave its image: a sixel image's raster attributes, or
    the cells a kitty image covers."""
    if TERMINAL == "kitty":
        keys = dict(k.split(b"=") for k in KITTY.search(raw).group(0)[3:].split(b","))
        return int(keys[b"c"]) * cell_w, int(keys[b"r"]) * cell_h
    found = re.search(rb'\x1bP[0-9;]*q"[0-9]+;[0-9]+;([0-9]+);([0-9]+)', raw)
    return int(found.group(1)), int(found.group(2))


def read_png(path):
    """A palette PNG file as (width, height, rows of RGB tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, palette = 8, b"", []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert colour_type == 3 and interlace == 0, "not a palette picture: " + path
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 1] if i else 0
            b, c = prior[i], prior[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prior = line
        per_byte, mask = 8 // depth, (1 << depth) - 1
        rows.append([palette[(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask]
                     for x in range(width)])
    return width, height, rows


def xwd(display, window):
    """The window's picture; a grab that the server refuses for a moment (a window being
    redrawn on a loaded machine) is tried again."""
    for attempt in range(10):
        done = subprocess.run(["xwd", "-display", display, "-id", window, "-silent"],
                              capture_output=True)
        if done.returncode == 0:
            return done.stdout
        time.sleep(0.3)
    raise AssertionError("xwd failed: " + done.stderr.decode(errors="replace"))


def screenshot(display, window, timeout=10.0):
    """The window's pixels (xwd, a true-colour visual) as (width, height, rows of RGB tuples),
    once two pictures a moment apart are the same: xterm may still be drawing what the program
    wrote."""
    data, end = xwd(display, window), time.time() + timeout
    while True:
        time.sleep(0.3)
        again = xwd(display, window)
        if again == data:
            break
        if time.time() > end:
            raise AssertionError("the window never stood still")
        data = again
    f = struct.unpack(">25I", data[:100])
    header, depth, width, height, byte_order, bits, line_bytes, colours = (
        f[0], f[3], f[4], f[5], f[7], f[11], f[12], f[19])
    assert f[2] == 2 and depth == 24 and bits == 32, "not a 24-bit true-colour ZPixmap"
    order = ("little" if byte_order == 0 else "big")
    masks = [f[14], f[15], f[16]]  # red, green, blue
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    pixels = data[header + colours * 12:]
    rows = []
    for y in range(height):
        line = pixels[y * line_bytes:y * line_bytes + width * 4]
        values = [int.from_bytes(line[i:i + 4], order) for i in range(0, len(line), 4)]
        rows.append([tuple((v & m) >> s for m, s in zip(masks, shifts)) for v in values])
    return width, height, rows


# mlterm's anti-aliased font comes out a level or two apart between two drawings of a cell
TOLERANCE = 8 if TERMINAL == "mlterm" else 0


def differing(rows, other):
    return sum(max(abs(x - y) for x, y in zip(a, b)) > TOLERANCE
               for row, was in zip(rows, other) for a, b in zip(row, was))


def block_means(rows, left, top, width, height, nx, ny):
    """Mean RGB of nx x ny blocks that divide width x height pixels from (left, top)."""
    grid = []
    for by in range(ny):
        line = []
        y0, y1 = top + by * height // ny, top + (by + 1) * height // ny
        for bx in range(nx):
            x0, x1 = left + bx * width // nx, left + (bx + 1) * width // nx
            total = [0, 0, 0]
            for y in range(y0, y1):
                for p in rows[y][x0:x1]:
                    total[0] += p[0]
                    total[1] += p[1]
                    total[2] += p[2]
            n = max(1, (x1 - x0) * (y1 - y0))
            line.append([t / n for t in total])
        grid.append(line)
    return grid


def bright_centres(rows, left, top, width, height, bands):
    """Per column band, where the light lies: the brightness-weighted mean row, as a fraction
    of the height (None for a dark band)."""
    centres = []
    for b in range(bands):
        x0, x1 = left + b * width // bands, left + (b + 1) * width // bands
        weight = weighted = 0
        for y in range(height):
            for p in rows[top + y][x0:x1]:
                w = p[0] + p[1] + p[2]
                weight += w
                weighted += w * y
        centres.append(weighted / weight / height if weight else None)
    return centres


def mean_tint(rows, left, top, width, height):
    """Mean brightness and mean cyan cast ((green + blue) / 2 above red) of a region."""
    light = cyan = 0
    for y in range(top, top + height):
        for r, g, b in rows[y][left:left + width]:
            light += r + g + b
            cyan += max(0, (g + b) / 2 - r)
    n = width * height
    return light / 3 / n, cyan / n


class XtermSession:
    """Xvfb with one terminal whose program runs under the relay: the log holds all it
    wrote."""

    def __init__(self, directory):
        self.dir = directory
        self.log = os.path.join(directory, "relay.log")
        self.fifo = os.path.join(directory, "keys")
        self.info = os.path.join(directory, "relay.info")
        os.mkfifo(self.fifo)
        self.xvfb = self.xterm = None
        self.errors = [open(os.path.join(directory, name), "wb")
                       for name in ("xvfb.err", "xterm.err")]
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=self.errors[0])
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start: " + self.file("xvfb.err"))
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def file(self, name):
        try:
            with open(os.path.join(self.dir, name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def start(self, data_dir):
        command, extra = terminal_command(
            [sys.executable, RELAY, self.log, self.fifo, self.info, data_dir, BINARY])
        env = {"PATH": "/usr/bin:/bin", "HOME": self.dir, "LANG": "C.UTF-8",
               "DISPLAY": self.display, **extra}
        self.xterm = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                      stderr=self.errors[1])
        # the relay reports once the terminal runs it (a loaded machine may take a while)
        end = time.time() + 60
        while "window" not in self.file("relay.info"):
            if self.xterm.poll() is not None:
                raise CannotStart("%s ended with %d: %s" % (TERMINAL, self.xterm.returncode,
                                                           self.file("xterm.err")[-1500:]))
            if time.time() > end:
                raise CannotStart("%s did not run its program within 60 s: %s"
                                  % (TERMINAL, self.file("xterm.err")[-1500:]))
            time.sleep(0.05)
        info = self.file("relay.info")
        self.window = re.search(r"window (\S+)", info).group(1)
        cols, rows, width, height = map(int, re.search(r"size (\d+) (\d+) (\d+) (\d+)",
                                                       info).groups())
        if (cols, rows) != (COLS, ROWS) or not width or not height:
            raise AssertionError("%s gave %d x %d cells of %d x %d pixels"
                                 % (TERMINAL, cols, rows, width, height))
        self.cell_w, self.cell_h = width // cols, height // rows

    def close(self):
        for process in (self.xterm, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for f in self.errors:
            f.close()

    def output(self):
        with open(self.log, "rb") as f:
            return f.read()

    def mark(self):
        return len(self.output())

    def keys(self, *keys, timeout=15.0):
        """Types through the relay's FIFO; a relay that has not opened it (yet, or any more)
        fails the test after a while instead of blocking it."""
        end = time.time() + timeout
        while True:
            try:
                fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:  # ENXIO: no reader
                if time.time() > end or (self.xterm and self.xterm.poll() is not None):
                    raise AssertionError("the relay does not read keys: " + self.file("xterm.err"))
                time.sleep(0.05)
        try:
            os.set_blocking(fd, True)
            for k in keys:
                os.write(fd, KEYS.get(k) or k.encode())
        finally:
            os.close(fd)

    def wait_for(self, predicate, since, timeout=15.0):
        """Waits until the output written since the mark (raw, and as text without escape
        sequences) matches, and then until the program has been quiet for a moment."""
        end = time.time() + timeout
        while True:
            raw = self.output()[since:]
            if predicate(raw, ESCAPES.sub(b"", raw).decode("utf-8", "replace")):
                break
            if time.time() > end:
                text = ESCAPES.sub(b"", raw).decode("utf-8", "replace")
                raise AssertionError("never written; the text since then was:\n" + text[-2000:])
            time.sleep(0.05)
        size = self.mark()
        while True:
            time.sleep(0.4)
            if self.mark() == size:
                return raw
            size = self.mark()

    def shot(self):
        return screenshot(self.display, self.window)

    def exit_code(self, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            found = re.search(r"exit (-?\d+)", self.file("relay.info"))
            if found:
                return int(found.group(1))
            time.sleep(0.05)
        raise AssertionError("the program did not end")


class ChartInXterm(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentar-xterm-")
        self.data = os.path.join(self.dir, "data")
        os.mkdir(self.data)
        subprocess.run([DEMO, self.data, *sorted(glob.glob(os.path.join(PRICES, "*.csv")))],
                       check=True, capture_output=True)
        shutil.copy(HELP_FILE, os.path.join(self.data, "ZENTAR.HLP"))
        self.x = XtermSession(self.dir)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.addCleanup(self.x.close)

    def through_title(self):
        """Answers the question for a new database if it comes and leaves the title screen."""
        x = self.x
        title = lambda raw, text: "DPMI-Ver. 1.12" in text or "Neu erstellen?" in text
        text = ESCAPES.sub(b"", x.wait_for(title, 0)).decode("utf-8", "replace")
        if "Neu erstellen?" in text and "DPMI-Ver. 1.12" not in text:
            at = x.mark()
            x.keys("j")
            x.wait_for(lambda raw, text: "DPMI-Ver. 1.12" in text, at)
        at = x.mark()
        x.keys("Enter")
        x.wait_for(lambda raw, text: "Hotkey" in text, at)

    def test_chart_of_a_demo_share_as_an_image_then_the_text_screen(self):
        x = self.x
        x.start(self.data)
        self.through_title()
        at = x.mark()
        x.keys("M-c")
        x.wait_for(lambda raw, text: "allgemeine Charts" in text, at)
        at = x.mark()
        x.keys("Enter")
        x.wait_for(lambda raw, text: "Anzeigeliste" in text and "Farbe" in text, at)
        at = x.mark()
        x.keys("ib", "Enter")  # IBM
        x.wait_for(lambda raw, text: "IBM" in text, at)
        at = x.mark()
        x.keys("Enter")  # on to its colour
        x.wait_for(lambda raw, text: "Weiß" in text, at)
        width, height, text_screen = x.shot()
        # the cells in the middle of the window (the frame of xterm and mlterm), or from its
        # corner (kitty, without padding)
        left, top = (width - COLS * x.cell_w) // 2, (height - ROWS * x.cell_h) // 2
        if TERMINAL == "kitty":
            left = top = 0
        self.assertGreaterEqual(min(left, top), 0, "a window smaller than its cells")

        at = x.mark()
        x.keys("F9")
        raw = x.wait_for(lambda raw, text: IMAGE.search(raw), at)
        self.assertEqual(len(IMAGE.findall(raw)), 1)
        img_w, img_h = image_size(raw, x.cell_w, x.cell_h)
        chart = x.shot()

        at = x.mark()
        x.keys("F2")  # saved as PNG under the name proposed
        x.wait_for(lambda raw, text: "Dateiname:" in text and "CHART.PNG" in text, at)
        at = x.mark()
        x.keys("Enter")
        x.wait_for(lambda raw, text: IMAGE.search(raw), at)
        self.assertEqual(differing(x.shot()[2], chart[2]), 0, "the chart differs after saving")
        png_w, png_h, png = read_png(os.path.join(self.data, "CHART.PNG"))

        # The image stands at the top left, as large as fits above the last row with the
        # picture's proportions: scaled by (nearly) the same factor both ways.
        self.assertLessEqual(img_w, COLS * x.cell_w)
        self.assertLessEqual(img_h, (ROWS - 1) * x.cell_h)
        self.assertTrue(img_w >= COLS * x.cell_w - x.cell_w or
                        img_h >= (ROWS - 1) * x.cell_h - x.cell_h, (img_w, img_h))
        self.assertLess(abs(img_w / img_h - png_w / png_h), 0.05, (img_w, img_h))
        _, _, shown = chart
        blocks_x, blocks_y = 32, 24
        # block by block the same colours (scaling and the sixel palette blur thin lines, the
        # block's mean stays)
        want = block_means(png, 0, 0, png_w, png_h, blocks_x, blocks_y)
        got = block_means(shown, left, top, img_w, img_h, blocks_x, blocks_y)
        worst = max((max(abs(a - b) for a, b in zip(want[y][x_], got[y][x_])), x_, y)
                    for y in range(blocks_y) for x_ in range(blocks_x))
        self.assertLess(worst[0], 16, "block %d,%d differs most" % worst[1:])
        # the price line at the same height in every column band of the plot (which ends 11
        # characters of 8 pixels before the picture's right edge; the labels follow)
        plot_bands = (png_w - 11 * 8) * blocks_x // png_w
        want_y = bright_centres(png, 0, 0, png_w, png_h, blocks_x)[:plot_bands]
        got_y = bright_centres(shown, left, top, img_w, img_h, blocks_x)[:plot_bands]
        self.assertTrue(all(w is not None for w in want_y))
        for band, (w, g) in enumerate(zip(want_y, got_y)):
            self.assertIsNotNone(g, "band %d dark on the screen" % band)
            self.assertLess(abs(w - g) * img_h, 4,
                            "band %d: %.3f wanted, %.3f shown" % (band, w, g))
        # as much light and as much of the averages' cyan as in the file
        for what, w, g in zip(("light", "cyan"), mean_tint(png, 0, 0, png_w, png_h),
                              mean_tint(shown, left, top, img_w, img_h)):
            self.assertGreater(w, 0.5, what)
            self.assertLess(abs(w - g), 0.1 * w, "%s: %.3f in the file, %.3f shown" % (what, w, g))
        # nothing of the text screen around the image: the picture's background everywhere
        background = png[0][0]
        stray = [(x_, y) for y in range(height) for x_ in range(width)
                 if not (left <= x_ < left + img_w and top <= y < top + img_h)
                 and shown[y][x_] != background]
        self.assertEqual(stray[:5], [])

        at = x.mark()
        x.keys("Escape")
        x.wait_for(lambda raw, text: "Anzeigeliste" in text, at)
        self.assertEqual(differing(x.shot()[2], text_screen), 0,
                         "pixels of the text screen that differ after the chart")

        for k in ("Escape", "Escape"):
            at = x.mark()
            x.keys(k)
            x.wait_for(lambda raw, text: len(raw) > 0, at)
        x.keys("M-q")
        self.assertEqual(x.exit_code(), 0)


if __name__ == "__main__":
    needed = {"xterm": "xterm", "kitty": "kitty", "mlterm": "mlterm"}
    if TERMINAL not in needed:
        sys.exit("unknown terminal " + TERMINAL)
    missing = [p for p, c in (("xvfb", "Xvfb"), (needed[TERMINAL], TERMINAL))
               if not shutil.which(c)]
    if missing:
        print("SKIPPED: Debian package(s) %s not installed (tools/install-deps.sh installs them)"
              % ", ".join(missing))
        sys.exit(77)
    if not shutil.which("xwd"):
        sys.exit("xwd is missing: the Debian package x11-apps (tools/install-deps.sh)")
    # a terminal that cannot start skips the test, saying why; anything else counts
    original_start = XtermSession.start

    def start_or_skip(session, data_dir):
        try:
            original_start(session, data_dir)
        except CannotStart as e:
            raise unittest.SkipTest(str(e))

    XtermSession.start = start_or_skip
    result = unittest.main(exit=False).result
    if result.skipped and not result.failures and not result.errors:
        for _, reason in result.skipped:
            print("SKIPPED: " + reason)
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
