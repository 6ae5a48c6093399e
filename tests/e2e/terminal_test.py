#!/usr/bin/env python3
"""The real binary in a real terminal (tmux): the desktop, keys, the way out, signals."""
import datetime
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
HELP_FILE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
# the demo database maker, the dump tool and the demo's price series (tests that need them
# are skipped without)
DEMO = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 3 else None
DUMP = os.path.abspath(sys.argv.pop(1)) if DEMO else None
PRICES = os.path.abspath(sys.argv.pop(1)) if DEMO else None
SOCKET = "zentar-e2e-%d" % os.getpid()


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET, "-u", *args], check=check,
                          capture_output=True, text=True).stdout


class Terminal:
    """One tmux session running a shell in a temporary directory."""

    count = 0

    def __init__(self, cols=80, rows=25, shared_dir=None):
        self.own_dir = shared_dir is None
        self.dir = shared_dir or tempfile.mkdtemp(prefix="zentar-e2e-")
        shutil.copy(HELP_FILE, os.path.join(self.dir, "ZENTAR.HLP"))
        Terminal.count += 1
        self.name = "t%d-%d" % (os.getpid(), Terminal.count)
        env = "env -i PATH=/usr/bin:/bin HOME=%s LANG=C.UTF-8 TERM=xterm-256color" % self.dir
        tmux("new-session", "-d", "-s", self.name, "-x", str(cols), "-y", str(rows),
             "-c", self.dir, env + " PS1='$ ' bash --norc --noprofile")
        self.wait_for(lambda s: "$" in s)

    def close(self):
        tmux("kill-session", "-t", self.name, check=False)
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def program_pid(self):
        shell = tmux("display-message", "-p", "-t", self.name, "#{pane_pid}").strip()
        return int(subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True,
                                  check=True).stdout.split()[0])

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.name)

    def rows(self):
        return self.screen().split("\n")

    def keys(self, *keys):
        tmux("send-keys", "-t", self.name, *keys)

    def flag(self, name):
        return tmux("display-message", "-p", "-t", self.name, "#{%s}" % name).strip()

    def wait_for(self, predicate, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if predicate(s):
                return s
            time.sleep(0.05)
        raise AssertionError("screen never matched:\n" + self.screen())

    def settled(self, predicate, timeout=10.0):
        """The screen once it matches and stays the same for a moment (drawn to its end)."""
        s = self.wait_for(predicate, timeout)
        while True:
            time.sleep(0.3)
            again = self.screen()
            if again == s:
                return s
            s = again

    def launch(self, args=""):
        self.keys("%s %s; echo EXIT=$?" % (BINARY, args), "Enter")

    def through_title(self):
        """Answers the question for a new database and leaves the title screen.

        A capture may catch the title screen half drawn (under load the question can come a
        moment after the version line), so the state is taken from two equal captures."""
        loaded = lambda s: "DPMI-Ver. 1.12" in s and "bitte warten" not in s
        end = time.time() + 20
        while time.time() < end:
            s = self.screen()
            if "Neu erstellen?" in s:
                self.keys("j")
                time.sleep(0.3)
            elif loaded(s):
                time.sleep(0.2)
                if self.screen() == s:
                    self.keys("Enter")
                    try:
                        return self.wait_for(lambda s: "Einstellung" in s and "Hotkey" in s, 3.0)
                    except AssertionError:
                        continue  # the Enter went to a question drawn after the capture
            else:
                time.sleep(0.05)
        raise AssertionError("title screen never left:\n" + self.screen())

    def start(self):
        self.launch()
        return self.through_title()

    def exit_code(self):
        s = self.wait_for(lambda s: re.search(r"EXIT=\d+", s))
        return int(re.search(r"EXIT=(\d+)", s).group(1))


class DemoCase(unittest.TestCase):
    """A terminal in a directory holding the demo data (DEMO_ARGS go to the demo tool too)."""

    DEMO_ARGS = ()

    def setUp(self):
        self.t = Terminal()
        csvs = sorted(glob.glob(os.path.join(PRICES, "*.csv")))
        subprocess.run([DEMO, self.t.dir, *self.DEMO_ARGS, *csvs], check=True,
                       capture_output=True)

    def tearDown(self):
        self.t.close()


BAR = "Kurse     Depot     Chart     Archiv     Listen      Einstellung     Quit"


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.t = Terminal()

    def tearDown(self):
        self.t.close()

    def assert_terminal_restored(self):
        self.assertEqual(self.t.flag("alternate_on"), "0")
        self.assertEqual(self.t.flag("cursor_flag"), "1")
        for mouse in ("mouse_standard_flag", "mouse_button_flag", "mouse_any_flag"):
            self.assertEqual(self.t.flag(mouse), "0", mouse)
        # the shell reads lines again: echo and canonical mode are back
        self.t.keys("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo",
                    "Enter")
        self.t.wait_for(lambda s: "icanon echo" in s)

    def test_bar_legend_navigation_and_quit(self):
        t = self.t
        rows = t.start().split("\n")
        self.assertEqual(rows[0].index(BAR), 3)  # column 4
        self.assertIn("ALT+Blau = Hotkey", rows[24])
        self.assertIn("Neue Kurse einlesen", rows[24])
        t.keys("Left")  # Kurse -> Quit
        t.wait_for(lambda s: "Programmende" in s.split("\n")[24])
        t.keys("Right")  # Quit -> Kurse
        t.wait_for(lambda s: "Neue Kurse einlesen" in s.split("\n")[24])
        t.keys("M-d")  # Alt+D: Depot asks for the number of a first depot
        t.wait_for(lambda s: "Depotnummer:" in s and "Depotverwaltung" in s.split("\n")[24])
        t.keys("Escape")  # no depot: back on the bar
        t.wait_for(lambda s: "Depotnummer:" not in s)
        t.keys("M-l")  # the lists' pull-down
        t.wait_for(lambda s: "Tagessieger" in s and
                   "verschiedene Listenfunktionen" in s.split("\n")[24])
        t.keys("Escape")  # back on the bar
        t.wait_for(lambda s: "Tagessieger" not in s)
        t.keys("Escape")  # on the bar: Esc asks
        t.wait_for(lambda s: "Programm beenden?" in s)
        t.keys("Right", "Enter")  # Nein
        t.wait_for(lambda s: "Programm beenden?" not in s)
        t.keys("M-q")  # Alt+Q on the bar: Quit
        self.assertEqual(t.exit_code(), 0)
        self.assert_terminal_restored()

    def test_enter_on_quit_reached_from_an_open_pull_down_ends(self):
        t = self.t
        t.start()
        t.keys("M-l")  # the lists' pull-down is open
        t.wait_for(lambda s: "Tagessieger" in s)
        t.keys("M-q")  # Quit: nothing to open, it waits
        t.wait_for(lambda s: "Tagessieger" not in s and "Programmende" in s.split("\n")[24])
        t.keys("Enter")
        self.assertEqual(t.exit_code(), 0)
        self.assert_terminal_restored()

    def test_esc_and_ja_ends(self):
        t = self.t
        t.start()
        t.keys("Escape")
        t.wait_for(lambda s: "Programm beenden?" in s)
        t.keys("Enter")
        self.assertEqual(t.exit_code(), 0)
        self.assert_terminal_restored()

    def test_sigterm_leaves_a_usable_terminal(self):
        t = self.t
        t.start()
        # this test's program alone: others of the same binary (other tests on a loaded
        # machine, the X terminal tests) go on
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.exit_code(), 128 + 15)
        self.assert_terminal_restored()

    def test_small_terminal_shows_a_message_until_it_grows(self):
        t = self.t
        tmux("resize-window", "-t", t.name, "-x", "40", "-y", "10")
        t.launch()
        message = lambda size: ["Das Terminal ist zu klein.", "Mindestens 80 x 25 Zeichen.",
                                "Jetzt sind es %s." % size, "Bitte das Fenster vergrößern."]
        # every line whole, also in a terminal of 40 x 10
        t.wait_for(lambda s: [r.rstrip() for r in s.split("\n")[:4]] == message("40 x 10"))
        t.keys("j")  # lost: nothing to see
        tmux("resize-window", "-t", t.name, "-x", "60", "-y", "20")
        t.wait_for(lambda s: [r.rstrip() for r in s.split("\n")[:4]] == message("60 x 20"))
        time.sleep(0.3)
        tmux("resize-window", "-t", t.name, "-x", "80", "-y", "25")
        t.through_title()
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_unknown_escape_sequences_are_ignored(self):
        t = self.t
        t.start()
        tmux("send-keys", "-t", t.name, "-l", "\x1b[99~\x1b[?7;7;7y\x1b[<99;1;1M")
        t.keys("Right")
        t.wait_for(lambda s: "Depotverwaltung" in s.split("\n")[24])
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_title_screen_and_a_second_copy_read_only(self):
        t = self.t
        t.launch()
        s = t.wait_for(lambda s: "Neu erstellen?" in s)
        self.assertIn("Datenbank wird geladen - bitte warten!", s)
        t.keys("j")
        t.wait_for(lambda s: "DPMI-Ver. 1.12" in s and "bitte warten" not in s)
        t.keys("Enter")
        t.wait_for(lambda s: BAR in s)
        second = Terminal()
        try:
            shutil.copy(os.path.join(t.dir, "ZENTAR.HLP"), second.dir)
            for name in ("ZENTAR.DAT", "ZENTAR.IDX", "ZENTASK.001"):
                shutil.copy(os.path.join(t.dir, name), second.dir)
            second.launch()
            second.wait_for(lambda s: "Taskdatei gefunden" in s)
            second.keys("Enter")
            second.wait_for(lambda s: "Taskdatei überschreiben?" in s)
            second.keys("n")
            second.wait_for(lambda s: "Datenbank wurde im Read-Only-Modus geöffnet" in s)
            second.keys("Enter")
            second.keys("Enter")
            second.wait_for(lambda s: BAR in s)
            second.keys("M-q")
            self.assertEqual(second.exit_code(), 0)
            self.assertTrue(os.path.exists(os.path.join(second.dir, "ZENTASK.001")))
        finally:
            second.close()
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        self.assertFalse(os.path.exists(os.path.join(t.dir, "ZENTASK.001")))

    def test_three_copies_in_one_directory(self):
        for mtask in (0, 2):
            with self.subTest(mtask=mtask):
                self.three_copies(mtask)

    def three_copies(self, mtask):
        first = Terminal()
        others = []
        task_file = os.path.join(first.dir, "ZENTASK.001")
        try:
            with open(os.path.join(first.dir, "ZENTAR.CFG"), "w") as f:
                f.write("MTASK=%d\r\n" % mtask)
            first.start()
            self.assertEqual(os.path.exists(task_file), mtask == 0)
            for _ in range(2):  # the later copies only read, without a question
                other = Terminal(shared_dir=first.dir)
                others.append(other)
                other.launch()
                s = other.wait_for(lambda s: "Ein anderes ZENTAR arbeitet bereits" in s)
                self.assertNotIn("Taskdatei", s)
                other.keys("Enter")
                other.wait_for(lambda s: "Read-Only-Modus" in s)
                other.keys("Enter")
                other.through_title()
            for other in others:
                other.keys("M-q")
                self.assertEqual(other.exit_code(), 0)
            self.assertEqual(os.path.exists(task_file), mtask == 0)
            os.kill(first.program_pid(), signal.SIGKILL)  # the first copy dies
            first.wait_for(lambda s: "EXIT=137" in s)
            fourth = Terminal(shared_dir=first.dir)
            others.append(fourth)
            fourth.launch()
            if mtask == 0:  # its task file was left behind: the question, then read-write
                fourth.wait_for(lambda s: "Taskdatei gefunden" in s)
                fourth.keys("Enter")
                fourth.wait_for(lambda s: "Taskdatei überschreiben?" in s)
                fourth.keys("j")
            s = fourth.wait_for(lambda s: "DPMI-Ver. 1.12" in s and "bitte warten" not in s)
            self.assertNotIn("Read-Only", s)
            self.assertNotIn("Taskdatei", s)
            fourth.keys("Enter")
            fourth.wait_for(lambda s: BAR in s)
            fourth.keys("M-q")
            self.assertEqual(fourth.exit_code(), 0)
            self.assertFalse(os.path.exists(task_file))
        finally:
            for other in others:
                other.close()
            first.close()

    def test_batch_run_without_a_terminal(self):
        t = self.t
        run = lambda *args: subprocess.run([BINARY, *args], stdin=subprocess.DEVNULL,
                                           capture_output=True, text=True, timeout=20,
                                           cwd=t.dir)
        r = run("KRS-LESEN", "*.TXT")  # no database: nobody may be asked to make one
        self.assertEqual(r.returncode, 10)
        self.assertIn("ZENTAR.DAT nicht gefunden", r.stderr)
        t.start()
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        r = run("krs-lesen", "*.txt")  # a job that finds nothing to do says so
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("Keine Dateien gefunden", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(t.dir, "ZENTASK.001")))
        for args in (["FOO"], ["KRS-SCHREIBEN", "-x"], ["KRS-SCHREIBEN", "GIBTSNICHT"]):
            r = run(*args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("Aufruf ohne Parameter", r.stdout)

    def test_no_terminal_ends_with_a_message(self):
        r = subprocess.run([BINARY], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=10, cwd=self.t.dir)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Terminal", r.stderr)

    def test_terminal_without_cursor_control_is_refused_but_batch_runs(self):
        t = self.t
        for term, text in (("dumb", "Dieses Terminal kann den Cursor nicht setzen (TERM=dumb)."),
                           ("gibtsnicht", "Das Terminal ist unbekannt (TERM=gibtsnicht).")):
            t.keys("clear", "Enter")
            t.keys("TERM=%s %s; echo EXIT=$?" % (term, BINARY), "Enter")
            self.assertEqual(t.exit_code(), 1, term)
            s = tmux("capture-pane", "-p", "-J", "-t", t.name)  # the message's lines joined
            self.assertIn(text + " ZENTAR braucht ein Terminal mit Cursorsteuerung, z. B. xterm.",
                          s)
            self.assertEqual(t.flag("alternate_on"), "0", term)  # ncurses never started
        t.keys("clear", "Enter")
        t.start()
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        t.keys("clear", "Enter")
        t.keys("TERM=dumb %s KRS-LESEN '*.TXT'; echo EXIT=$?" % BINARY, "Enter")
        # the batch run gets past the terminal check to its job (which finds no file)
        self.assertEqual(t.exit_code(), 2)
        self.assertIn("Keine Dateien gefunden", t.screen())

    def test_missing_help_file_ends_after_enter(self):
        t = self.t
        os.remove(os.path.join(t.dir, "ZENTAR.HLP"))
        t.launch()
        t.wait_for(lambda s: "<CR>..." in s)
        s = t.screen()
        self.assertIn("ZENTAR DPMI-Ver. 1.12", s)
        self.assertIn("Fehler beim Zugriff auf Datei ZENTAR.HLP", s)
        # where it looked: the current directory first
        self.assertIn("Gesucht in:\n  " + os.path.join(os.path.realpath(t.dir), "ZENTAR.HLP"), s)
        t.keys("Enter")
        self.assertEqual(t.exit_code(), 1)

    def test_f1_on_the_bar_shows_the_main_help(self):
        t = self.t
        t.start()
        t.keys("F1")
        s = t.wait_for(lambda s: "Hilfe" in s)
        with open(HELP_FILE, "rb") as f:
            topic1 = f.read().decode("cp437").split("\r\n~")[1].split("\r\n")[1]
        self.assertIn(topic1.strip(), s)
        t.keys("Escape")
        t.wait_for(lambda s: "Hilfe" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


PRICES_ENTRIES = ["Einlesen aus Datei", "Einlesen aus Videotext", "Einlesen manuell",
                  "Einlesen einzelner Aktien", "Ausgabe nach Aktie", "Ausgabe nach Datum"]


def open_prices_entry(t, text):
    """Kurse, the entry of that text."""
    t.keys("M-k")
    t.wait_for(lambda s: "VT-Information" in s)
    t.keys("Home")
    for _ in range(PRICES_ENTRIES.index(text)):
        t.keys("Down")
    t.keys("Enter")


@unittest.skipUnless(DEMO, "needs zentar-demo, zentar-dump and the demo prices")
class PricesMenuTest(DemoCase):
    """The "Kurse" menu on the demo database: a day's file out, a security's file in."""


    def test_day_file_out_and_security_file_in(self):
        t = self.t
        t.start()
        open_prices_entry(t, "Ausgabe nach Datum")
        t.wait_for(lambda s: "Währung" in s)  # the set selection
        t.keys("F10")  # all securities
        t.wait_for(lambda s: "Kursdifferenzen" in s)  # the parameters of price files
        t.keys("PageDown")  # ... and those of written files
        t.wait_for(lambda s: "Datumsformat" in s)
        t.keys("F10")
        t.wait_for(lambda s: "Ausgabe im Zeitraum" in s)
        t.keys("14.12.98", "Enter", "14.12.98", "Enter")  # each date field left with Enter
        s = t.wait_for(lambda s: "Dateiname" in s)
        self.assertIn("14-12-98.KRS", s)
        t.keys("Enter")
        path = os.path.join(t.dir, "14-12-98.KRS")
        # the prompt makes the file empty; the written file takes its place when complete
        t.wait_for(lambda s: "Dateiname" not in s and os.path.exists(path)
                   and os.path.getsize(path) > 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"Datum 14.12.98\r\nIBM               80.95\r\n"
                                       b"US-DOLLAR/CHF      1.33\r\n\r\n")
        # the bottom row says what was done
        t.wait_for(lambda s: s.split("\n")[24].startswith(" 1 Kursdatei geschrieben"))
        t.keys("Escape")  # back to the bar
        t.wait_for(lambda s: "VT-Information" not in s)

        with open(os.path.join(t.dir, "IBM.KRS"), "wb") as f:
            f.write(b"IBM\r\n14.12.98  99.50\r\n02.01.01  101.25\r\n")
        open_prices_entry(t, "Einlesen einzelner Aktien")
        t.wait_for(lambda s: "Kursdifferenzen" in s)
        t.keys("F10")
        t.wait_for(lambda s: "Dateiname (oder -maske):" in s)
        t.keys("IBM.KRS", "Enter")
        s = t.wait_for(lambda s: "berschreiben?" in s or "Einlesen beendet" in s)
        if "berschreiben?" in s:
            t.keys("j")
        time.sleep(1.5)  # "Einlesen beendet" stays a second, then the prompt again
        t.wait_for(lambda s: "Dateiname (oder -maske):" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Dateiname (oder -maske):" not in s and "VT-Information" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)
        # the new close in the archive: IBM's detail screen, its prices
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "MICROSOFT" in s and "FTSE 100" in s)
        t.keys("Down", "Down", "Enter")
        t.wait_for(lambda s: " Wertpapier-Daten " in s and re.search(r"Bezeichnung: +IBM", s))
        t.keys("End", "Enter")
        t.wait_for(lambda s: "KURSE" in s)
        t.keys("End")
        t.wait_for(lambda s: "02.01.01: 101.25" in s)
        for _ in range(4):  # editor, detail screen, chooser, set selection
            t.keys("Escape")
            time.sleep(0.3)
        t.wait_for(lambda s: "Anleihe" not in s and "KURSE" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        dump = subprocess.run([DUMP], cwd=t.dir, capture_output=True, text=True, check=True).stdout
        day = [line.split() for line in dump.split("\n") if line.strip().startswith("14.12.1998")]
        self.assertIn(["14.12.1998", "9950", "99.50"], day)  # IBM's new close
        self.assertNotIn(["14.12.1998", "8095", "80.95"], day)

    WARNING_ENTRIES = ["OK, weiter", "Diese Warnung unterdr\u00fccken", "Alle Warnungen ignorieren",
                       "Abbruch"]

    def price_jump_warning(self, burst):
        """A day file whose price of IBM falls by 89 %: the "Warnung" menu in a framed window
        of its own, titled and white on red over the reading window, whose title stays whole;
        after "OK, weiter" the reading window is whole again, nothing of the pull-down under
        it shows through."""
        t = self.t
        with open(os.path.join(t.dir, "14-12-98.KRS"), "wb") as f:
            f.write(b"Datum 14.12.98\r\nIBM   9.00\r\n")
        t.start()
        if burst:  # the entry, the parameters and the file name typed in one write
            t.keys("M-k")
            t.wait_for(lambda s: "VT-Information" in s)
            t.keys("Home", "Enter", "F10", "*.KRS", "Enter")
        else:
            open_prices_entry(t, "Einlesen aus Datei")
            t.wait_for(lambda s: "Kursdifferenzen" in s)
            t.keys("F10")
            t.wait_for(lambda s: "Dateiname (*,? ok):" in s)
            t.keys("Enter")
        title = "\u2550 Warnung \u2550"
        s = t.settled(lambda s: title in s and "Kursdifferenz" in s)
        rows = s.split("\n")
        self.assertIn("\u2550 Kurse aus Datei einlesen \u2550", rows[1])
        top = next(i for i, r in enumerate(rows) if title in r)
        left, right = rows[top].index("\u2554"), rows[top].index("\u2557")
        for i, entry in enumerate(self.WARNING_ENTRIES):
            row = rows[top + 1 + i]
            self.assertEqual((row[left], row[right]), ("\u2551", "\u2551"), s)
            self.assertEqual(row[left + 2:left + 2 + len(entry)], entry, s)
        self.assertEqual((rows[top + 5][left], rows[top + 5][right]), ("\u255a", "\u255d"), s)
        cells = visible_cells(tmux("capture-pane", "-p", "-e", "-t", t.name))
        title_col = rows[top].index(title) + 2
        self.assertEqual(cells[top][title_col], ("W", "97", "41"))  # white on red
        self.assertEqual(cells[top + 1][left + 2], ("O", "93", "43"))  # the highlight
        for i in (2, 3, 4):
            self.assertEqual(cells[top + i][left + 2][1:], ("97", "41"))
        t.keys("Enter")  # "OK, weiter": the price is asked for
        s = t.settled(lambda s: "Kurs: 9.000" in s)
        rows = s.split("\n")
        self.assertIn("\u2550 Kurse aus Datei einlesen \u2550", rows[1])
        self.assertNotIn("Warnung \u2550", s)
        self.assertEqual([r for r in rows[1:24] if "\u2591" in r], [])  # no desktop pattern
        for r in rows[2:23]:
            self.assertEqual((r[0], r[79]), ("\u2551", "\u2551"), s)
        t.keys("Enter")
        s = t.wait_for(lambda s: "Einlesen beendet" in s and "VT-Information" in s)
        self.assertIn("1 Kurse gespeichert", s)
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        dump = subprocess.run([DUMP], cwd=t.dir, capture_output=True, text=True, check=True).stdout
        day = [line.split() for line in dump.split("\n") if line.strip().startswith("14.12.1998")]
        self.assertIn(["14.12.1998", "900", "9.00"], day)  # IBM's close as the file has it

    def test_warning_of_a_price_jump_keys_one_at_a_time(self):
        self.price_jump_warning(burst=False)

    def test_warning_of_a_price_jump_file_name_in_one_burst(self):
        self.price_jump_warning(burst=True)


def dump_lines(directory):
    out = subprocess.run([DUMP], cwd=directory, check=True, capture_output=True).stdout
    return out.decode("cp437").split("\n")


@unittest.skipUnless(DEMO and DUMP and PRICES, "needs the demo tool, the dump tool and prices")
class ArchiveTest(DemoCase):

    def test_price_editor_changes_one_close_of_a_demo_share(self):
        t = self.t
        before = dump_lines(t.dir)
        self.assertIn("    29.12.2000   8469  84.69", before)  # IBM's last close
        t.start()
        t.keys("M-a")  # Archiv: the set selection
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Enter")  # the shares
        t.wait_for(lambda s: "MICROSOFT" in s and "FTSE 100" in s)
        t.keys("Down", "Down", "Enter")  # DAX, FTSE 100, IBM
        t.wait_for(lambda s: " Wertpapier-Daten " in s and re.search(r"Bezeichnung: +IBM", s))
        t.keys("End", "Enter")  # the prices are the last field
        t.wait_for(lambda s: "KURSE" in s)
        t.keys("End")  # the page of the last close, the cursor on it
        t.wait_for(lambda s: "29.12.00:  84.69" in s)
        t.keys("Enter")
        time.sleep(0.2)
        t.keys("85.12", "Enter")
        t.wait_for(lambda s: "29.12.00:  85.12" in s)
        t.keys("Escape")  # the detail screen writes the record
        t.wait_for(lambda s: "KURSE" not in s and " Wertpapier-Daten " in s)
        t.keys("Escape")  # the chooser
        t.wait_for(lambda s: " Wertpapier-Daten " not in s)  # not the bar's "...-Datenbank"
        t.keys("Escape")  # the set selection
        time.sleep(0.2)
        t.keys("Escape")  # the bar
        t.wait_for(lambda s: "MICROSOFT" not in s and "Anleihe" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        after = dump_lines(t.dir)
        # a changed block is written at a new place: where blocks and gaps lie may change
        def content(lines):
            return [l for l in lines if not re.match(r"(Data file|  header words|  gap \d)", l)
                    and "position" not in l]
        before, after = content(before), content(after)
        changed = [(a, b) for a, b in zip(before, after) if a != b]
        self.assertEqual(len(before), len(after))
        self.assertEqual(changed, [("    29.12.2000   8469  84.69", "    29.12.2000   8512  85.12")])


def visible_cells(capture):
    """The cells of a coloured capture as (character, foreground, background); the foreground
    of a blank is not seen, so it is left out."""
    cells, fg, bg = [], "39", "49"
    for row in capture.split("\n"):
        line = []
        for part in re.split(r"(\x1b\[[0-9;]*m)", row):
            if part.startswith("\x1b["):
                for code in (part[2:-1] or "0").split(";"):
                    n = int(code or 0)
                    if n == 0:
                        fg, bg = "39", "49"
                    elif 30 <= n <= 39 or 90 <= n <= 97:
                        fg = str(n)
                    elif 40 <= n <= 49 or 100 <= n <= 107:
                        bg = str(n)
                continue
            line += [(ch, fg if ch != " " else "", bg) for ch in part]
        cells.append(line)
    return cells


@unittest.skipUnless(DEMO and PRICES, "needs the demo tool and prices")
class ChartTest(DemoCase):
    """Chart: "allgemeine Charts" with a share typed into the display list, F9: the chart in
    symbols, Esc back; "Advance-Decline-Line" over the demo shares, printed to a file that
    zentar-prnview turns into a picture."""


    def test_general_chart_of_a_demo_share_and_back(self):
        t = self.t
        t.start()
        t.keys("M-c")
        t.wait_for(lambda s: "allgemeine Charts" in s and "gleitende Durchschnitte" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Aktien-Anzeigeliste" in s and "Farbe" in s)
        t.keys("ib", "Enter")  # the first name from "IB" on: IBM, the cursor stays
        t.keys("Enter")  # the whole name now: on to its colour
        text = t.settled(lambda s: "IBM" in s and "Weiß" in s)
        colours = tmux("capture-pane", "-p", "-e", "-t", t.name)
        t.keys("F9")
        chart = t.settled(lambda s: "Hoch" in s and "Tief" in s)
        rows = chart.split("\n")
        self.assertEqual(rows[0].strip(), "IBM")  # the title alone: one security's name
        # the price line in braille dots
        braille = lambda ch: "\u2800" < ch <= "\u28ff"
        self.assertGreater(sum(braille(ch) for ch in chart), 100, chart)
        self.assertNotIn("Anzeigeliste", chart)
        # the price axis: IBM's grid of 20 at the left; dates with their year below the axis
        self.assertTrue(any(re.match(r"^ *1[02468]0[^\d,]", r) for r in rows[1:20]), chart)
        self.assertIn("02.01.91", rows[24])  # IBM's first trading day, with the year
        # the terminal shrinks and grows again while the chart shows: the same chart again
        tmux("resize-window", "-t", t.name, "-x", "60", "-y", "20")
        time.sleep(0.5)
        tmux("resize-window", "-t", t.name, "-x", "80", "-y", "25")
        wide = lambda s: "Hoch" in s and "Tief" in s and max(map(len, s.split("\n"))) > 62
        self.assertEqual(t.settled(wide), chart)
        # F1: the chart's help on the text screen, Esc: the same chart again, whose keys work
        t.keys("F1")
        t.settled(lambda s: "Hilfe" in s and "Hoch" not in s)
        t.keys("Escape")
        self.assertEqual(t.settled(lambda s: "Hoch" in s and "Tief" in s), chart)
        # Tab: the next security of the table at once, Shift-Tab back to this one
        t.keys("Tab")
        self.assertEqual(t.settled(lambda s: "MICROSOFT" in s).split("\n")[0].strip(),
                         "MICROSOFT")
        t.keys("BTab")
        self.assertEqual(t.settled(lambda s: s.split("\n")[0].strip() == "IBM"), chart)
        t.keys("Escape")
        back = t.settled(lambda s: "Aktien-Anzeigeliste" in s)
        self.assertEqual(back, text)
        after = visible_cells(tmux("capture-pane", "-p", "-e", "-t", t.name))
        before = visible_cells(colours)
        self.assertEqual(after[:24], before[:24])  # the list as it was, with its colours
        for k in ("Escape", "Escape"):
            t.keys(k)
            time.sleep(0.2)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_chart_on_the_linux_console_without_utf8(self):
        """TERM=linux has 8 colours in 64 pairs, all of them the text screen's; LANG=C: the
        chart in ASCII, its series, averages and grid in colours of their own (bright ones
        bold), each label at the right edge whole."""
        t = self.t
        t.keys("env TERM=linux LANG=C LC_ALL=C %s; echo EXIT=$?" % BINARY, "Enter")
        t.through_title()
        t.keys("M-c")
        t.wait_for(lambda s: "allgemeine Charts" in s and "gleitende Durchschnitte" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Aktien-Anzeigeliste" in s and "Farbe" in s)
        t.keys("ib", "Enter")
        t.keys("Enter")
        t.settled(lambda s: "IBM" in s and "Farbe" in s)
        t.keys("F9")
        chart = t.settled(lambda s: "Hoch" in s and "Tief" in s)
        rows = chart.split("\n")
        self.assertFalse(any(ord(ch) > 127 for ch in chart), chart)
        # the averages' labels: the value with "GD" beside it, its days right below "GD"
        labels = [i for i, r in enumerate(rows) if re.search(r"\d+,\d\d +GD$", r.rstrip())]
        self.assertTrue(labels, chart)
        for i in labels:
            self.assertRegex(rows[i + 1].rstrip(), r" (100|200)$", chart)
            self.assertEqual(rows[i + 1].rstrip()[-9:].strip(), rows[i + 1].strip()[-3:], chart)
        cells = visible_cells(tmux("capture-pane", "-p", "-e", "-t", t.name))
        plot = {fg for row in cells[1:23] for ch, fg, bg in row[7:68] if fg}
        self.assertGreaterEqual(len(plot), 3, plot)  # price, averages, grid
        t.keys("Escape")
        t.settled(lambda s: "Aktien-Anzeigeliste" in s)
        for k in ("Escape", "Escape"):
            t.keys(k)
            time.sleep(0.2)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def list_chart_options(self, *names):
        """The display list with the securities (typed by the start of their names), F2,
        F2 again for the proposed period: the option dialog."""
        t = self.t
        t.start()
        t.keys("M-c")
        t.wait_for(lambda s: "allgemeine Charts" in s and "gleitende Durchschnitte" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Aktien-Anzeigeliste" in s and "Farbe" in s)
        for i, name in enumerate(names):
            if i:
                t.keys("Enter")  # from the colour to the next slot's name
            t.keys(name, "Enter")
            t.keys("Enter")
            time.sleep(0.3)
        t.keys("F2")
        t.wait_for(lambda s: "Darstellungszeitraum:" in s)
        t.keys("F2")
        t.wait_for(lambda s: "Chartdarstellung" in s and "Relative St" in s)

    def test_indicator_panels_under_one_security(self):
        t = self.t
        self.list_chart_options("da")  # DAX
        t.keys("Down", "Down", "Down", "Down", "Down", "Space", "Space")  # Momentum, RSI
        t.wait_for(lambda s: "[X]  Momentum" in s and "[X]  Relative St" in s)
        t.keys("Enter")
        chart = self.t.settled(lambda s: "Momentum 12" in s and "Relative Stärke 14" in s)
        # the centred titles, apart from the labels at the right edge, the lower two on the
        # rules between the panels; the lines in braille dots
        lines = chart.split("\n")
        rows = [re.split(r"\s{3,}", re.sub("[─\u2800-\u28ff]", " ", r).strip())[0]
                for r in lines]
        self.assertNotIn("noch nicht verfügbar", chart)
        self.assertEqual(rows[0], "DAX")  # the price panel at the top, then the two panels
        titles = [r for r in rows if r in ("DAX", "Momentum 12", "Relative Stärke 14")]
        self.assertEqual(titles, ["DAX", "Momentum 12", "Relative Stärke 14"], chart)
        rules = [i for i, r in enumerate(lines) if r.count("─") > 40]
        self.assertEqual(len(rules), 2, chart)
        self.assertTrue(all(0 < i < 24 for i in rules), chart)
        self.assertEqual(chart.count("Hoch"), 3, chart)  # each panel its labels
        self.assertGreater(sum("\u2800" < ch <= "\u28ff" for ch in chart), 300, chart)
        t.keys("Escape")
        self.t.settled(lambda s: "Aktien-Anzeigeliste" in s)
        for k in ("Escape", "Escape"):
            t.keys(k)
            time.sleep(0.2)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_indicators_for_two_securities_give_the_message(self):
        t = self.t
        self.list_chart_options("da", "ft")  # DAX and FTSE 100
        t.keys("Down", "Down", "Down", "Down", "Down", "Space")
        t.wait_for(lambda s: "[X]  Momentum" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Indikatoren können nur einzeln dargestellt werden" in s)
        t.keys("Enter")
        chart = self.t.settled(lambda s: "Darstellung der Kurse vom" in s)
        self.assertNotIn("Momentum", chart)  # drawn without the indicators
        t.keys("Escape")
        self.t.settled(lambda s: "Aktien-Anzeigeliste" in s)
        t.keys("F2")  # the next dialog: the indicators were cleared
        t.wait_for(lambda s: "Darstellungszeitraum:" in s)
        t.keys("F2")
        options = t.wait_for(lambda s: "Chartdarstellung" in s and "Momentum" in s)
        self.assertIn("[ ]  Momentum", options)
        t.keys("Escape")
        time.sleep(0.3)
        for k in ("Escape", "Escape"):
            t.keys(k)
            time.sleep(0.2)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_advance_decline_line_of_the_demo_shares_printed(self):
        t = self.t
        path = os.path.join(t.dir, "ZENTAR.CFG")
        with open(path, "rb") as cfg:
            lines = [l for l in cfg.read().split(b"\r\n")
                     if not l.startswith((b"PRNTYP=", b"PRNNAM="))]
        with open(path, "wb") as cfg:
            cfg.write(b"\r\n".join([b"PRNTYP=1", b"PRNNAM=AD.PRN"] + lines))
        t.start()
        t.keys("M-c")
        t.wait_for(lambda s: "Advance-Decline-Line" in s)
        t.keys("Down", "Enter")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Enter")  # the shares
        t.wait_for(lambda s: "Darstellungszeitraum:" in s)
        t.keys("01.01.96", "Enter", "30.12.98", "Enter")  # a date field is left with Enter
        chart = t.settled(lambda s: "Advance-Decline-Line" in s and "AD-Line" in s)
        self.assertIn("Darstellung der Advance-Decline-Line vom 02.01.96 bis 30.12.98",
                      chart.split("\n")[0])
        t.keys("C-d")  # printed to AD.PRN; the chart stays
        printed = os.path.join(t.dir, "AD.PRN")
        deadline, size = time.time() + 10, -1
        while time.time() < deadline:  # written when its size stops growing
            time.sleep(0.3)
            now = os.path.getsize(printed) if os.path.exists(printed) else 0
            if now and now == size:
                break
            size = now
        self.assertEqual(size, 12 + 480 * (6 + 80) + 4)  # HP: 480 rows of 80 bytes
        self.assertEqual(t.settled(lambda s: "AD-Line" in s), chart)
        t.keys("Escape")
        t.wait_for(lambda s: "Advance-Decline-Line" in s and "AD-Line" not in s)
        view = os.path.join(os.path.dirname(DEMO), "zentar-prnview")
        png = os.path.join(t.dir, "ad.png")
        out = subprocess.run([view, printed, png], check=True, capture_output=True, text=True)
        self.assertIn("640 x 480", out.stdout)
        self.assertTrue(os.path.getsize(png) > 1000)
        t.keys("Escape")
        time.sleep(0.2)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


@unittest.skipUnless(DEMO and PRICES, "needs the demo tool and prices")
class WarrantTest(DemoCase):
    """Archiv, "Option", the demo warrant on MICROSOFT: its analysis, the what-if window, the
    premium chart."""

    DEMO_ARGS = ("--optionsschein",)

    def test_analysis_of_the_demo_warrant_and_its_premium_chart(self):
        t = self.t
        t.start()
        t.keys("M-a")
        t.wait_for(lambda s: "Option" in s and "Anleihe" in s)
        t.keys("Down", "Enter")  # the option warrants
        t.wait_for(lambda s: "MICROSOFT CALL 60" in s)
        t.keys("Enter")
        # the summary below the master data: at the last close of warrant and share
        s = t.wait_for(lambda s: "OS-Analyse vom 27.09.01" in s and "Aufgeld:" in s)
        self.assertRegex(s, r"Kurs der Option: +1\.44 +Kurs des Basiswerts: +49\.96")
        # premium (1.44 + 60 - 49.96) / 49.96 = 22.98 %; leverage 49.96 / 1.44 = 34.69;
        # intrinsic value 49.96 - 60
        self.assertRegex(s, r"Aufgeld: +22\.98 %  \(\d+\.\d\d % p\.a\.\)")
        self.assertRegex(s, r"Innerer Wert der Option: +-10\.04 +Hebel: +34\.69")
        self.assertRegex(s, r"Wert nach B&S  : +(\d+\.\d\d +Abstand: -?\d+\.\d\d %|nicht bestimmbar)")
        self.assertNotIn("nan", s)
        # F10: the warrant's price typed; the premium stays, the share's price follows
        t.keys("F10")
        t.wait_for(lambda s: re.search(r"\[■\]═+ OS-Analyse vom", s))  # with its close box
        time.sleep(0.3)
        t.keys("M-o")
        time.sleep(0.3)
        t.keys("2.00", "Enter")
        s = t.wait_for(lambda s: re.search(r"Kurs der Option: +2\.00 +Kurs des Basiswerts: +50\.42", s))
        self.assertRegex(s, r"Aufgeld: +22\.98 %")
        t.keys("Escape")
        time.sleep(0.3)
        # F4: the premiums over the whole history as a chart
        t.keys("F4")
        # the title comes before the picture: the screen once it has settled
        chart = t.settled(lambda s: "Darstellung der Aufgelder vom 27.09.00 bis 27.09.01" in s)
        self.assertIn("27.09.00", chart.split("\n")[24])
        self.assertIn("FT CALL 60", chart)  # the line named by the warrant, not by its base
        self.assertNotIn("MICROSOFT", chart)
        t.keys("Escape")
        # back on the detail screen, the record as it was (its own 249 closes)
        s = t.wait_for(lambda s: " Wertpapier-Daten " in s and "Aufgeld:" in s)
        self.assertRegex(s, r"Kurse: +249")
        self.assertRegex(s, r"Kurs der Option: +1\.44")
        for k in ("Escape", "Escape", "Escape"):
            t.keys(k)
            time.sleep(0.3)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


@unittest.skipUnless(DEMO and PRICES, "needs the demo tool and prices")
class ListsTest(DemoCase):
    """Listen, "Tagessieger" over the demo shares: the list, its file, a detail screen."""


    def test_days_winners_to_a_file_and_a_detail_screen(self):
        t = self.t
        t.start()
        t.keys("M-l")
        t.wait_for(lambda s: "Tagessieger" in s and "Anleiherenditen" in s)
        t.keys("Enter")  # Tagessieger: the set selection
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s and "Tagessieger" not in s)
        t.keys("Enter")  # the shares
        t.wait_for(lambda s: "Tagessieger vom" in s)
        t.keys("14.12.98", "Enter")
        # IBM 80.95 on Monday 14.12.1998 after 83.49 on Friday 11.12.
        s = t.wait_for(lambda s: re.search(r"IBM {20}-3\.04 %", s))
        self.assertNotIn("MICROSOFT", s)  # no close in 1998
        t.keys("C-d")
        t.wait_for(lambda s: "Dateiname (PRN -> Drucker):" in s)
        t.keys("TAGE.LST", "Enter")
        t.wait_for(lambda s: "Dateiname" not in s and re.search(r"IBM {20}-3\.04 %", s))
        with open(os.path.join(t.dir, "TAGE.LST"), "rb") as f:
            self.assertEqual(f.read(), b"Tagessieger vom 14.12.98\r\n\r\n"
                             b"IBM                    -3.04 %\r\n\r\n\r\n")
        t.keys("Enter")  # the detail screen of IBM
        t.wait_for(lambda s: " Wertpapier-Daten " in s and re.search(r"Bezeichnung: +IBM", s))
        t.keys("Escape")
        t.wait_for(lambda s: " Wertpapier-Daten " not in s and re.search(r"IBM {20}-3\.04 %", s))
        for k in ("Escape", "Escape"):
            t.keys(k)
            time.sleep(0.3)
        t.wait_for(lambda s: "Tagessieger" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


class DepotTest(unittest.TestCase):
    def setUp(self):
        self.t = Terminal()

    def tearDown(self):
        self.t.close()

    def test_new_depot_with_password_asks_for_it_after_a_restart(self):
        t = self.t
        t.start()
        t.keys("M-d")  # no depot yet: the number of a new one is asked at once
        t.wait_for(lambda s: "Depotnummer:" in s)
        t.keys("4711", "Enter")
        t.wait_for(lambda s: " Depot 4711 " in s and "- Passwort -" in s)
        t.keys("Left", "Enter")  # "- Passwort -"
        t.wait_for(lambda s: "Neues Passwort:" in s)
        t.keys("geheim", "Enter")
        t.wait_for(lambda s: "Zur Kontrolle noch einmal:" in s)
        t.keys("geheim")
        s = t.wait_for(lambda s: "******" in s)
        self.assertNotIn("GEHEIM", s)  # hidden as it is typed
        t.keys("Enter")
        t.wait_for(lambda s: "Zur Kontrolle" not in s)
        t.keys("Escape")  # the depot screen writes the depot
        t.wait_for(lambda s: " Depots " in s and " Depot 4711 " not in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        for name in ("ZENTAR.DAT", "ZENTAR.IDX"):
            with open(os.path.join(t.dir, name), "rb") as f:
                self.assertNotIn(b"GEHEIM", f.read().upper())  # only the digest is stored

        t.keys("clear", "Enter")
        t.start()
        t.keys("M-d")
        t.wait_for(lambda s: " Depots " in s and "4711" in s)
        t.keys("Enter")  # the depot asks for its password
        t.wait_for(lambda s: "Passwort:" in s)
        t.keys("falsch", "Enter")
        time.sleep(0.3)
        s = t.wait_for(lambda s: "Passwort:" in s)
        self.assertNotIn(" Depot 4711 ", s)  # a wrong password does not open it
        t.keys("geheim", "Enter")
        t.wait_for(lambda s: " Depot 4711 " in s and "Inhaber:" in s)
        leave_depots_and_quit(self, t)


class AccountsTest(unittest.TestCase):
    """The account list of a new depot: a balance above the maximum beeps and stays in the
    field to be corrected, the same for the amount of "+"; the maximum itself is taken."""

    # (what the screen shows before the keys, the keys)
    STEPS = (("Einstellung", ("M-d",)),
             ("Depotnummer:", ("1", "Enter")),
             ("BILANZ in DM", ("Down", "Right", "Right", "Enter")),  # "- Konten -": a new one
             ("Konto:", ("G", "i", "r", "o", "Enter", *"999900001", "Enter")),
             ("DM:      999900001", ("End", "BSpace", "Enter")),  # still in the field
             ("99990000.00", ("+", *"90000000001", "Enter")),
             ("90000000001", ("End", "BSpace", "Enter")),  # still in the prompt
             ("9099990000.00", ("+", *"90000000000", "Enter")))  # the sum is too large

    def run_steps(self, one_at_a_time):
        t = Terminal()
        self.addCleanup(t.close)
        t.start()
        for shown, keys in self.STEPS:
            t.wait_for(lambda s: shown in s)
            time.sleep(0.3)
            if one_at_a_time:
                for key in keys:
                    t.keys(key)
                    time.sleep(0.05)
            else:
                t.keys(*keys)
        t.settled(lambda s: re.search(r"Giro +9099990000\.00 ", s) and "DM 9" not in s)
        t.keys("Escape")  # the depot screen with the accounts' total
        s = t.wait_for(lambda s: " KONTEN " not in s and "BILANZ in DM" in s)
        self.assertRegex(s, r"Konten +: +9099990000\.00")
        leave_depots_and_quit(self, t)

    def test_keys_one_at_a_time(self):
        self.run_steps(True)

    def test_keys_of_each_screen_in_one_burst(self):
        self.run_steps(False)


def depot_entry(t, kind_downs, date, quantity, price):
    """A new trade entry: its kind (Downs from the first), date, quantity and price."""
    t.wait_for(lambda s: "Kaufauftrag" in s and "Stop-Loss" in s)
    for _ in range(kind_downs):
        t.keys("Down")
        time.sleep(0.1)
    t.keys("Enter")
    # the fields in one burst: each takes what was typed ahead of it
    t.keys(date, "Enter", quantity, "Enter", price, "Enter", "Enter")


class DepotTradeTest(unittest.TestCase):
    """A depot with a demo share bought and half of it sold: the trade list shows the lot the
    sale took, and the balance of the depot screen shows the realised and the unrealised gain
    worked out here from the share's price file."""

    def setUp(self):
        self.t = Terminal()
        csvs = sorted(glob.glob(os.path.join(PRICES, "*.csv")))
        subprocess.run([DEMO, self.t.dir, *csvs], check=True, capture_output=True)
        with open(os.path.join(PRICES, "ibm-1991-2000.csv")) as f:
            self.latest = float(f.read().strip().split("\n")[-1].split(",")[4])

    def tearDown(self):
        self.t.close()

    def test_buy_sell_half_and_the_balance(self):
        t = self.t
        t.start()
        t.keys("M-d")
        t.wait_for(lambda s: "Depotnummer:" in s)
        t.keys("4711", "Enter")
        t.wait_for(lambda s: " Depot 4711 " in s and "BILANZ in DM" in s)
        t.keys("Down", "Enter")  # "- Handel -": no holding yet, the chooser opens
        t.wait_for(lambda s: "IBM" in s and "MICROSOFT" in s)
        t.keys("Down", "Down")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(lambda s: "Vorhandener Bestand" in s)
        t.keys("Enter")
        t.wait_for(lambda s: " BESTAND " in s and "IBM" in s)
        t.keys("Enter")  # the trade list: empty, a new entry at once
        depot_entry(t, 1, "02.01.95", "100", "50")  # Ankauf
        t.wait_for(lambda s: "Bestand: 100" in s)
        t.keys("F2")
        depot_entry(t, 3, "03.07.95", "50", "60")  # Verkauf
        s = t.wait_for(lambda s: "Bestand: 50" in s and "verk. am" in s)
        self.assertRegex(s, r"Ankauf\*\s+02\.01\.95\s+50\s+50\.00\s+0\.00\s+verk\. am\s+03\.07\.95")
        t.keys("Escape")
        t.wait_for(lambda s: " BESTAND " in s and "Handel " not in s)
        t.keys("Escape")
        s = t.wait_for(lambda s: "BILANZ in DM" in s and " BESTAND " not in s)
        unrealised = 50 * self.latest - 50 * 50
        realised = 50 * 60 - 50 * 50
        rows = {line.split()[1]: line for line in s.split("\n") if line.startswith("\u2551 ") and len(line.split()) > 2}
        self.assertIn("%.2f" % unrealised, rows["Buchgewinne"])
        self.assertIn("%.2f" % realised, rows["real."])
        self.assertIn("%.2f" % (unrealised + realised), rows["Gesamtgewinn"])
        self.assertIn("%.2f" % (50 * self.latest), rows["Depotwert:"])
        leave_depots_and_quit(self, t)


def leave_depots_and_quit(case, t):
    """From a depot's screen: Esc to the depot list, Esc out of it, Alt+Q; the program ends
    with 0."""
    t.keys("Escape")
    t.wait_for(lambda s: " Depots " in s)
    t.keys("Escape")
    t.wait_for(lambda s: " Depots " not in s)
    t.keys("M-q")
    case.assertEqual(t.exit_code(), 0)


def holdings_in_dump(directory):
    """(security number, quantity, trades) of every depot holding, from the dump."""
    found = re.findall(r"holding \d+: security (\d+), quantity (-?\d+), (\d+) trades",
                       "\n".join(dump_lines(directory)))
    return [tuple(int(n) for n in m) for m in found]


@unittest.skipUnless(DEMO and DUMP and PRICES, "needs the demo tool, the dump tool and prices")
class FirstHoldingTest(unittest.TestCase):
    """The first holding of a new depot, taken without an opening quantity: the holdings list
    shows it and the depot stores it with the chosen security."""

    # (what the screen shows before the keys, the keys)
    STEPS = (("Einstellung", ("M-d",)),
             ("Depotnummer:", ("1", "Enter")),
             ("- Handel -", ("Down", "Enter")),  # "- Handel -": no holding, the chooser
             ("Neuer Titel", ("Enter",)),  # the first security: DAX
             ("Vorhandener Bestand", ("Enter",)))  # no opening quantity

    def run_steps(self, steps):
        t = Terminal()
        self.addCleanup(t.close)
        csvs = sorted(glob.glob(os.path.join(PRICES, "*.csv")))
        subprocess.run([DEMO, t.dir, "--optionsschein", *csvs], check=True, capture_output=True)
        t.start()
        for shown, keys in steps:
            t.wait_for(lambda s: shown in s)
            time.sleep(0.3)
            t.keys(*keys)
        # the holding listed (the demo lists holdings without pieces too)
        t.wait_for(lambda s: re.search(r"\u2551 DAX +0 +0\.00 +0 ", s) or "EXIT=" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "BILANZ in DM" in s or "EXIT=" in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " in s or "EXIT=" in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        self.assertFalse(os.path.exists(os.path.join(t.dir, "ZENTASK.001")))
        # the chosen security, without pieces and entries
        dax = re.search(r'number (\d+),.*\n.*WPKN at 0: "DAX"', "\n".join(dump_lines(t.dir)))
        self.assertEqual(holdings_in_dump(t.dir), [(int(dax.group(1)), 0, 0)])

    def test_keys_one_at_a_time(self):
        self.run_steps([(shown, (key,)) for shown, keys in self.STEPS for key in keys])

    def test_keys_of_each_screen_in_one_burst(self):
        # Alt+D to the end in one write: the text fields take what was typed before they
        # opened
        self.run_steps([(self.STEPS[0][0], sum((k for _, k in self.STEPS), ()))])


def set_config(directory, settings):
    """Sets keys of ZENTAR.CFG in place; a key the file lacks (or a file not there) is added."""
    path = os.path.join(directory, "ZENTAR.CFG")
    text = ""
    if os.path.exists(path):
        with open(path, encoding="cp437", newline="") as f:
            text = f.read()
    for key, value in settings:
        line = "%s=%s" % (key, value)
        text, n = re.subn(r"(?m)^%s=.*?(?=\r?$)" % re.escape(key), line, text)
        if not n:
            text += line + "\r\n"
    with open(path, "w", encoding="cp437", newline="") as f:
        f.write(text)


# the simulated decoder card reads the recording BOERSE.T42 as its broadcast; the clock stays
TELETEXT_SETTINGS = (("VTIO", "300"), ("VTQUEL", "BOERSE.T42"), ("VT", "KURSE.VT"),
                     ("VTTIME", "0"), ("VTTEMP", "1"))


def write_teletext_inputs(d):
    """A teletext page 245 with the prices of ALPHA AG and BETA HOLDING, recorded for the
    simulated card (BOERSE.T42), and the control file KURSE.VT that asks for it. Returns the
    date on the page: the last trading day (before 10 o'clock the day before counts)."""
    day = datetime.date.today()
    if datetime.datetime.now().hour < 10:
        day -= datetime.timedelta(days=1)
    while day.weekday() >= 5 or (day.month, day.day) in ((12, 24), (12, 25), (12, 26),
                                                            (12, 31), (1, 1)):
        day -= datetime.timedelta(days=1)
    rows = [" 245 ZENTXT Mo %s 18:00:00" % day.strftime("%d.%m.%y"), "",
            " Kurse der Woche", "", " Alpha AG......  101.25", " Beta Holding..   47.30"]
    with open(os.path.join(d, "245.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(r.ljust(40)[:40] for r in rows + [""] * (24 - len(rows))) + "\n")
    tools = os.path.dirname(DEMO)
    subprocess.run([os.path.join(tools, "zentar-vtsend"), "--umlauf", "2", "245.txt",
                    "-o", "BOERSE.T42"], cwd=d, check=True, capture_output=True)
    with open(os.path.join(d, "KURSE.VT"), "w", newline="\r\n") as f:
        f.write("DATUM=0\n245\n04 Alpha AG\n05 Beta Holding\n")
    return day


class CaptureTest(unittest.TestCase):
    """Kurse -> "Einlesen aus Videotext" with the simulated card: the capture screen fills in,
    and the captured prices are in the archive afterwards."""

    def setUp(self):
        self.t = Terminal()
        d = self.t.dir
        self.day = write_teletext_inputs(d)
        subprocess.run([DEMO, d, "--wertpapier", "ALPHA AG", "--wertpapier", "BETA HOLDING"],
                       check=True, capture_output=True)
        set_config(d, TELETEXT_SETTINGS)

    def tearDown(self):
        self.t.close()

    def test_teletext_capture_into_the_archive(self):
        t = self.t
        t.start()
        t.keys("M-k")
        t.wait_for(lambda s: "VT-Information" in s)
        t.keys("Home", "Down", "Enter")  # "Einlesen aus Videotext"
        t.wait_for(lambda s: "Kursdifferenzen" in s)  # the parameters first
        t.keys("F10")
        s = t.wait_for(lambda s: "Kurse aus Videotext einlesen" in s and "245" in s, 15)
        # two frames inside the window: the pages' status and the messages
        rows = s.split("\n")
        self.assertTrue(rows[2].startswith("\u2551 \u250c\u2500 Seite  Unterseiten \u2500"), rows[2])
        self.assertTrue(rows[13].startswith("\u2551 \u250c\u2500 Meldungen \u2500"), rows[13])
        self.assertTrue(rows[11].startswith("\u2551 \u2514\u2500"), rows[11])
        # the page arrives within a round of the carousel (2 s): "!" in its status cell
        s = t.wait_for(lambda s: "Einlesen der Datei 245-0.KRS" in s or "VT-Information" in s, 30)
        t.wait_for(lambda s: "VT-Information" in s and "Meldungen" not in s, 30)  # run over
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "BETA HOLDING" in s)
        t.keys("Home", "Enter")  # ALPHA AG
        t.wait_for(lambda s: re.search(r"Bezeichnung: +ALPHA AG", s))
        t.keys("End", "Enter")
        s = t.wait_for(lambda s: "KURSE" in s and "101.25" in s)
        self.assertIn(self.day.strftime("%d.%m.%y") + ": 101.25", s)
        for _ in range(4):
            t.keys("Escape")
            time.sleep(0.3)
        t.wait_for(lambda s: "Anleihe" not in s and "KURSE" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        self.assertFalse(os.path.exists(os.path.join(t.dir, "245-0.KRS")))  # VTTEMP


class SettingsTest(unittest.TestCase):
    """The "Einstellung" pull-down: a dialog changes a setting, saving writes it in place."""

    def setUp(self):
        self.t = Terminal()

    def tearDown(self):
        self.t.close()

    def test_momentum_changed_saved_and_comments_kept(self):
        t = self.t
        cfg = os.path.join(t.dir, "ZENTAR.CFG")
        with open(cfg, "wb") as f:
            f.write(b"* Meine Einstellungen\r\nMOMENT=12\r\n- Ende der Chartwerte\r\nRSI=9\r\n")
        t.start()
        t.keys("M-e")
        t.wait_for(lambda s: "Chart-Darstellung" in s and "Drucker-Einstellungen" in s)
        t.keys("Home", "Down", "Down", "Enter")
        t.wait_for(lambda s: "Momentum (Tage)" in s and "Gleit. Durchschnitte" in s)
        t.keys("Home")
        for _ in range(6):  # down the left column to "Momentum (Tage)"
            t.keys("Down")
        t.keys("Enter")
        for _ in range(5):
            t.keys("Delete")
        t.keys("45", "Enter")
        t.wait_for(lambda s: re.search(r"Momentum \(Tage\) +45", s))
        t.keys("Escape")
        t.wait_for(lambda s: "Momentum (Tage)" not in s)
        with open(cfg, "rb") as f:
            self.assertIn(b"MOMENT=12\r\n", f.read())  # nothing written yet
        t.keys("End", "Up", "Enter")  # "Einstellung speichern"
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" in s)
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" not in s)
        t.keys("Escape")
        time.sleep(0.3)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        with open(cfg, "rb") as f:
            text = f.read()
        self.assertTrue(text.startswith(b"* Meine Einstellungen\r\nMOMENT=45\r\n"
                                        b"- Ende der Chartwerte\r\nRSI=9\r\n"), text[:200])
        self.assertIn(b"\r\nDATEN=ZENTAR.DAT\r\n", text)  # the other keys after them

    def open_settings_entry(self, downs, label):
        t = self.t
        t.keys("M-e")
        t.wait_for(lambda s: "Chart-Darstellung" in s and "Drucker-Einstellungen" in s)
        t.keys("Home", *(["Down"] * downs), "Enter")
        return t.settled(lambda s: label in s)

    def test_lists_open_framed_over_the_dialog_and_leave_it_as_it_was(self):
        t = self.t
        t.start()
        # pull-down entry, a label of the dialog, keys to the list, a text only the list shows, the
        # list's top left corner (1-based; None: centred) and its title
        cases = [
            (1, "Farbeinstellungen", ["Home", "Enter"], "640x480x 16", (30, 8), None),
            (1, "Farbeinstellungen", ["Home", "Right", "Enter"], "Monochrom 25x 2",
             (55, 8), None),
            (5, "Bilanzieren ab", ["Home"] + ["Down"] * 5 + ["Enter"], "Worst",
             (31, 18), "Abrechnen nach"),
            (3, " Parameter ", ["F1", "F1"], "Konfiguration laden", None, "Hilfe"),
        ]
        for downs, title, keys, marker, corner, list_title in cases:
            with self.subTest(marker):
                before = self.open_settings_entry(downs, title)
                for k in keys:
                    t.keys(k)
                shown = t.settled(lambda s: marker in s).split("\n")
                if corner is None:
                    row = next(i for i, line in enumerate(shown) if " %s " % list_title in line)
                    corner = (shown[row].rindex("┌", 0, shown[row].index(list_title)) + 1,
                              row + 1)
                col, row = corner
                self.assertEqual(shown[row - 1][col - 1], "┌", "\n".join(shown))
                if list_title:
                    self.assertIn(list_title, shown[row - 1][col - 1:])
                self.assertIn("Verzeichnisse & Dateien", "\n".join(shown))  # the pull-down
                t.keys("Escape" if list_title == "Hilfe" else "Enter")  # the value it had
                after = t.settled(lambda s: marker not in s)
                self.assertEqual(after, before)
                if marker == "640x480x 16":  # now a new value: only the field changes
                    t.keys("Enter", "Home", "Down", "Down", "Down", "Down", "Enter")
                    after = t.settled(lambda s: marker not in s and "9 VGA" in s)
                    changed = [(a, b) for a, b in zip(before.split("\n"), after.split("\n"))
                               if a != b]
                    self.assertEqual(len(changed), 1, after)
                    self.assertRegex(changed[0][1], r"Grafik-Modus +9 VGA +Text-Modus")
                t.keys("Escape")
                t.settled(lambda s: title not in s)
                t.keys("Escape")
                t.wait_for(lambda s: "Drucker-Einstellungen" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


def type_text(t, text, burst):
    """Text into a field and Enter: one key a write, or all in one write."""
    if burst:
        t.keys("-l", text + "\r")
        return
    for ch in text:
        t.keys("-l", ch)
    t.keys("Enter")


@unittest.skipUnless(DEMO, "needs zentar-demo, zentar-dump and the demo prices")
class InputDirectoryTest(DemoCase):
    """The price-file directory INPUT as a full path in mixed case: the manual entry writes
    its file there and reads it from there; the spelling survives a restart; Esc after a
    refused directory puts the one before back."""

    def setUp(self):
        super().setUp()
        self.input = os.path.join(self.t.dir, "Kurse")
        os.mkdir(self.input)

    def open_settings_entry(self, downs, shown):
        t = self.t
        t.keys("M-e")
        t.wait_for(lambda s: "Drucker-Einstellungen" in s)
        t.keys("Home", *["Down"] * downs, "Enter")
        return t.wait_for(lambda s: shown in s)

    def leave_settings(self):
        t = self.t
        t.keys("Escape")
        t.wait_for(lambda s: "Drucker-Einstellungen" not in s)

    def manual_entry(self, burst, bare_name=False):
        """bare_name: the directory taken out of the name offered; the file is then written
        in the current directory and read from there."""
        t = self.t
        t.start()
        self.open_settings_entry(0, "Verzeichnis für einzulesende Kurse")
        t.keys("Enter", *["Delete"] * 3)  # "." away
        type_text(t, self.input, burst)
        t.wait_for(lambda s: re.search(r"\u2502 %s +\u2502" % re.escape(self.input), s))
        time.sleep(0.3)
        t.keys("Escape")
        t.wait_for(lambda s: "Verzeichnis für einzulesende Kurse" not in s)
        self.leave_settings()
        open_prices_entry(t, "Einlesen manuell")
        t.wait_for(lambda s: "Datum:" in s)
        type_text(t, "30.03.01", burst)
        t.wait_for(lambda s: "Kurse zu allen Werten eingeben" in s)
        t.keys("Enter")
        path = os.path.join(self.input, "300301.KRS")
        t.wait_for(lambda s: "Dateiname: " + path in s)
        if bare_name:
            t.keys("Home", *["Delete"] * (len(self.input) + 1))
            t.wait_for(lambda s: "Dateiname: 300301.KRS " in s)
            path = os.path.join(t.dir, "300301.KRS")
        t.keys("Enter")  # taken as offered
        t.wait_for(lambda s: "DAX:" in s)
        type_text(t, "5000", burst)
        t.wait_for(lambda s: "DAX:" not in s and re.search(r"\u2551 [^:\u2551]+: +\u2551", s))
        t.keys("Escape")  # the others left out
        t.wait_for(lambda s: "Eingegebene Kurse verwenden?" in s)
        t.keys("j")
        t.wait_for(lambda s: 'Erstellte Datei "300301.KRS" wieder löschen?' in s, 30)
        t.keys("n")
        t.wait_for(lambda s: "Datum: 30.03.01" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Datum:" not in s and "VT-Information" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"30.03.01\r\nDAX                   5000.00\r\n")
        self.assertEqual(os.listdir(self.input), [] if bare_name else ["300301.KRS"])
        self.assertEqual(os.path.exists(os.path.join(t.dir, "300301.KRS")), bare_name)
        with open(os.path.join(t.dir, "ZENTAR.LOG"), "rb") as f:
            self.assertIn(b"Einlesen der Datei 300301.KRS mit Kursen vom 30.03.01", f.read())
        dax = dump_lines(t.dir)
        dax = dax[:next(i for i, line in enumerate(dax) if line.startswith("Security 2:"))]
        self.assertIn(["30.03.2001", "50000", "5000.0"], [line.split() for line in dax])

    def test_manual_entry_writes_and_reads_in_input_keys_one_at_a_time(self):
        self.manual_entry(burst=False)

    def test_manual_entry_writes_and_reads_in_input_texts_in_one_burst(self):
        self.manual_entry(burst=True)

    def test_manual_entry_reads_a_file_named_without_directory_where_it_went(self):
        self.manual_entry(burst=True, bare_name=True)

    def refused_directory(self, burst):
        t = self.t
        set_config(t.dir, [("INPUT", self.input)])
        t.start()
        field = re.compile(r"\u2502 %s +\u2502" % re.escape(self.input))
        self.open_settings_entry(0, "Verzeichnis für einzulesende Kurse")
        t.wait_for(lambda s: field.search(s))  # as spelt in the file
        t.keys("Enter", *["Delete"] * len(self.input))
        type_text(t, "/nonexist", burst)
        t.wait_for(lambda s: "Ungültiges Verzeichnis" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Ungültiges Verzeichnis" not in s and "/nonexist" in s)
        t.keys("Escape")
        t.wait_for(lambda s: field.search(s) and "/nonexist" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Verzeichnis für einzulesende Kurse" not in s)
        # "Kurse einlesen": its "Verzeichnis" field
        self.open_settings_entry(3, "Kursdifferenzen")
        t.keys("End", "Up", "Up", "Enter", *["Delete"] * len(self.input))
        type_text(t, "/nonexist", burst)
        t.wait_for(lambda s: "Ungültiges Verzeichnis" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Ungültiges Verzeichnis" not in s and "/nonexist" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "/nonexist" not in s and self.input[:20] in s)
        t.keys("F10")
        t.wait_for(lambda s: "Kursdifferenzen" not in s)
        t.keys("End", "Up", "Enter")  # "Einstellung speichern"
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" in s)
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" not in s)
        self.leave_settings()
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        with open(os.path.join(t.dir, "ZENTAR.CFG"), "rb") as f:
            text = f.read()
        self.assertIn(b"INPUT=" + self.input.encode() + b"\r\n", text)
        self.assertNotIn(b"nonexist", text)

    def test_esc_after_a_refused_directory_keys_one_at_a_time(self):
        self.refused_directory(burst=False)

    def test_esc_after_a_refused_directory_text_in_one_burst(self):
        self.refused_directory(burst=True)


def master_data(directory):
    """The dump without prices and without where the blocks lie: the master data."""
    out = subprocess.run([DUMP, "--no-prices"], cwd=directory, check=True,
                         capture_output=True).stdout.decode("cp437").split("\n")
    kept = []
    for line in out:
        line = re.sub(r": position \d+, length \d+", "", line)
        line = re.sub(r", factor \d+", "", line)
        line = re.sub(r", \d+ closes, \d+ extended entries from offset \d+", "", line)
        if re.match(r"(Data file|Index file|  header|  gap|\s+\d+ securities)", line):
            continue
        kept.append(line)
    return kept


@unittest.skipUnless(DEMO and DUMP and PRICES, "needs the demo tool, the dump tool and prices")
class MasterDataTest(DemoCase):
    """^E of the set selection writes the demo's securities with their master data; ^I reads
    them into an empty database."""


    def test_demo_exported_and_imported_into_an_empty_database(self):
        t = self.t
        t.start()
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Home", "C-e")  # the shares
        t.wait_for(lambda s: "Komplettexport" in s)
        t.keys("End", "Enter")
        t.wait_for(lambda s: "Dateiname" in s and "AKTIEN.LST" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Dateiname" not in s)
        t.keys("Down", "Down", "Down", "C-e")  # the currencies, added to the file
        t.wait_for(lambda s: "Komplettexport" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Dateiname" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "existiert" in s)
        t.keys("a")
        t.wait_for(lambda s: "existiert" not in s and "Dateiname" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Anleihe" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        with open(os.path.join(t.dir, "AKTIEN.LST"), "rb") as f:
            exported = f.read().decode("cp437")
        for name in ("DAX", "FTSE 100", "IBM", "MICROSOFT", "SBI", "US-DOLLAR/CHF"):
            self.assertIn("\r\n" + name + "\r\nTYP: ", "\r\n" + exported)
        self.assertIn("US-DOLLAR/CHF\r\nTYP: Währung\r\n", exported)

        empty = Terminal()
        try:
            shutil.copy(os.path.join(t.dir, "AKTIEN.LST"), empty.dir)
            with open(os.path.join(empty.dir, "ZENTAR.CFG"), "wb") as f:
                f.write(b"LERNEN=2\r\n")  # unknown names are taken without questions
            empty.start()
            # an empty archive asks for a first security at once: DAX, a share
            empty.keys("M-a")
            empty.wait_for(lambda s: "Wertpapierkürzel:" in s)
            empty.keys("DAX", "Enter")
            empty.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
            empty.keys("Enter")
            empty.wait_for(lambda s: " Wertpapier-Daten " in s)
            empty.keys("Escape")
            empty.wait_for(lambda s: " Wertpapier-Daten " not in s)
            empty.keys("Escape")
            empty.wait_for(lambda s: "DAX" not in s)
            empty.keys("M-a")
            empty.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
            empty.keys("C-i")
            empty.wait_for(lambda s: "Dateiname:" in s and "AKTIEN.LST" in s)
            empty.keys("Enter")
            empty.wait_for(lambda s: "Dateiname:" not in s)
            time.sleep(0.3)
            empty.keys("Escape")
            empty.wait_for(lambda s: "Anleihe" not in s)
            empty.keys("M-q")
            self.assertEqual(empty.exit_code(), 0)
            self.assertEqual(master_data(empty.dir), master_data(t.dir))
        finally:
            empty.close()


# the demo series as the per-security price files a user brings along: file name, security
DEMO_SERIES = (("dax-1991-1998", "DAX.KRS", "DAX"),
               ("ftse100-1991-1998", "FTSE_100.KRS", "FTSE 100"),
               ("ibm-1991-2000", "IBM.KRS", "IBM"),
               ("msft-2000-2001", "MICROSOF.KRS", "MICROSOFT"),
               ("sbi-2000-2007", "SBI.KRS", "SBI"),
               ("usdchf-1996-2001", "US-DOLLA.KRS", "US-DOLLAR/CHF"))


def securities_in_dump(directory):
    """name -> (type, number of closes, (date, value text) of the last close) from the
    dump; the text has the decimals of the security's price factor."""
    found, name = {}, None
    out = subprocess.run([DUMP], cwd=directory, check=True, capture_output=True).stdout
    for line in out.decode("utf-8", "replace").split("\n"):  # its own texts in UTF-8
        m = re.match(r'  \d+ identifiers, .*?"(.*?)"', line)  # the first one: the name
        if m:
            name = m.group(1)
        m = re.match(r"  type (\S+), (\d+) closes", line)
        if m and name:
            found[name] = (m.group(1), int(m.group(2)), None)
        m = re.match(r"    (\d\d\.\d\d\.\d{4}) +\d+ +([\d.]+)$", line)
        if m and name in found:
            day = datetime.datetime.strptime(m.group(1), "%d.%m.%Y").date()
            found[name] = found[name][:2] + ((day, m.group(2)),)
    return found


def closes_of(series):
    """The demo series' (date, close) pairs, oldest first."""
    with open(os.path.join(PRICES, series + ".csv")) as f:
        rows = [line.split(",") for line in f.read().split("\n")[1:] if line]
    return [(datetime.date.fromisoformat(r[0]), float(r[4])) for r in rows]


@unittest.skipUnless(DEMO and DUMP and PRICES, "needs the tools and the demo prices")
class JourneyTest(unittest.TestCase):
    """A new user's way through the program in one directory: a new database, the price files
    read in, a teletext capture, a chart, two lists, a depot, a setting; then a second start
    that finds everything as it was left."""

    def setUp(self):
        self.t = Terminal()
        d = self.t.dir
        for series, name, security in DEMO_SERIES:  # as KRS-SCHREIBEN writes them
            lines = [security] + ["%s  %8.2f" % (day.strftime("%d.%m.%y"), close)
                                  for day, close in closes_of(series)]
            with open(os.path.join(d, name), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n\r\n").encode("cp437"))
        self.day = write_teletext_inputs(d)
        set_config(d, TELETEXT_SETTINGS)  # the card's settings: no dialog has them all

    def tearDown(self):
        self.t.close()

    def read_price_files(self, expect_box_for=()):
        """Kurse, "Einlesen einzelner Aktien", all price files; an error box for each file of
        expect_box_for is passed with Enter."""
        t = self.t
        open_prices_entry(t, "Einlesen einzelner Aktien")
        t.wait_for(lambda s: "Kursdifferenzen" in s)
        t.keys("F10")
        s = t.wait_for(lambda s: "Dateiname (oder -maske):" in s)
        if "Dateiname (oder -maske): *.KRS" not in s:  # the first time the prompt is empty
            time.sleep(0.2)
            t.keys("*.KRS")
        t.keys("Enter")
        for name in expect_box_for:
            t.wait_for(lambda s: "Unbekannte Aktienbezeichnung in %s " % name in s, 60)
            t.keys("Enter")
        if not expect_box_for:  # "Einlesen beendet" for a second, then the prompt again
            t.wait_for(lambda s: "Einlesen beendet" in s, 120)
        t.wait_for(lambda s: "Dateiname (oder -maske):" in s and "Fehler" not in s
                   and "Einlesen beendet" not in s, 60)
        t.keys("Escape")
        t.wait_for(lambda s: "Dateiname (oder -maske):" not in s and "VT-Information" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)

    def new_securities(self):
        """The securities of the price files made in the archive: the empty archive asks for
        a first one at once, F2 in its chooser for the others; each with its type."""
        t = self.t
        t.keys("M-a")
        for n, (_, _, security) in enumerate(DEMO_SERIES):
            t.wait_for(lambda s: "Wertpapierkürzel:" in s)
            time.sleep(0.2)
            t.keys(security, "Enter")
            t.wait_for(lambda s: "Aktie" in s and "Währung" in s)  # the type
            time.sleep(0.3)
            t.keys("Home", *["Down"] * (3 if security == "US-DOLLAR/CHF" else 0), "Enter")
            t.wait_for(lambda s: " Wertpapier-Daten " in s
                       and re.search(r"Bezeichnung: +%s " % re.escape(security), s))
            t.keys("Escape")  # the chooser with the securities made so far
            t.wait_for(lambda s: " Wertpapier-Daten " not in s and "Währung" not in s
                       and security in s)
            time.sleep(0.3)
            t.keys("F2" if n < len(DEMO_SERIES) - 1 else "Escape")
        t.wait_for(lambda s: "US-DOLLAR/CHF" not in s)  # back on the bar

    def detail_screen(self, downs):
        """Archiv: the detail screen of the share Downs from the first in the chooser."""
        t = self.t
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Währung" in s)
        t.keys("Home", "Enter")
        t.wait_for(lambda s: "Aktie" not in s)  # the chooser
        time.sleep(0.3)
        t.keys("Home", *["Down"] * downs, "Enter")
        return t.settled(lambda s: " Wertpapier-Daten " in s and "Kurse:" in s)

    def leave_archive(self, levels):
        t = self.t
        for _ in range(levels):
            t.keys("Escape")
            time.sleep(0.3)
        t.wait_for(lambda s: " Wertpapier-Daten " not in s and "Währung" not in s
                   and "KURSE" not in s)

    def capture(self):
        """Kurse, "Einlesen aus Videotext" with the learning mode on: the page's unknown
        names become new shares."""
        t = self.t
        open_prices_entry(t, "Einlesen aus Videotext")
        t.wait_for(lambda s: "Kursdifferenzen" in s and re.search(r"Modus +inaktiv", s))
        t.keys("Up", "Left", "Left")  # "Datum Nr.", top left
        time.sleep(0.2)
        t.keys("Right", "Right")  # "Modus"
        time.sleep(0.2)
        t.keys("Enter")  # inaktiv -> manuell
        t.wait_for(lambda s: re.search(r"Modus +manuell", s))
        t.keys("Enter")  # -> auto: created without a question
        t.wait_for(lambda s: re.search(r"Modus +auto", s))
        t.keys("F10")
        t.wait_for(lambda s: "Kurse aus Videotext einlesen" in s and "245" in s, 15)
        t.wait_for(lambda s: "Einlesen der Datei 245-0.KRS" in s or "VT-Information" in s, 30)
        t.wait_for(lambda s: "VT-Information" in s and "Meldungen" not in s, 30)  # run over
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)

    def chart_with_indicators(self):
        """Chart, "allgemeine Charts": IBM; F2: the period, then the options with Momentum
        and Relative Stärke checked; Esc back to the display list."""
        t = self.t
        t.keys("M-c")
        t.wait_for(lambda s: "allgemeine Charts" in s and "gleitende Durchschnitte" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "Aktien-Anzeigeliste" in s and "Farbe" in s)
        t.keys("ib", "Enter")
        t.keys("Enter")
        text = t.settled(lambda s: "IBM" in s and "Weiß" in s)
        t.keys("F2")
        t.wait_for(lambda s: "Darstellungszeitraum:" in s and "02.01.91 bis 29.12.00" in s)
        for _ in range(2):  # the whole period: both dates as proposed
            time.sleep(0.4)
            t.keys("Enter")
        t.wait_for(lambda s: "Chartdarstellung" in s and "Relative Stärke" in s)
        time.sleep(0.2)
        t.keys("Home", *["Down"] * 5)  # "Momentum"
        time.sleep(0.2)
        t.keys("Space", "Space")  # a check moves on: Momentum and Relative Stärke
        s = t.wait_for(lambda s: "[X]  Momentum" in s and "[X]  Relative Stärke" in s)
        self.assertIn("[ ]  Volatilität", s)
        t.keys("Enter")
        chart = t.settled(lambda s: "Hoch" in s and "Tief" in s)
        self.assertIn(" IBM ", chart.split("\n")[0])  # the title above the price panel
        self.assertIn("02.01.91", chart.split("\n")[24])  # dates under the lowest panel
        t.keys("Escape")
        back = t.settled(lambda s: "Aktien-Anzeigeliste" in s)
        rows = back.split("\n")
        self.assertEqual(rows[:24], text.split("\n")[:24])
        # the two indicator panels stacked below the prices, each with its scale's labels
        self.assertNotIn("noch nicht verfügbar", rows[24])
        self.assertIn("Momentum 12", chart)
        self.assertIn("Relative Stärke 14", chart)
        self.assertEqual(chart.count("Hoch"), 3, chart)
        for _ in range(2):
            t.keys("Escape")
            time.sleep(0.3)
        t.wait_for(lambda s: "Aktien-Anzeigeliste" not in s and "allgemeine Charts" not in s)

    def ranking_list(self, downs, title, date, line):
        """Listen: the list Downs from "Tagessieger" over the shares, its date asked under its
        title; returns the list once line (a pattern) is on it."""
        t = self.t
        t.keys("M-l")
        t.wait_for(lambda s: "Tagessieger" in s and "Anleiherenditen" in s)
        t.keys("Home", *["Down"] * downs, "Enter")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s and "Anleiherenditen" not in s)
        t.keys("Enter")  # the shares
        t.wait_for(lambda s: title in s)
        time.sleep(0.3)
        t.keys(date, "Enter")
        s = t.wait_for(lambda s: re.search(line, s), 20)
        for _ in range(2):
            t.keys("Escape")
            time.sleep(0.3)
        t.wait_for(lambda s: not re.search(line, s) and "Anleihe" not in s)
        return s

    def depot(self, position, latest):
        """Depot 4711 with IBM (at position in the chooser) bought and half of it sold;
        returns the balance's rows."""
        t = self.t
        t.keys("M-d")
        t.wait_for(lambda s: "Depotnummer:" in s)
        t.keys("4711", "Enter")
        t.wait_for(lambda s: " Depot 4711 " in s and "BILANZ in DM" in s)
        t.keys("Down", "Enter")  # "- Handel -": no holding yet, the chooser opens
        t.wait_for(lambda s: "IBM" in s and "MICROSOFT" in s)
        t.keys("Home", *["Down"] * position)
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(lambda s: "Vorhandener Bestand" in s)
        t.keys("Enter")
        t.wait_for(lambda s: " BESTAND " in s and "IBM" in s)
        t.keys("Enter")  # the trade list: empty, a new entry at once
        depot_entry(t, 1, "02.01.95", "100", "50")  # Ankauf
        t.wait_for(lambda s: "Bestand: 100" in s)
        t.keys("F2")
        depot_entry(t, 3, "03.07.95", "50", "60")  # Verkauf
        t.wait_for(lambda s: "Bestand: 50" in s and "verk. am" in s)
        t.keys("Escape")
        t.wait_for(lambda s: " BESTAND " in s and "Handel " not in s)
        t.keys("Escape")
        s = t.settled(lambda s: "BILANZ in DM" in s and " BESTAND " not in s)
        rows = {line.split()[1]: line for line in s.split("\n")
                if line.startswith("\u2551 ") and len(line.split()) > 2}
        unrealised, realised = 50 * latest - 50 * 50, 50 * 60 - 50 * 50
        self.assertIn("%.2f" % unrealised, rows["Buchgewinne"])
        self.assertIn("%.2f" % realised, rows["real."])
        self.assertIn("%.2f" % (50 * latest), rows["Depotwert:"])
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " not in s)
        return rows

    def change_momentum(self):
        """Einstellung, "Chart-Darstellung": Momentum 12 -> 30; "Einstellung speichern"."""
        t = self.t
        t.keys("M-e")
        t.wait_for(lambda s: "Chart-Darstellung" in s and "Drucker-Einstellungen" in s)
        t.keys("Home", "Down", "Down", "Enter")
        t.wait_for(lambda s: re.search(r"Momentum \(Tage\) +12", s))
        t.keys("Home")
        for _ in range(6):  # down the left column to "Momentum (Tage)"
            t.keys("Down")
        t.keys("Enter")
        for _ in range(5):
            t.keys("Delete")
        t.keys("30", "Enter")
        t.wait_for(lambda s: re.search(r"Momentum \(Tage\) +30", s))
        t.keys("Escape")
        t.wait_for(lambda s: "Momentum (Tage)" not in s)
        t.keys("End", "Up", "Enter")  # "Einstellung speichern"
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" in s)
        t.wait_for(lambda s: "ZENTAR.CFG geschrieben" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Chart-Darstellung" not in s)

    def test_new_user_from_an_empty_directory_and_back_again(self):
        t = self.t
        d = t.dir
        # nothing but the help file and what the user brings along
        self.assertEqual(sorted(os.listdir(d)), sorted(
            [name for _, name, _ in DEMO_SERIES]
            + ["245.txt", "BOERSE.T42", "KURSE.VT", "ZENTAR.CFG", "ZENTAR.HLP"]))
        shares = sorted(s for _, _, s in DEMO_SERIES if s != "US-DOLLAR/CHF")
        ibm = closes_of("ibm-1991-2000")

        # 1. a new database; the title screen; the menu bar
        t.launch()
        s = t.wait_for(lambda s: "Neu erstellen?" in s)
        self.assertIn("ZENTAR.DAT nicht gefunden", s)
        self.assertIn(BAR, t.through_title())

        # 2. the price files name securities the database does not know: each is refused
        # (learning new names is for day files and teletext pages, not for these), so the
        # securities are made in the archive first, then the files are read again
        self.read_price_files(expect_box_for=[name for _, name, _ in DEMO_SERIES])
        self.new_securities()
        self.read_price_files()
        s = self.detail_screen(shares.index("IBM"))
        self.assertRegex(s, r"Bezeichnung: +IBM ")
        self.assertRegex(s, r"Kurse: +%d " % len(ibm))
        t.keys("End", "Enter")  # the prices, the last one
        t.wait_for(lambda s: "KURSE" in s)
        t.keys("End")
        t.wait_for(lambda s: "%s: %6.2f" % (ibm[-1][0].strftime("%d.%m.%y"), ibm[-1][1]) in s)
        self.leave_archive(4)

        # 3. teletext: ALPHA AG and BETA HOLDING learned from the page with their prices
        self.capture()
        s = self.detail_screen(0)  # ALPHA AG comes first
        self.assertRegex(s, r"Bezeichnung: +ALPHA AG ")
        t.keys("End", "Enter")
        s = t.wait_for(lambda s: "KURSE" in s and "101.25" in s)
        self.assertIn(self.day.strftime("%d.%m.%y") + ": 101.25", s)
        self.leave_archive(4)
        shares = sorted(shares + ["ALPHA AG", "BETA HOLDING"])

        # 4. a chart of IBM with two indicators checked
        self.chart_with_indicators()

        # 5. two lists: the day's and the week's winners up to Friday 18.12.98
        on = dict(ibm)
        self.ranking_list(0, "Tagessieger vom", "14.12.98", r"IBM {20}%.2f %%" % (
            100 * (on[datetime.date(1998, 12, 14)] / on[datetime.date(1998, 12, 11)] - 1)))
        self.ranking_list(1, "Sieger der Woche bis zum", "18.12.98", r"IBM {20} ?%.2f %%" % (
            100 * (on[datetime.date(1998, 12, 18)] / on[datetime.date(1998, 12, 11)] - 1)))

        # 6. a depot: IBM bought, half of it sold, the balance
        everything = sorted(shares + ["US-DOLLAR/CHF"])  # the chooser of all securities
        balance = self.depot(everything.index("IBM"), ibm[-1][1])

        # 7. a setting changed and saved
        self.change_momentum()

        # 8. the end; the closes in the files
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)
        stored = securities_in_dump(d)
        for series, _, security in DEMO_SERIES:
            closes = closes_of(series)
            kind, count, (last_day, last) = stored[security]
            self.assertEqual(kind, "Währung" if security == "US-DOLLAR/CHF" else "Aktie")
            self.assertEqual(count, len(closes), security)  # every line of its file
            self.assertEqual(last_day, closes[-1][0], security)
            # the file's close with the decimals the security's price factor keeps
            decimals = len(last.partition(".")[2])
            self.assertEqual(last, "%.*f" % (decimals, round(closes[-1][1], 2)), security)
        self.assertEqual(stored["IBM"][2], (ibm[-1][0], "84.69"))
        self.assertEqual(stored["ALPHA AG"][2], (self.day, "101.25"))
        with open(os.path.join(d, "ZENTAR.CFG"), "rb") as f:
            cfg = f.read()
        self.assertIn(b"\r\nMOMENT=30\r\n", cfg)
        # the learning mode set in the capture's dialog holds for the session: saved too
        self.assertIn(b"\r\nLERNEN=2\r\n", cfg)

        # the second start: no question, everything as it was left
        t.keys("clear", "Enter")
        t.launch()
        s = t.wait_for(lambda s: "DPMI-Ver. 1.12" in s and "bitte warten" not in s, 20)
        self.assertNotIn("Neu erstellen?", s)
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(lambda s: BAR in s and "DPMI" not in s)
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Währung" in s)
        t.keys("Home", "Enter")
        s = t.wait_for(lambda s: "Aktie" not in s and "IBM" in s)
        self.assertEqual([r[r.index("║") + 2:r.rindex("║")].strip() for r in s.split("\n")
                          if r.count("║") == 2], shares)  # the chooser of shares
        t.keys("Escape")
        t.wait_for(lambda s: "Aktie" in s and "IBM" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Währung" not in s)
        s = self.detail_screen(shares.index("IBM"))
        self.assertRegex(s, r"Kurse: +%d " % len(ibm))
        self.leave_archive(3)
        s = self.detail_screen(0)
        self.assertRegex(s, r"Bezeichnung: +ALPHA AG ")
        t.keys("End", "Enter")
        s = t.wait_for(lambda s: "KURSE" in s and "101.25" in s)
        self.assertIn(self.day.strftime("%d.%m.%y") + ": 101.25", s)
        self.leave_archive(4)
        t.keys("M-d")
        t.wait_for(lambda s: " Depots " in s and "4711" in s)
        t.keys("Enter")
        s = t.settled(lambda s: " Depot 4711 " in s and "BILANZ in DM" in s)
        rows = {line.split()[1]: line for line in s.split("\n")
                if line.startswith("\u2551 ") and len(line.split()) > 2}
        for key in ("Buchgewinne", "real.", "Depotwert:"):
            self.assertEqual(rows[key], balance[key])
        t.keys("Down", "Enter")  # "- Handel -": the holding, its trades
        t.wait_for(lambda s: " BESTAND " in s and "IBM" in s)
        t.keys("Enter")
        s = t.settled(lambda s: "Bestand: 50" in s and "Verkauf" in s)  # drawn row by row
        # the lot the sale took, the half kept, the sale
        self.assertRegex(s, r"Ankauf\* +02\.01\.95 +50 +50\.00 +0\.00 +verk\. am +03\.07\.95")
        self.assertRegex(s, r"Ankauf +02\.01\.95 +50 +50\.00 +0\.00 +\d")
        self.assertRegex(s, r"Verkauf +03\.07\.95 +50 +60\.00 +0\.00 +500\.00")
        t.keys("Escape")
        t.wait_for(lambda s: " BESTAND " in s and "Handel " not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "BILANZ in DM" in s and " BESTAND " not in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " in s)
        t.keys("Escape")
        t.wait_for(lambda s: " Depots " not in s)
        t.keys("M-e")
        t.wait_for(lambda s: "Chart-Darstellung" in s)
        t.keys("Home", "Down", "Down", "Enter")
        t.wait_for(lambda s: re.search(r"Momentum \(Tage\) +30", s))
        t.keys("Escape")
        t.wait_for(lambda s: "Momentum (Tage)" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Chart-Darstellung" not in s)
        open_prices_entry(t, "Einlesen aus Datei")
        t.wait_for(lambda s: "Kursdifferenzen" in s and re.search(r"Modus +auto", s))
        t.keys("Escape")
        t.wait_for(lambda s: "Kursdifferenzen" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "VT-Information" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


@unittest.skipUnless(DEMO and PRICES, "needs the demo tool and prices")
class InfoTextTest(DemoCase):
    """The information text of a demo share in the editor: WPINFO.TXT with line ends of CR
    alone and bytes of every kind keeps all of them but the lines changed."""

    def open_ibm_text(self, contents, shown):
        """WPINFO.TXT with contents, then the editor of IBM's text, showing shown."""
        t = self.t
        info = os.path.join(t.dir, "WPINFO.TXT")
        with open(info, "wb") as f:
            f.write(contents)
        t.start()
        t.keys("M-a")
        t.wait_for(lambda s: "Aktie" in s and "Anleihe" in s)
        t.keys("Enter")
        t.wait_for(lambda s: "MICROSOFT" in s)
        t.keys("Down", "Down", "Enter")  # IBM
        t.wait_for(lambda s: re.search(r"Bezeichnung: +IBM", s))
        t.keys("End", "Up", "Up", "Enter")  # "Information"
        t.wait_for(lambda s: "Beenden mit F10" in s and shown in s)
        return info

    def test_editing_the_text_of_ibm(self):
        t = self.t
        info = self.open_ibm_text(b"@DAX\rIndex \xff\x00\r@IBM\rbin\x84r \x01\x02\r@SBI\rzuletzt",
                                  "binär")
        # the editor takes keys alike one at a time and many in one write
        t.keys("End")
        time.sleep(0.2)
        t.keys(" neu", "Enter", "zweite", "Enter", "weg", "C-y", "C-Home", "Home")
        time.sleep(0.2)
        for keys in (["X"], ["F1"]):
            t.keys(*keys)
            time.sleep(0.2)
        t.wait_for(lambda s: "Hilfe" in s and "Texteditor" in s)  # F1: the editor's help
        t.keys("F1")  # F1 in the help window: the keys
        t.wait_for(lambda s: "Zeile löschen" in s and "Textende" in s)
        t.keys("Escape")
        time.sleep(0.2)
        t.keys("F10")
        t.wait_for(lambda s: "Änderungen speichern?" in s)
        t.keys("j")
        t.wait_for(lambda s: "Beenden mit F10" not in s)
        with open(info, "rb") as f:
            self.assertEqual(f.read(), b"@DAX\rIndex \xff\x00\r@IBM\rXin\x84r \x01\x02 neu\r"
                                       b"zweite\r@SBI\rzuletzt")
        self.assertFalse(os.path.exists(os.path.join(t.dir, "TEMP$$$.DAQ")))
        for _ in range(3):
            t.keys("Escape")
            time.sleep(0.3)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)

    def test_pasted_text_goes_in_as_text(self):
        # the terminal's paste markers: lines stay lines in the editor, and keys inside the
        # text (F10, Esc, Ctrl-Y) are no commands
        t = self.t
        info = self.open_ibm_text(b"@IBM\ralt", "alt")
        tmux("set-buffer", "-b", "zentar", "eins\nzwei \x1b[21~\x1b\x19drei\tvier\n")
        tmux("paste-buffer", "-p", "-b", "zentar", "-t", t.name)
        t.wait_for(lambda s: "drei vier" in s)
        time.sleep(0.3)
        t.keys("F10")
        t.wait_for(lambda s: "Änderungen speichern?" in s)
        t.keys("j")
        t.wait_for(lambda s: "Beenden mit F10" not in s)
        with open(info, "rb") as f:
            self.assertEqual(f.read(), b"@IBM\reins\rzwei [21~drei vier\ralt\r")
        # a one-line field: a pasted line end neither ends it nor is kept
        t.keys("Escape")
        t.wait_for(lambda s: " Wertpapier-Daten " not in s and "MICROSOFT" in s)
        time.sleep(0.3)
        t.keys("F2")
        t.wait_for(lambda s: "Wertpapierkürzel:" in s)
        tmux("set-buffer", "-b", "zentar", "AB\r\nC\x1b")
        tmux("paste-buffer", "-p", "-b", "zentar", "-t", t.name)
        t.wait_for(lambda s: re.search(r"Wertpapierkürzel: +ABC\b", s))
        t.keys("Escape")
        t.wait_for(lambda s: "Wertpapierkürzel:" not in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Anleihe" in s)
        t.keys("Escape")
        t.wait_for(lambda s: "Anleihe" not in s)
        t.keys("M-q")
        self.assertEqual(t.exit_code(), 0)


if __name__ == "__main__":
    if not BINARY or not HELP_FILE:
        sys.exit("usage: terminal_test.py PATH-TO-ZENTAR PATH-TO-ZENTAR.HLP"
                 " [ZENTAR-DEMO ZENTAR-DUMP PRICES-DIR]")
    try:
        unittest.main(verbosity=2)
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)
