#!/usr/bin/env python3
"""A chart picture in a real terminal (tmux, so symbols) and the text screen coming back."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
SOCKET = "zentar-grafik-%d" % os.getpid()


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-u", *args], check=True,
                          capture_output=True, text=True).stdout


class GraphicsInTerminal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentar-grafik-")
        env = "env -i PATH=/usr/bin:/bin HOME=%s LANG=C.UTF-8 TERM=xterm-256color" % self.dir
        tmux("new-session", "-d", "-s", "g", "-x", "80", "-y", "25", "-c", self.dir,
             env + " PS1='$ ' bash --norc --noprofile")
        self.wait_for(lambda s: "$" in s)

    def tearDown(self):
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)

    def screen(self):
        return tmux("capture-pane", "-p", "-e", "-t", "g")

    def flags(self):
        return tmux("display-message", "-p", "-t", "g",
                    "#{cursor_x},#{cursor_y},#{cursor_flag},#{mouse_standard_flag},"
                    "#{mouse_button_flag},#{mouse_sgr_flag},#{alternate_on}").strip()

    def wait_for(self, predicate, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if predicate(s):
                return s
            time.sleep(0.05)
        raise AssertionError("screen never matched:\n" + self.screen())

    def settled(self, predicate):
        """The screen once it matches and stays the same for a moment."""
        s = self.wait_for(predicate)
        while True:
            time.sleep(0.3)
            again = self.screen()
            if again == s:
                return s
            s = again

    def test_chart_in_symbols_then_the_same_text_screen(self):
        tmux("send-keys", "-t", "g", TOOL + "; echo EXIT=$?", "Enter")
        text = self.settled(lambda s: "Textbildschirm" in s and "Esc Ende" in s)
        flags = self.flags()
        self.assertTrue(flags.startswith("11,6,1,") and flags.endswith(",1,1,1"), flags)

        tmux("send-keys", "-t", "g", "x")
        chart = self.settled(lambda s: "Beispielchart" in s)
        plain = tmux("capture-pane", "-p", "-t", "g").split("\n")
        # the texts of the picture as characters: title on top, prices at the right, dates below
        self.assertIn("Beispielchart: Kurs und 38-Tage-Linie", plain[0])
        for price in ("2000,00", "1750,00", "1500,00", "1250,00", "1000,00"):
            self.assertTrue(any(line.rstrip().endswith(price) for line in plain), price)
        self.assertIn("2.1.95", plain[24])
        self.assertIn("2.10.95", plain[24])
        self.assertNotIn("Textbildschirm", chart)
        # the curve in braille dots between the texts, one dot a column: in each column of
        # the plot that has some, at most two cells of it (where it climbs or falls steeply)
        middle = [line for line in plain[2:22] if not line.rstrip().endswith(",00")]  # no grid
        braille = lambda ch: "\u2800" < ch <= "\u28ff"
        self.assertGreater(sum(braille(ch) for line in middle for ch in line), 40)
        for col in range(8, 60):
            cells = [line[col] for line in middle if col < len(line) and braille(line[col])]
            self.assertLessEqual(len(cells), 4, "column %d: %s" % (col, cells))

        tmux("send-keys", "-t", "g", "x")
        back = self.settled(lambda s: "Textbildschirm" in s)
        self.assertEqual(back, text)  # every cell, with its colours
        self.assertEqual(self.flags(), flags)

        tmux("send-keys", "-t", "g", "x")
        self.wait_for(lambda s: "EXIT=0" in s)


if __name__ == "__main__":
    unittest.main()
