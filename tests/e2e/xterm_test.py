#!/usr/bin/env python3
"""A chart as a real image: the program in xterm (a VT340 with sixel graphics) on a virtual X
display. The chart of a demo share is opened, photographed from the screen and compared with
the PNG file the program saves of the same chart; Esc must bring back the text screen exactly.

Usage: xterm_test.py ZENTAR ZENTAR.HLP ZENTAR-DEMO PRICE-DIR
Exits with 77 (skipped) when Xvfb or xterm is not installed.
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

BINARY, HELP_FILE, DEMO, PRICES = (os.path.abspath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xterm_relay.py")

# a fixed font (xfonts-base) with the box drawing characters: cells of 9 x 18 pixels
FONT = "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1"
CELL_W, CELL_H, COLS, ROWS = 9, 18, 80, 25

KEYS = {"Enter": b"\r", "Escape": b"\x1b", "F2": b"\x1b[12~", "F9": b"\x1b[20~",
        "M-c": b"\x1bc", "M-q": b"\x1bq"}
ESCAPES = re.compile(rb"\x1bP.*?\x1b\\|\x1b\].*?(?:\x07|\x1b\\)|\x1b\[[0-?]*[ -/]*[@-~]"
                     rb"|\x1b[()*+].|\x1b.", re.S)
SIXEL = re.compile(rb"\x1bP[0-9;]*q.*?\x1b\\", re.S)  # a whole sixel image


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
    return subprocess.run(["xwd", "-display", display, "-id", window, "-silent"], check=True,
                          capture_output=True).stdout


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


def differing(rows, other):
    return sum(a != b for row, was in zip(rows, other) for a, b in zip(row, was))


def block_means(rows, left, top, block_w, block_h, nx, ny):
    """Mean RGB of nx x ny blocks of block_w x block_h pixels from (left, top)."""
    grid = []
    for by in range(ny):
        line = []
        for bx in range(nx):
            total = [0, 0, 0]
            for y in range(top + by * block_h, top + (by + 1) * block_h):
                for p in rows[y][left + bx * block_w:left + (bx + 1) * block_w]:
                    total[0] += p[0]
                    total[1] += p[1]
                    total[2] += p[2]
            line.append([t / (block_w * block_h) for t in total])
        grid.append(line)
    return grid


def bright_centres(rows, left, top, width, height, bands):
    """Per column band, where the light lies: the brightness-weighted mean row, as a fraction
    of the height (None for a dark band)."""
    band_w = width // bands
    centres = []
    for b in range(bands):
        weight = weighted = 0
        for y in range(height):
            for p in rows[top + y][left + b * band_w:left + (b + 1) * band_w]:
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
    """Xvfb with one xterm whose program runs under the relay: the log holds all it wrote."""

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
        env = {"PATH": "/usr/bin:/bin", "HOME": self.dir, "LANG": "C.UTF-8",
               "DISPLAY": self.display}
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-tn", "xterm-256color", "-u8", "-b", "0", "-fn", FONT,
             "-geometry", "%dx%d+0+0" % (COLS, ROWS),
             "-xrm", "XTerm*decTerminalID: vt340",  # sixel graphics come with the VT340
             "-xrm", "XTerm*numColorRegisters: 256",
             "-xrm", "XTerm*cursorBlink: false",
             "-e", sys.executable, RELAY, self.log, self.fifo, self.info, data_dir, BINARY],
            env=env, stdout=subprocess.DEVNULL,
            stderr=self.errors[1])
        end = time.time() + 15
        while "window" not in self.file("relay.info"):
            if time.time() > end or self.xterm.poll() is not None:
                raise AssertionError("xterm did not start: " + self.file("xterm.err"))
            time.sleep(0.05)
        self.window = re.search(r"window (\S+)", self.file("relay.info")).group(1)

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

    def keys(self, *keys):
        with open(self.fifo, "wb") as f:
            for k in keys:
                f.write(KEYS.get(k) or k.encode())
                f.flush()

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

    def test_chart_of_a_demo_share_as_sixel_image_then_the_text_screen(self):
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
        self.assertEqual((width - 2 * (width % CELL_W // 2), height - 2 * (height % CELL_H // 2)),
                         (COLS * CELL_W, ROWS * CELL_H), "xterm did not get the font " + FONT)
        left, top = width % CELL_W // 2, height % CELL_H // 2  # xterm's frame

        at = x.mark()
        x.keys("F9")
        raw = x.wait_for(lambda raw, text: SIXEL.search(raw), at)
        self.assertEqual(len(SIXEL.findall(raw)), 1)
        chart = x.shot()

        at = x.mark()
        x.keys("F2")  # saved as PNG under the name proposed
        x.wait_for(lambda raw, text: "Dateiname:" in text and "CHART.PNG" in text, at)
        at = x.mark()
        x.keys("Enter")
        x.wait_for(lambda raw, text: SIXEL.search(raw), at)
        self.assertEqual(differing(x.shot()[2], chart[2]), 0, "the chart differs after saving")
        png_w, png_h, png = read_png(os.path.join(self.data, "CHART.PNG"))

        # The image stands at the top left, as large as fits above the last row with the
        # picture's proportions: scaled by the same factor both ways.
        scale = min(COLS * CELL_W / png_w, (ROWS - 1) * CELL_H / png_h)
        img_w, img_h = round(png_w * scale), round(png_h * scale)
        _, _, shown = chart
        blocks_x, blocks_y = 32, 24
        self.assertEqual((png_w % blocks_x, png_h % blocks_y, img_w % blocks_x, img_h % blocks_y),
                         (0, 0, 0, 0), "blocks that do not divide the pictures")
        # block by block the same colours (scaling and the sixel palette blur thin lines, the
        # block's mean stays)
        want = block_means(png, 0, 0, png_w // blocks_x, png_h // blocks_y, blocks_x, blocks_y)
        got = block_means(shown, left, top, img_w // blocks_x, img_h // blocks_y, blocks_x,
                          blocks_y)
        worst = max((max(abs(a - b) for a, b in zip(want[y][x_], got[y][x_])), x_, y)
                    for y in range(blocks_y) for x_ in range(blocks_x))
        self.assertLess(worst[0], 16, "block %d,%d differs most" % worst[1:])
        # the price line at the same height in every column band
        want_y = bright_centres(png, 0, 0, png_w, png_h, blocks_x)
        got_y = bright_centres(shown, left, top, img_w, img_h, blocks_x)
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
    missing = [p for p, c in (("xvfb", "Xvfb"), ("xterm", "xterm")) if not shutil.which(c)]
    if missing:
        print("SKIPPED: Debian package(s) %s not installed (tools/install-deps.sh installs them)"
              % ", ".join(missing))
        sys.exit(77)
    if not shutil.which("xwd"):
        sys.exit("xwd is missing: the Debian package x11-apps (tools/install-deps.sh)")
    unittest.main()
