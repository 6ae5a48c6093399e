#!/usr/bin/env python3
"""The daily job as cron runs it: the real zentar reading price files with KRS-LESEN.

Two runs, each measured for wall time, bytes handed to write calls (wchar of /proc/self/io,
which counts the reaped child), the child's peak RSS, and in a second run under strace its
fsync/fdatasync calls:
  day      one day file with a close for each of 5000 securities into a database of
           5000 x 2500 closes (closes only), next to sqlite3 inserting the same rows in one
           transaction into a table of 12.5 M rows (medians of REPEATS runs each, on fresh
           copies whose pages are on disk);
  days     250 day files x 5000 securities into a database that knows the securities,
           next to wc -l over the same files (medians as above).
Per-security files are read from the Kurse menu, not by a batch verb: zentar-import-bench
measures them.

Wants strace, sqlite3 and GNU time (/usr/bin/time); without one its figure says -1 or is left out.
Usage: bench/daily_job.py ZENTAR ZENTAR-GEN ZENTAR-DUMP HELPFILE [LOG-DIR]
Prints one line a figure; bench/run_all.sh picks them up.
"""
import datetime
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SECURITIES = 5000
REPEATS = 5  # runs of the day job and of sqlite3, alternating; medians


def proc_io():
    with open("/proc/self/io") as f:
        return {k: int(v) for k, v in (line.split(":") for line in f)}


