#!/usr/bin/env python3
"""Soak run of the batch verbs: KRS-LESEN, VT-LESEN and KRS-SCHREIBEN in a loop in one demo
directory, some of the runs killed with SIGKILL or ended with SIGTERM at a random moment, some
run on a disk that fills up, some reading runs given a DOS user's mask "*.*". After every run the database must load clean and hold every price a run committed.

Usage: soak.py ZENTAR ZENTAR-DEMO ZENTAR-DUMP ZENTAR-VTSEND ZENTAR.HLP PRICE-DIR [SECONDS]
  SECONDS defaults to 600. Environment:
  SEED=N            the random choices (printed at the start; a run is repeated with its seed,
                    though where a kill lands depends on the machine's speed)
  SOAK_DISKFULL=    tmpfs: a small tmpfs that a filler file fills (needs mount, e.g. root);
                    ulimit: a file-size limit; off: no disk-full runs.
                    Default: tmpfs where it can be mounted, otherwise ulimit.
  SOAK_KEEP=1       keep the work directory also when everything passed
  SOAK_LONG=N       the DAX series gets made-up earlier closes up to N in all (12000 makes a
                    block of about 48 KB), so that the runs write long series

A price counts as committed when the run that read it ended with exit code 0. A killed run,
or one ended by SIGTERM, may or may not have stored its prices, but what the database then holds for a day is one of
the prices offered for it, and every check of zentar-dump passes. After a kill the next run
finds the task file of the killed one, says so and takes it over (nobody holds the lock any
more); the check run does that. A run sent SIGTERM must end by itself within a few seconds,
with 128 + 15 (or 0 when it was done before the signal came), leave no task file and end its
log. A "*.*" run reads none of the program's own files, so the log stays small.

Exit code 0 when every check passed; otherwise 1, and the failing directory is kept (its path
is printed).
"""
import datetime
import os
import random
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LOAD_FAILED = "Datenbank konnte nicht geladen werden"
# per-date price files as KRS-SCHREIBEN writes them: the name in 13 columns, the price right-
# aligned in the next 10 (BEZSP1/BEZSP2 in the configuration say where the name ends, so
# that "FTSE 100" keeps its digits)
NAME_WIDTH, PRICE_WIDTH = 13, 10
# the teletext page: the price ends in column PAGE_PRICE_END of the row; SPALTE takes only the
# number that covers PAGE_PRICE_COLUMN (of the page file, whose lines lack the row's first cell)
PAGE, PAGE_PRICE_END, PAGE_PRICE_COLUMN = 213, 24, 22
# a run that takes longer has hung (a VT-LESEN run takes about 10 s, under the sanitizers too)
HANG_LIMIT = 180
# a run sent SIGTERM ends within this (it stores what it read, ends the log, removes its task)
TERM_LIMIT = 20
WEEKDAYS = ["Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"]


def easter_sunday(year):
    a, b, c = year % 19, year // 100, year % 100
    d, e = b // 4, b % 4
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = c // 4, c % 4
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month = (h + l - 7 * m + 114) // 31
    return datetime.date(year, month, (h + l - 7 * m + 114) % 31 + 1)


def is_trading_day(day):
    """The program's trading calendar (Frankfurt holidays) for the years used here."""
    if day.weekday() >= 5:
        return False
    if (day.day, day.month) in ((1, 1), (25, 12), (1, 5), (3, 10), (24, 12), (26, 12), (31, 12)):
        return False
    w = datetime.date(day.year, 12, 25).weekday()
    if (day.day, day.month) == (22 - w, 11):
        return False
    e = easter_sunday(day.year)
    return all(day != e + datetime.timedelta(days=o) for o in (-2, 1, 39, 50, 60))


def decimals_of(factor):
    d = 0
    while factor >= 10 and factor % 10 == 0:
        factor //= 10
        d += 1
    return d if factor == 1 else 4


def price_text(raw, factor, comma=False):
    text = "%.*f" % (decimals_of(factor), raw / factor)
    return text.replace(".", ",") if comma else text



