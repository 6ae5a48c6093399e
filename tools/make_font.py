#!/usr/bin/env python3
"""Makes src/chart/font_data.inc: the 8x8 and 8x16 code page 437 fonts of the graphics surface.

The glyphs come from the console fonts of Debian's console-setup-linux package
(/usr/share/consolefonts, PSF files with a Unicode table). Each code page 437 character is
looked up by its Unicode value in a list of fonts, the first that has it wins; a 14-pixel glyph
is centred in 16 rows. Run once; the output is checked in.

    tools/make_font.py [/usr/share/consolefonts] > src/chart/font_data.inc
"""
import gzip
import os
import sys

# The graphic symbols of code page 437 below 0x20 and at 0x7F.
LOW = [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
       0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
       0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
CP437 = [LOW[i] if i < 32 else 0x2302 if i == 127 else ord(bytes([i]).decode("cp437"))
         for i in range(256)]

FONTS = {
    8: ["Uni2-VGA8.psf.gz", "CyrKoi-VGA8.psf.gz"],
    16: ["Uni2-VGA16.psf.gz", "CyrKoi-VGA16.psf.gz", "Uni2-VGA14.psf.gz",
         "Ethiopian-Fixed16.psf.gz"],
}


def load_psf1(path):
    """(height, glyphs, {unicode: glyph index}) of a PSF1 font with a Unicode table."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        raise SystemExit("%s: not a PSF1 font" % path)
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = {}
    if mode & 2:
        pos = 4 + count * height
        for i in range(count):
            while True:
                u = int.from_bytes(data[pos:pos + 2], "little")
                pos += 2
                if u == 0xFFFF:
                    break
                if u != 0xFFFE:
                    table.setdefault(u, i)
    return height, glyphs, table


def build(directory, height):
    fonts = [(name, *load_psf1(os.path.join(directory, name))) for name in FONTS[height]]
    out, missing = [], []
    for code in range(256):
        rows = bytes(height)
        if code != 0:
            for name, h, glyphs, table in fonts:
                if CP437[code] in table:
                    g = glyphs[table[CP437[code]]]
                    pad = (height - h) // 2
                    rows = bytes(pad) + g + bytes(height - h - pad)
                    break
            else:
                missing.append(code)
        out.append(rows)
    return out, missing


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts"
    print("// Made by tools/make_font.py from the console fonts of Debian's console-setup-linux")
    print("// package (%s). Do not edit." % ", ".join(sorted(set(FONTS[8] + FONTS[16]))))
    print("// The console fonts are public domain; the VGA fonts derive from u_vga16.bdf by Dmitry")
    print("// Bolkhovityanov under an MIT-style licence (see data/FONT-LICENSE.txt).")
    for height in (8, 16):
        glyphs, missing = build(directory, height)
        if missing:
            print("// 8x%d: no glyph for %s (drawn blank)" %
                  (height, " ".join("0x%02X" % c for c in missing)))
        print("constexpr uint8_t kFont8x%d[256][%d] = {" % (height, height))
        for code, rows in enumerate(glyphs):
            print("    {%s},  // 0x%02X" % (", ".join("0x%02X" % b for b in rows), code))
        print("};")


if __name__ == "__main__":
    main()
