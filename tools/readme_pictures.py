#!/usr/bin/env python3
"""Makes the README's pictures with the program itself: a chart saved by the chart's PNG key,
and two text screens (a ranking list, the teletext capture) drawn by zentar-screenshot in the
program's font and colours from a tmux capture. The program runs in tmux on the demo data.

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

    # the capture screen while it waits for the page (a round of the carousel lasts 30 s)
    keys("M-k")
    wait_for(lambda s: "VT-Information" in s)
    keys("Home", "Down", "Enter")
    wait_for(lambda s: "Kursdifferenzen" in s)
    keys("F10")
    wait_for(lambda s: "Kurse aus Videotext einlesen" in s and "245" in s and "Meldungen" in s)
    shot("videotext")
finally:
    subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)
print("pictures in", out)