def forget_faketime(pid):
    """A faketime killed with SIGKILL leaves its semaphore and shared memory named after its
    process number; a later faketime that gets the same number would refuse to start."""
    for name in ("/dev/shm/sem.faketime_sem_%d" % pid, "/dev/shm/faketime_shm_%d" % pid):
        try:
            os.remove(name)
        except OSError:
            pass

class Failure(Exception):
    pass


class Dump:
    """What zentar-dump shows: the securities with their factor and closes."""

    def __init__(self, text):
        self.factor, self.closes = {}, {}
        name = None
        for line in text.splitlines():
            m = re.match(r"  version \d+, number \d+, factor (\d+)", line)
            if m:
                factor = int(m.group(1))
                continue
            m = re.match(r'  \d+ identifiers, WPKN at \d+: "([^"]*)"', line)
            if m:
                name = m.group(1)
                self.factor[name] = factor
                self.closes[name] = {}
                continue
            m = re.match(r"    (\d\d)\.(\d\d)\.(\d{4})  +(\d+)  ", line)
            if m and name is not None:
                day = datetime.date(int(m.group(3)), int(m.group(2)), int(m.group(1)))
                self.closes[name][day] = int(m.group(4))


class OutOfDays(Exception):
    """The new days have reached today."""


class Soak:
    def __init__(self, args, seconds, seed):
        (self.zentar, self.demo, self.dump, self.vtsend, self.help, self.prices) = [
            os.path.abspath(a) for a in args]
        self.seconds, self.seed = seconds, seed
        self.rng = random.Random(seed)
        self.root = tempfile.mkdtemp(prefix="zentar-soak-")
        self.fs = os.path.join(self.root, "fs")
        self.mounted = False
        self.faketime = shutil.which("faketime")
        self.counts = dict.fromkeys(["runs", "kills", "terms", "star masks", "normal ends",
                                     "disk-full runs", "fresh databases",
                                     "disk-full ends", "checks passed", "prices committed",
                                     "prices verified"], 0)
        self.by_verb = {}
        self.durations = {}  # verb -> durations of its runs that ended by themselves
        self.committed = {}  # name -> {day: raw}: stored by a run that ended with 0
        self.offered = {}  # name -> {day: raw}: offered by a run that was killed or failed
        self.steps = []  # what was done, for the failure report

    # --- set-up ---------------------------------------------------------------------------

    def mount_tmpfs(self, mode):
        os.mkdir(self.fs)
        if mode != "tmpfs" and mode != "":
            return
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", self.fs],
                           capture_output=True, text=True)
        self.mounted = r.returncode == 0
        if not self.mounted and mode == "tmpfs":
            raise Failure("tmpfs cannot be mounted: " + r.stderr.strip())

    def set_up(self):
        self.dir = os.path.join(self.fs, "db")
        os.mkdir(self.dir)
        shutil.copy(self.help, os.path.join(self.dir, "ZENTAR.HLP"))
        csvs = sorted(os.path.join(self.prices, f) for f in os.listdir(self.prices)
                      if f.endswith(".csv"))
        long_series = int(os.environ.get("SOAK_LONG") or 0)
        if long_series:
            csvs = [self.lengthened(c, long_series) if os.path.basename(c).startswith("dax")
                    else c for c in csvs]
        subprocess.run([self.demo, self.dir, *csvs], check=True, stdout=subprocess.DEVNULL)
        cfg_path = os.path.join(self.dir, "ZENTAR.CFG")
        with open(cfg_path, "rb") as f:
            cfg = f.read().decode("cp437")
        settings = {"VTIO": "300", "VTQUEL": "SENDUNG.T42", "VTTIME": "0", "VTTEMP": "1",
                    "BEZSP1": "1", "BEZSP2": str(NAME_WIDTH), "KRSEXT": "*.KRS", "INPUT": "."}
        for key, value in settings.items():
            cfg, n = re.subn(r"(?m)^%s=.*?(\r?)$" % re.escape(key), "%s=%s\\1" % (key, value), cfg)
            if n != 1:
                raise Failure("ZENTAR.CFG of the demo has no line %s=" % key)
        with open(cfg_path, "wb") as f:
            f.write(cfg.encode("cp437"))
        base = self.check_dump("set-up")
        self.factor = base.factor
        self.base = {n: dict(c) for n, c in base.closes.items() if c}
        self.names = sorted(self.base)
        self.last_raw = {n: c[max(c)] for n, c in self.base.items()}
        self.anchor = dict(self.last_raw)
        last = max(max(c) for c in self.base.values())
        self.next_day = last + datetime.timedelta(days=1)
        for n, c in self.base.items():
            self.committed[n] = dict(c)
            self.offered[n] = {}

    def lengthened(self, path, total):
        """A copy of the series with made-up trading days before its first, total in all."""
        with open(path) as f:
            header, *rows = f.read().splitlines()
        day = datetime.date.fromisoformat(rows[0][:10])
        close = float(rows[0].split(",")[4])
        earlier = []
        while len(earlier) + len(rows) < total:
            day -= datetime.timedelta(days=1)
            if is_trading_day(day):
                close = round(min(max(close * (1 + self.rng.uniform(-0.01, 0.01)), 500), 6000), 2)
                earlier.append("%s,,,,%.2f," % (day.isoformat(), close))
        copy = os.path.join(self.root, os.path.basename(path))
        with open(copy, "w") as f:
            f.write("\n".join([header] + earlier[::-1] + rows) + "\n")
        return copy

    # --- the runs -------------------------------------------------------------------------

    def take_days(self, count):
        days = []
        # a day file dated after today is not the day's: the reading finds another date in
        # its lines (the rules of the date search); the database starts afresh before that
        if self.next_day + datetime.timedelta(days=2 * count + 7) >= datetime.date.today():
            raise OutOfDays()
        while len(days) < count:
            if is_trading_day(self.next_day):
                days.append(self.next_day)
            self.next_day += datetime.timedelta(days=1)
        return days

    def new_prices(self, day, names):
        """A price for each name on the day: a small step from the last one, kept near the
        series' level (the capture warns about jumps, and the raw value is 16 bits)."""
        prices = {}
        for n in names:
            anchor = self.anchor[n]
            step = max(1, anchor // 100)
            raw = self.last_raw[n] + self.rng.randint(-step, step)
            raw = min(max(raw, anchor * 9 // 10, 100), anchor * 11 // 10, 65000)
            self.last_raw[n] = raw
            prices[n] = raw
        return prices

    def prepare_price_files(self, many=False):
        # many days at once make series outgrow their blocks, so the data file grows
        days = self.take_days(self.rng.randint(10, 40) if many else self.rng.randint(1, 3))
        offer = {}
        for day in days:
            names = self.rng.sample(self.names, self.rng.randint(2, len(self.names)))
            prices = self.new_prices(day, names)
            lines = ["Datum " + day.strftime("%d.%m.%y")]
            for n in names:
                lines.append("%-*s%*s" % (NAME_WIDTH, n, PRICE_WIDTH,
                                          price_text(prices[n], self.factor[n])))
                offer.setdefault(n, {})[day] = prices[n]
            with open(os.path.join(self.dir, day.strftime("%d-%m-%y.KRS")), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))
        if self.rng.random() < 0.15:
            # a DOS user's habit: every file of the directory, the program's own among them
            self.counts["star masks"] += 1
            return ["KRS-LESEN", "*.*"], offer, {}
        return ["KRS-LESEN"], offer, {}

    def prepare_broadcast(self):
        day = self.take_days(1)[0]
        prices = self.new_prices(day, self.names)
        rows = [" %d.01 %d ZENTAR   %s %d.%d.   18:20:08" % (
            PAGE, PAGE, WEEKDAYS[day.weekday()], day.day, day.month), "", "  Kurse zum Schluss", ""]
        control = ["* Schlusskurse", "DATUM=0", "SPALTE=%02d" % PAGE_PRICE_COLUMN,
                   "BEZSP1=1", "BEZSP2=%02d" % (NAME_WIDTH + 1), "%d/0001" % PAGE]
        for n in self.names:
            control.append("%02d %s" % (len(rows), n))
            text = price_text(prices[n], self.factor[n], comma=True)
            rows.append(" %-*s%s  +0,00" % (PAGE_PRICE_END - 1 - len(text), n, text))
        rows += [""] * (24 - len(rows))
        page = os.path.join(self.root, "%d.txt" % PAGE)
        with open(page, "w", encoding="utf-8") as f:
            f.write("\n".join(r.ljust(40)[:40] for r in rows) + "\n")
        subprocess.run([self.vtsend, "--seite", "%d/1" % PAGE, page, "-o",
                        os.path.join(self.dir, "SENDUNG.T42")], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(self.dir, "KURSE.VT"), "wb") as f:
            f.write(("\r\n".join(control) + "\r\n").encode("cp437"))
        env = {"FAKETIME_DATE": day.strftime("%Y-%m-%d 19:00:00")}
        return ["VT-LESEN", "KURSE.VT"], {n: {day: prices[n]} for n in self.names}, env

    def committed_days(self):
        return sorted({d for c in self.committed.values() for d in c})

    def prepare_write(self):
        day = self.rng.choice(self.committed_days()[-300:])
        return ["KRS-SCHREIBEN", day.strftime("%d.%m.%Y")], {}, {"DAY": day}

    def clean_price_files(self):
        for f in os.listdir(self.dir):
            if f.upper().endswith(".KRS"):
                os.remove(os.path.join(self.dir, f))

    def start(self, args, env_extra, fsize_limit=None):
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0:" + env.get("ASAN_OPTIONS", "")
        cmd = [self.zentar, *args]
        if "FAKETIME_DATE" in env_extra:
            cmd = [self.faketime, env_extra["FAKETIME_DATE"], *cmd]

        def limit():
            if fsize_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (fsize_limit, fsize_limit))

        return subprocess.Popen(cmd, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True, preexec_fn=limit)

    @staticmethod
    def program_pid(p):
        """The program's own process: faketime runs it as its child."""
        try:
            with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                children = f.read().split()
        except OSError:
            children = []
        return int(children[0]) if children else p.pid

    @staticmethod
    def catches_term(pid):
        """True once the process has its SIGTERM handler (before it, SIGTERM ends any program
        at once, which a run cannot help)."""
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("SigCgt:"):
                        return bool(int(line.split()[1], 16) >> (signal.SIGTERM - 1) & 1)
        except OSError:
            pass
        return False

    def run_program(self, args, env_extra, kill_after=None, fsize_limit=None, term=False):
        """Runs the program; returns (exit code or None when killed, stdout, stderr, seconds).
        With term, the program gets SIGTERM after kill_after seconds and must end by itself:
        its exit code is returned."""
        began = time.monotonic()
        p = self.start(args, env_extra, fsize_limit)
        killed = False
        try:
            out, err = p.communicate(timeout=kill_after if kill_after is not None else HANG_LIMIT)
        except subprocess.TimeoutExpired:
            if term:
                while p.poll() is None and not self.catches_term(self.program_pid(p)):
                    time.sleep(0.001)
                if p.poll() is None:
                    os.kill(self.program_pid(p), signal.SIGTERM)
                try:
                    out, err = p.communicate(timeout=TERM_LIMIT)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.communicate()
                    forget_faketime(p.pid)
                    raise Failure("%s did not end within %d s of SIGTERM" % (
                        " ".join(args), TERM_LIMIT))
                took = time.monotonic() - began
                return p.returncode, out.decode("cp437", "replace"), \
                    err.decode("cp437", "replace"), took
            os.killpg(p.pid, signal.SIGKILL)  # the group: faketime runs the program as a child
            out, err = p.communicate()
            killed = True
            forget_faketime(p.pid)
        took = time.monotonic() - began
        err = err.decode("cp437", "replace")
        if killed and kill_after is None:
            raise Failure("%s did not end within %d s: %s" % (" ".join(args), HANG_LIMIT, err))
        return (None if killed else p.returncode), out.decode("cp437", "replace"), err, took

    # --- checks ---------------------------------------------------------------------------

    def check_dump(self, when):
        r = subprocess.run([self.dump], cwd=self.dir, capture_output=True)
        text = r.stdout.decode("utf-8", "replace")
        if r.returncode != 0:
            tail = text[text.rfind("\n\n"):].strip() if "\n\n" in text else text[-2000:]
            raise Failure("%s: zentar-dump exit %d: %s %s" % (
                when, r.returncode, tail, r.stderr.decode("utf-8", "replace")))
        self.counts["checks passed"] += 1
        return Dump(text)

    def check_prices(self, when):
        dump = self.check_dump(when)
        verified = 0
        for n, closes in self.committed.items():
            stored = dump.closes.get(n)
            if stored is None:
                raise Failure("%s: %s is missing from the dump" % (when, n))
            for day, raw in closes.items():
                if stored.get(day) != raw:
                    raise Failure("%s: %s %s: committed %d, stored %s" % (
                        when, n, day, raw, stored.get(day)))
                verified += 1
            for day, raw in stored.items():
                if day in closes:
                    continue
                if self.offered[n].get(day) != raw:
                    raise Failure("%s: %s %s holds %d, which no run offered (offered: %s)" % (
                        when, n, day, raw, self.offered[n].get(day)))
        self.counts["checks passed"] += 1
        self.counts["prices verified"] += verified
        return dump

    def check_run(self, when, task_left):
        """The program itself loads the database: the prices of a committed day written out
        and compared."""
        day = self.rng.choice(self.committed_days()[-300:])
        code, out, err, _ = self.run_program(["KRS-SCHREIBEN", day.strftime("%d.%m.%Y")], {})
        if LOAD_FAILED in err or LOAD_FAILED in out or code == 10:
            raise Failure("%s: the check run could not load the database (exit %s): %s" % (
                when, code, err.strip()))
        if code != 0:
            raise Failure("%s: check run KRS-SCHREIBEN %s: exit %s: %s" % (when, day, code, err))
        if task_left and "Taskdatei ZENTASK.001 gefunden" not in err:
            raise Failure("%s: the check run did not see the task file the kill left: %s" % (
                when, err.strip()))
        self.check_day_file(when, day)
        self.counts["checks passed"] += 1

    def check_day_file(self, when, day):
        files = [f for f in os.listdir(self.dir) if f.upper().endswith(".KRS")]
        if len(files) != 1:
            raise Failure("%s: KRS-SCHREIBEN %s left %s" % (when, day, files))
        with open(os.path.join(self.dir, files[0]), "rb") as f:
            lines = f.read().decode("cp437").split("\r\n")
        if lines[0] != "Datum " + day.strftime("%d.%m.%y"):
            raise Failure("%s: %s starts with %r" % (when, files[0], lines[0]))
        seen = set()
        for line in lines[1:]:
            if not line:
                continue
            m = re.match(r"^(.*\S)\s+(-?\d+(?:\.\d+)?)$", line)
            if not m or m.group(1) not in self.committed:
                raise Failure("%s: %s: line %r" % (when, files[0], line))
            n, value = m.group(1), float(m.group(2))
            raw = self.committed[n].get(day, self.offered[n].get(day))
            # the file has two decimals at most (a currency's fourth is rounded away)
            digits = len(m.group(2).partition(".")[2])
            if raw is None or abs(value - raw / self.factor[n]) > 0.5 * 10 ** -digits + 1e-9:
                raise Failure("%s: %s: %s %s, stored %s" % (when, files[0], n, value, raw))
            seen.add(n)
        missing = [n for n, c in self.committed.items() if day in c and n not in seen]
        if missing:
            raise Failure("%s: %s lacks %s" % (when, files[0], missing))
        self.clean_price_files()

    # --- disk full ------------------------------------------------------------------------

    def fill_disk(self):
        """Leaves a little room on the tmpfs; returns the filler's path."""
        st = os.statvfs(self.fs)
        free = st.f_bavail * st.f_frsize
        leave = self.rng.choice([0, 512, 4096, 16384, self.rng.randint(0, 32 * 1024)])
        filler = os.path.join(self.fs, "FILLER")
        with open(filler, "wb") as f:
            chunk = b"\0" * (1 << 20)
            left = max(0, free - leave)
            try:
                while left > 0:
                    f.write(chunk[:min(left, len(chunk))])
                    left -= min(left, len(chunk))
            except OSError:
                pass
        return filler

    def size_limit(self):
        data = os.path.getsize(os.path.join(self.dir, "ZENTAR.DAT"))
        return data + self.rng.randint(0, 4096)

    # --- the loop -------------------------------------------------------------------------

    def one_run(self, number):
        # a VT-LESEN run lasts about ten seconds (the capture waits for the page), the others
        # a tenth of a second: VT-LESEN gets about a third of the time
        kinds = {"KRS-LESEN": 64, "KRS-SCHREIBEN": 32, "VT-LESEN": 4 if self.faketime else 0}
        verb = self.rng.choices(list(kinds), weights=list(kinds.values()))[0]
        first = [v for v in kinds if kinds[v]]
        if number <= len(first):
            verb = first[number - 1]  # each verb once to its end first: how long it takes
        typical = self.durations.get(verb)
        kill_after = None
        term = False
        if typical and self.rng.random() < 0.5:
            kill_after = self.rng.uniform(0, statistics.median(typical[-20:]))
            term = self.rng.random() < 0.3
        disk_full = self.diskfull != "off" and kill_after is None and self.rng.random() < 0.2
        prepare = {"KRS-LESEN": lambda: self.prepare_price_files(many=disk_full),
                   "VT-LESEN": self.prepare_broadcast, "KRS-SCHREIBEN": self.prepare_write}
        args, offer, extra = prepare[verb]()
        filler, fsize = None, None
        if disk_full:
            if self.diskfull == "tmpfs":
                filler = self.fill_disk()
            else:
                fsize = self.size_limit()
        step = "run %d: %s" % (number, " ".join(args))
        if "FAKETIME_DATE" in extra:
            step += " (faketime %s)" % extra["FAKETIME_DATE"]
        if kill_after is not None:
            step += ", %s after %.3f s" % ("SIGTERM" if term else "kill", kill_after)
        elif filler:
            step += ", on a full disk"
        elif fsize:
            step += ", file-size limit %d bytes" % fsize
        self.steps.append(step)
        log = os.path.join(self.dir, "ZENTAR.LOG")
        log_before = os.path.getsize(log) if os.path.exists(log) else 0
        code, out, err, took = self.run_program(args, extra, kill_after, fsize, term)
        if filler:
            os.remove(filler)
        self.counts["runs"] += 1
        self.by_verb[verb] = self.by_verb.get(verb, 0) + 1
        when = step
        terminated = term and code == 128 + signal.SIGTERM
        if code is None:
            self.counts["kills"] += 1
            self.steps[-1] += ": killed"
        elif terminated:
            self.counts["terms"] += 1
            self.steps[-1] += ": exit %d" % code
            if verb != "KRS-SCHREIBEN":
                with open(log, "rb") as f:
                    f.seek(log_before)
                    tail = f.read()
                    if b"Einlesen beendet" not in tail and b"Einlesen abgebrochen" not in tail:
                        raise Failure("%s: the log of the run has no end line" % when)
        else:
            self.counts["normal ends"] += 1
            self.steps[-1] += ": exit %d" % code
            if not disk_full:
                self.durations.setdefault(verb, []).append(took)
        if disk_full:
            self.counts["disk-full runs"] += 1
            # ENOSPC on the tmpfs, EFBIG at the file-size limit
            allowed = {0: None, 5: "Zuwenig Speicher auf Platte" if filler else "IO-Fehler 27"}
            if verb == "KRS-SCHREIBEN":
                allowed[2] = "Fehler bei Dateiausgabe"
            if verb == "VT-LESEN":  # a page file that could not be written: pages lost
                allowed[3] = "Plattenfehler"
            if filler:  # the reading log could not be written (the job may have been done)
                allowed[10] = "Kann nicht in Logfile schreiben"
            if code not in allowed:
                raise Failure("%s: exit %s: %s" % (when, code, err.strip()))
            if code != 0:
                self.counts["disk-full ends"] += 1
                if allowed[code] not in err:
                    raise Failure("%s: exit %d without its message: %s" % (when, code, err.strip()))
        elif code is not None and code != 0 and not terminated:
            raise Failure("%s: exit %d: %s" % (when, code, err.strip()))
        if "*.*" in args and os.path.getsize(log) - log_before > 16384:
            raise Failure("%s: the log grew by %d bytes" % (when, os.path.getsize(log) - log_before))
        if code is not None and os.path.exists(os.path.join(self.dir, "ZENTASK.001")):
            raise Failure("%s: the task file was left behind" % when)
        if LOAD_FAILED in err:
            raise Failure("%s: %s" % (when, err.strip()))
        for n, days in offer.items():
            target = self.committed if code == 0 and not terminated else self.offered
            target[n].update(days)
            if target is self.committed:
                self.counts["prices committed"] += len(days)
        if verb == "KRS-SCHREIBEN" and code == 0:
            self.check_day_file(when, extra["DAY"])
        self.clean_price_files()
        self.check_prices(when)
        task = os.path.join(self.dir, "ZENTASK.001")
        self.check_run(when, task_left=os.path.exists(task))
        if os.path.exists(task):
            os.remove(task)  # a person's answer to "Taskdatei überschreiben?"

    def run(self):
        mode = os.environ.get("SOAK_DISKFULL", "")
        if mode not in ("", "tmpfs", "ulimit", "off"):
            raise Failure("SOAK_DISKFULL is tmpfs, ulimit or off, not " + mode)
        self.mount_tmpfs(mode)
        self.diskfull = mode or ("tmpfs" if self.mounted else "ulimit")
        print("soak: seed %d, %d s, directory %s, disk full by %s%s" % (
            self.seed, self.seconds, self.root, self.diskfull,
            "" if self.faketime else ", no faketime: no VT-LESEN runs"), flush=True)
        self.set_up()
        deadline = time.monotonic() + self.seconds
        number = 0
        while time.monotonic() < deadline:
            number += 1
            try:
                self.one_run(number)
            except OutOfDays:
                self.counts["fresh databases"] += 1
                self.steps.append("run %d: no new day before today: a fresh database" % number)
                shutil.rmtree(self.dir)
                self.committed, self.offered = {}, {}
                self.durations = {}
                self.set_up()

    def report(self):
        c = self.counts
        print("soak: %d runs (%s), %d kills, %d ended by SIGTERM, %d with \"*.*\", %d normal ends, %d disk-full runs (%d ended by the "
              "full disk), %d checks passed, %d new prices committed, %d prices verified (each "
              "committed price, the demo's included, once a check), %d fresh databases" % (
                  c["runs"], ", ".join("%s %d" % kv for kv in sorted(self.by_verb.items())),
                  c["kills"], c["terms"], c["star masks"], c["normal ends"], c["disk-full runs"], c["disk-full ends"],
                  c["checks passed"], c["prices committed"], c["prices verified"],
                  c["fresh databases"]), flush=True)
        print("soak: median seconds of a run that was not killed: %s" % ", ".join(
            "%s %.2f" % (v, statistics.median(d)) for v, d in sorted(self.durations.items())))

    def keep(self):
        """The work directory for a person: off the tmpfs, which is unmounted."""
        if self.mounted:
            kept = os.path.join(self.root, "db")
            shutil.copytree(os.path.join(self.fs, "db"), kept, dirs_exist_ok=True)
        else:
            kept = os.path.join(self.fs, "db")
        with open(os.path.join(self.root, "STEPS.txt"), "w") as f:
            f.write("seed %d\n" % self.seed + "\n".join(self.steps) + "\n")
        return kept

    def tear_down(self, failed):
        kept = None
        if failed or os.environ.get("SOAK_KEEP"):
            if os.path.isdir(os.path.join(self.fs, "db")):
                kept = self.keep()
        if self.mounted:
            subprocess.run(["umount", self.fs], check=False)
        if kept:
            print("soak: kept %s (steps in %s)" % (kept, os.path.join(self.root, "STEPS.txt")))
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def main():
    if len(sys.argv) not in (7, 8):
        print(__doc__, file=sys.stderr)
        return 2
    seconds = float(sys.argv[7]) if len(sys.argv) == 8 else 600
    seed = int(os.environ.get("SEED") or random.SystemRandom().randrange(1, 1 << 31))
    soak = Soak(sys.argv[1:7], seconds, seed)
    failed = True
    try:
        soak.run()
        failed = False
    except Failure as e:
        print("FAIL (seed %d): %s" % (seed, e), flush=True)
        print("soak: the last steps:\n  " + "\n  ".join(soak.steps[-5:]))
    finally:
        soak.report()
        soak.tear_down(failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