def measure(cwd, argv):
    """Runs argv in cwd; (exit code, wall s, wchar bytes, peak RSS MiB of the run).

    The peak RSS comes from GNU time: a child forked from this process would count this
    process's own peak from before its exec."""
    rss_file = os.path.join(cwd, "..", "rss-%d.txt" % os.getpid())
    prefix = ["/usr/bin/time", "-f", "%M", "-o", rss_file] if os.path.exists("/usr/bin/time") else []
    before = proc_io()
    start = time.monotonic()
    run = subprocess.run(prefix + argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = proc_io()  # a reaped child's I/O counts to the process that waited for it
    if run.returncode != 0:
        sys.stderr.write(run.stderr.decode("latin-1")[-2000:])
    rss = -1.0
    if prefix:
        with open(rss_file) as f:
            rss = int(f.read().split()[-1]) / 1024.0
        os.remove(rss_file)
    return run.returncode, wall, after["wchar"] - before["wchar"], rss


def fsyncs(cwd, argv):
    """The fsync and fdatasync calls of the run, counted by strace (-1 without strace)."""
    if not shutil.which("strace"):
        return -1
    out = os.path.join(cwd, "..", "strace-%d.txt" % os.getpid())
    subprocess.run(["strace", "-f", "--seccomp-bpf", "-c", "-e", "trace=fsync,fdatasync", "-o", out] + argv,
                   cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    count = 0
    with open(out) as f:
        for line in f:
            parts = line.split()
            if parts and parts[-1] in ("fsync", "fdatasync"):
                count += int(parts[3])  # % time, seconds, usecs/call, calls
    os.remove(out)
    return count


def timed_shell(command, cwd):
    start = time.monotonic()
    subprocess.run(command, shell=True, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def trading_days(start, count):
    days, d = [], start
    while len(days) < count:
        if d.weekday() < 5:
            days.append(d)
        d += datetime.timedelta(days=1)
    return days


def generate(gen, directory, securities, closes, helpfile):
    subprocess.run([gen, "--closes-only", directory, str(securities), str(closes)], check=True,
                   stdout=subprocess.DEVNULL)
    shutil.copy(helpfile, directory)


def last_closes(dump, directory):
    """The name and last close of every security, as zentar-dump shows them."""
    last, name = {}, None
    out = subprocess.run([dump, os.path.join(directory, "ZENTAR.DAT")], check=True,
                         capture_output=True, text=True, errors="replace").stdout
    for line in out.splitlines():
        if " identifiers, WPKN at " in line:
            name = line.rsplit(" ", 1)[1].strip('"')
        elif line.startswith("    ") and line[6:7] == "." and line[9:10] == ".":
            parts = line.split()  # date, stored integer, close (adjustments look otherwise)
            if len(parts) == 3 and parts[1].isdigit():
                last[name] = float(parts[2])
    return last


def write_day_file(directory, day, prices):
    name = day.strftime("%d-%m-%y") + ".KRS"
    with open(os.path.join(directory, name), "w", newline="") as f:
        f.write("Datum %s\r\n" % day.strftime("%d.%m.%y"))
        for security, price in prices:
            f.write("%s  %.2f\r\n" % (security, price))


def report(label, code, wall, wchar, rss, syncs, extra=""):
    print("%-6s rc %d  wall %.3f s  written %.1f KiB  RSS %.1f MiB  fsyncs %d%s"
          % (label, code, wall, wchar / 1024.0, rss, syncs, extra))
    sys.stdout.flush()


def one_day(zentar, gen, dump, helpfile, work):
    base = os.path.join(work, "day-base")
    generate(gen, base, SECURITIES, 2500, helpfile)
    last = last_closes(dump, base)
    # the day after the generated series: 2500 trading days from 2 January 1990 end in 1999
    write_day_file(base, datetime.date(2000, 1, 3),
                   [(n, last[n] * 1.001) for n in sorted(last)])
    new_data = 4 * len(last)
    copy = os.path.join(work, "day-strace")
    shutil.copytree(base, copy)
    syncs = fsyncs(copy, [zentar, "KRS-LESEN", "*.KRS"])

    # sqlite3: the same 12.5 M rows, then the day's 5000 in one transaction
    sq_base = None
    if shutil.which("sqlite3"):
        sq_base = os.path.join(work, "sqlite-base")
        os.mkdir(sq_base)
        subprocess.run(["sqlite3", os.path.join(sq_base, "prices.sqlite")], input=(
            "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
            "CREATE TABLE prices(security INTEGER, day INTEGER, close REAL,"
            " PRIMARY KEY(security, day)) WITHOUT ROWID;"
            "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %d),"
            " d(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM d WHERE j < 2500)"
            " INSERT INTO prices SELECT i, j, 100.0 + (i * 7 + j) %% 50 FROM s, d ORDER BY i, j;"
            % SECURITIES), text=True, check=True, stdout=subprocess.DEVNULL)
        rows = "".join("INSERT INTO prices VALUES(%d, 2501, %.2f);\n" % (k + 1, v)
                       for k, v in enumerate(last[n] * 1.001 for n in sorted(last)))
        with open(os.path.join(sq_base, "day.sql"), "w") as f:
            f.write("BEGIN;\n" + rows + "COMMIT;\n")

    # each run on a fresh copy whose pages are on disk, so that neither pays for the copy's
    # write-back; the two alternate, the medians are compared
    walls, sqs = [], []
    for rep in range(REPEATS):
        copy = os.path.join(work, "day-run-%d" % rep)
        shutil.copytree(base, copy)
        os.sync()
        code, wall, wchar, rss = measure(copy, [zentar, "KRS-LESEN", "*.KRS"])
        walls.append(wall)
        shutil.rmtree(copy)
        if sq_base:
            copy = os.path.join(work, "sqlite-run-%d" % rep)
            shutil.copytree(sq_base, copy)
            os.sync()
            sqs.append(timed_shell("sqlite3 prices.sqlite < day.sql", copy))
            shutil.rmtree(copy)
    wall = statistics.median(walls)
    sq = statistics.median(sqs) if sqs else None
    index = os.path.getsize(os.path.join(base, "ZENTAR.IDX"))
    extra = "  new data %.1f KiB  index %.1f KiB" % (new_data / 1024.0, index / 1024.0)
    if sq is not None:
        extra += "  sqlite3 %.3f s  ratio %.2f  (medians of %d; zentar %.3f-%.3f, sqlite3 %.3f-%.3f)" % (
            sq, wall / sq, REPEATS, min(walls), max(walls), min(sqs), max(sqs))
    report("day", code, wall, wchar, rss, syncs, extra)


def many_days(zentar, gen, helpfile, work, days_count=250):
    base = os.path.join(work, "days-base")
    generate(gen, base, SECURITIES, 0, helpfile)
    rng = random.Random(1)
    price = [50.0 + k % 100 for k in range(SECURITIES)]
    names = ["WERT%05d" % (k + 1) for k in range(SECURITIES)]
    for day in trading_days(datetime.date(2020, 1, 2), days_count):
        for k in range(SECURITIES):
            price[k] = max(5.0, price[k] * (1 + rng.uniform(-0.01, 0.01)))
        write_day_file(base, day, zip(names, price))
    copy = os.path.join(work, "days-strace")
    shutil.copytree(base, copy)
    syncs = fsyncs(copy, [zentar, "KRS-LESEN", "*.KRS"])
    # fresh synced copies, zentar and wc -l alternating; medians
    walls, wcs = [], []
    for rep in range(REPEATS):
        copy = os.path.join(work, "days-run-%d" % rep)
        shutil.copytree(base, copy)
        os.sync()
        wcs.append(timed_shell("cat *.KRS | wc -l", base))
        code, wall, wchar, rss = measure(copy, [zentar, "KRS-LESEN", "*.KRS"])
        walls.append(wall)
        shutil.rmtree(copy)
    wall, wc = statistics.median(walls), statistics.median(wcs)
    report("days", code, wall, wchar, rss, syncs,
           "  wc -l %.3f s  ratio %.1f  (medians of %d; zentar %.3f-%.3f, wc -l %.3f-%.3f)"
           % (wc, wall / wc if wc else 0, REPEATS, min(walls), max(walls), min(wcs), max(wcs)))


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    zentar, gen, dump, helpfile = (os.path.abspath(a) for a in sys.argv[1:5])
    work = tempfile.mkdtemp(prefix="zentar-daily-")
    try:
        which = os.environ.get("DAILY_JOB", "day,days").split(",")
        if "day" in which:
            one_day(zentar, gen, dump, helpfile, work)
        if "days" in which:
            many_days(zentar, gen, helpfile, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
