#!/usr/bin/env bash
# Batch runs without a terminal, as a scheduler starts them: every exit code other than 0 comes
# with its reason on stderr (and in the reading log), and no run leaves its task file behind.
set -uo pipefail
zentar=$(realpath "$1") demo=$(realpath "$2") help=$(realpath "$3") prices=$(realpath "$4")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run DIR EXPECTED-EXIT EXPECTED-STDERR-TEXT ARGS...   (as the user that "as" names, if any)
as=()
run() {
  local dir=$1 want=$2 text=$3
  shift 3
  (cd "$dir" && setsid ${as[@]+"${as[@]}"} "$zentar" "$@" </dev/null >"$dir/out" 2>"$dir/err")
  local got=$?
  [ "$got" -eq "$want" ] || fail "$* in $(basename "$dir"): exit $got, wanted $want"
  [ -z "$text" ] || grep -qF -- "$text" "$dir/err" || fail "$* in $(basename "$dir"): stderr lacks '$text': $(cat "$dir/err")"
  [ ! -e "$dir/ZENTASK.001" ] || fail "$* in $(basename "$dir"): task file left behind"
}

fresh() {
  local dir="$root/$1"
  mkdir -p "$dir"
  cp "$help" "$dir/ZENTAR.HLP"
  [ "${2:-}" = demo ] && "$demo" "$dir" "$prices"/*.csv >/dev/null
  echo "$dir"
}

# toss PACKET DIR: a FidoNet tosser (crashmail) takes the packet into DIR/netmail or DIR/bad
toss() {
  local t=$2
  mkdir -p "$t"/{inbound,outbound,temp,create,packets,netmail,bad}
  cat >"$t/prefs" <<EOF
SYSOP "Sysop"
LOGFILE "$t/crashmail.log"
LOGLEVEL 6
DUPEFILE "$t/dupes" 200
STATSFILE "$t/stats"
INBOUND "$t/inbound"
OUTBOUND "$t/outbound"
TEMPDIR "$t/temp"
CREATEPKTDIR "$t/create"
PACKETDIR "$t/packets"
AKA 2:2476/10
NETMAIL "NETMAIL" 2:2476/10 MSG "$t/netmail"
AREA "BAD" 2:2476/10 MSG "$t/bad"
EOF
  cp "$1" "$t/inbound/0000abcd.pkt"
  crashmail SETTINGS "$t/prefs" TOSS NOSECURITY >"$t/out" 2>&1 || fail "crashmail: $(cat "$t/out")"
}

# --help and --version answer on stdout and end with 0, wherever the help file is.
d=$(fresh options)
for option in --help --version; do
  (cd "$root" && "$zentar" "$option" </dev/null >"$d/out" 2>"$d/err")
  got=$?
  [ "$got" -eq 0 ] && [ ! -s "$d/err" ] || fail "$option: exit $got: $(cat "$d/err")"
  case $option in
    --help) grep -q "^  KRS-LESEN " "$d/out" && grep -q "^Usage: zentar" "$d/out" ;;
    --version) grep -qx "zentar [0-9]*\.[0-9]*\.[0-9]*" "$d/out" ;;
  esac || fail "$option printed: $(cat "$d/out")"
done
# every exit code of the manual page is named by --help as well
(cd "$root" && "$zentar" --help </dev/null >"$d/out" 2>&1)
for code in $(awk '/^\.SH EXIT-STATUS/ {on = 1; next} /^\.SH/ {on = 0} on && /^\.B [0-9]+$/ {print $2}' \
    "$(dirname "$0")/../../data/zentar.1"); do
  sed -n '/^Exit-Status:/,/^$/p' "$d/out" | grep -Eq "(^|[ :,])$code [[:alpha:]]" ||
    fail "--help does not name exit code $code: $(cat "$d/out")"
done
# An installed program finds its help file in share/zentar/ beside its bin/ when the current
# directory has none.
mkdir -p "$d/prefix/bin" "$d/prefix/share/zentar" "$d/work"
cp "$zentar" "$d/prefix/bin/zentar" && cp "$help" "$d/prefix/share/zentar/ZENTAR.HLP"
(cd "$d/work" && setsid "$d/prefix/bin/zentar" KRS-LESEN </dev/null >"$d/out" 2>"$d/err")
got=$?
[ "$got" -eq 10 ] && grep -qF "ZENTAR.DAT nicht gefunden" "$d/err" ||
  fail "help file in share/zentar: exit $got: $(cat "$d/out" "$d/err")"
rm -rf "$d/prefix"

# No help file in a run from a scheduler: the reason and the places looked in on stderr, exit 1.
d=$(fresh nohelp)
rm "$d/ZENTAR.HLP"
(cd "$d" && setsid "$zentar" KRS-LESEN </dev/null >"$d/out" 2>"$d/err")
got=$?
[ "$got" -eq 1 ] && grep -q "Fehler beim Zugriff auf Datei ZENTAR.HLP" "$d/err" &&
  grep -q "Gesucht in:" "$d/err" && [ ! -s "$d/out" ] ||
  fail "no help file: exit $got, stdout: $(cat "$d/out"), stderr: $(cat "$d/err")"

# No database: a batch run makes none and says so.
d=$(fresh empty)
run "$d" 10 "ZENTAR.DAT nicht gefunden" KRS-LESEN
[ ! -e "$d/ZENTAR.DAT" ] || fail "a batch run created a database"

# Reading runs that find nothing to do say so and do not end with 0.
d=$(fresh verbs demo)
run "$d" 2 "Keine Dateien gefunden" KRS-LESEN
run "$d" 2 "Keine Dateien gefunden" KRS-LESEN "*.TXT"
grep -q "Keine Dateien gefunden" "$d/ZENTAR.LOG" || fail "log lacks the reason"
printf '245\r\n01 Kurse\r\n' >"$d/KURSE.VT"
run "$d" 3 "IO-Port-Adresse nicht angegeben" VT-LESEN KURSE.VT
sed -i 's/^VTIO=.*/VTIO=300/; s/^VTQUEL=.*/VTQUEL=FEHLT.T42/; s/^VTTIME=.*/VTTIME=0/' "$d/ZENTAR.CFG"
run "$d" 3 "VT-Steuerdatei konnte nicht ge" VT-LESEN FEHLT.VT
run "$d" 3 "Kein Videotext-Signal vorhanden" VT-LESEN KURSE.VT
grep -q "^VT=\*\.VT" "$d/ZENTAR.CFG" || fail "VT-LESEN KURSE.VT changed VT in ZENTAR.CFG"

# KRS-LESEN: the per-date files KRS-SCHREIBEN writes of the real series, read back into a
# database that knows the securities but not those days: the same closes.
a=$(fresh roundtrip-out demo)
for day in 03.03.1997 04.03.1997 05.03.1997; do run "$a" 0 "Kursdatei geschrieben" KRS-SCHREIBEN $day; done
b=$(fresh roundtrip-in)
mkdir "$b/csv"
for f in "$prices"/*.csv; do head -2 "$f" >"$b/csv/$(basename "$f")"; done
"$demo" "$b" "$b"/csv/*.csv >/dev/null
cp "$a"/*.KRS "$b"/
# with the reading's default layout, although "FTSE 100" has digits in its name
run "$b" 0 "" KRS-LESEN
closes() { (cd "$1" && "$dump") | awk 'NF == 3 && /^    0[345]\.03\.1997 /{printf "%s %.2f\n", $1, $3}'; }
dump=$(dirname "$demo")/zentar-dump
[ "$(closes "$a" | wc -l)" -ge 12 ] || fail "round trip: too few closes written: $(closes "$a")"
[ "$(closes "$a")" = "$(closes "$b")" ] || fail "round trip: $(diff <(closes "$a") <(closes "$b"))"

# Names a reading would cut short or not find (digits, "&", dots, lower case, umlauts, a digit
# first) survive KRS-SCHREIBEN -> KRS-LESEN, in aligned lines and in field-letter lines with
# blanks between the fields. Their prices come in through fixed identifier columns.
names=("FTSE 100" "1&1" "3M" "E.ON" "Fres. M.C" "Porsche AG" "Münchener Rück" "DAX 30 (Perf.)")
shares=()
for n in "${names[@]}"; do shares+=(--wertpapier "$n"); done
for form in "LINFRM=2 KRSSQ2=SC" "LINFRM=0 KRSSQ2=SCV"; do
  a=$(fresh "names-out-${form// /-}")
  "$demo" "$a" "${shares[@]}" >/dev/null
  python3 - "$a/14-12-98.KRS" "${names[@]}" <<'PY'
import sys
lines = ["Datum 14.12.98"] + ["%-16s%10.2f" % (n, 10 + i * 7.25) for i, n in enumerate(sys.argv[2:])]
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode("cp437"))
PY
  sed -i 's/^BEZSP1=.*/BEZSP1=1/; s/^BEZSP2=.*/BEZSP2=16/' "$a/ZENTAR.CFG"
  run "$a" 0 "" KRS-LESEN
  rm "$a/14-12-98.KRS"
  sed -i "s/^BEZSP1=.*/BEZSP1=0/; s/^BEZSP2=.*/BEZSP2=0/; s/^LINFRM=.*/${form% *}/; s/^KRSSQ2=.*/${form#* }/" "$a/ZENTAR.CFG"
  run "$a" 0 "Kursdatei geschrieben" KRS-SCHREIBEN 14.12.98
  b=$(fresh "names-in-${form// /-}")
  "$demo" "$b" "${shares[@]}" >/dev/null
  cp "$a/ZENTAR.CFG" "$a/14-12-98.KRS" "$b/"
  run "$b" 0 "" KRS-LESEN
  grep -aq "Keine Aktie" "$b/ZENTAR.LOG" && fail "names ($form): $(iconv -f cp437 -t utf-8 "$b/ZENTAR.LOG")"
  day() { (cd "$1" && "$dump") | awk 'NF == 3 && /^    14\.12\.1998 /{print $3}'; }
  [ "$(day "$a" | wc -l)" -eq ${#names[@]} ] || fail "names ($form): stored $(day "$a" | wc -l) of ${#names[@]}"
  [ "$(day "$a")" = "$(day "$b")" ] || fail "names ($form): $(diff <(day "$a") <(day "$b")); file: $(cat -v "$a/14-12-98.KRS")"
done

# VT-LESEN over a recording of a real price page, the program's day set to the page's by
# faketime: the prices of the page stored, the log written (as a FidoNet packet), no page file
# left, exit 0.
pages=$(dirname "$0")/../../../shared/testdata/teletext/pages
if [ -d "$pages" ] && command -v faketime >/dev/null; then
  d=$(fresh teletext)
  python3 "$(dirname "$0")/../teletext/expected_values.py" "$pages/ntv_213-01_2025-07-21.json" \
    "$d/KURSE.VT" "$d/EXPECTED.TSV"
  names=()
  while IFS=$'\t' read -r id price day; do
    names+=(--wertpapier "$(printf %s "$id" | iconv -f cp437 -t utf-8)")
  done <"$d/EXPECTED.TSV"
  "$demo" "$d" "${names[@]}" >/dev/null
  "$(dirname "$demo")/zentar-vtsend" "$pages/ntv_213-01_2025-07-21.txt" -o "$d/BOERSE.T42" >/dev/null
  mkdir "$d/mail"
  sed -i 's/^VTIO=.*/VTIO=300/; s/^VTTEMP=.*/VTTEMP=1/; s/^VTQUEL=.*/VTQUEL=BOERSE.T42/;
          s|^LOG=.*|LOG=mail\\*.PKT|; s|^ADDRSS=.*|ADDRSS=2:2476/10|' "$d/ZENTAR.CFG"
  (cd "$d" && ASAN_OPTIONS=verify_asan_link_order=0:${ASAN_OPTIONS:-} faketime '2025-07-21 19:00:00' \
     setsid "$zentar" VT-LESEN KURSE.VT </dev/null >"$d/out" 2>"$d/err")
  got=$?
  [ "$got" -eq 0 ] || fail "VT-LESEN: exit $got: $(cat "$d/err")"
  stored=$( (cd "$d" && "$dump") | awk 'NF == 3 && /^    21\.07\.2025 /{printf "%.2f\n", $3}')
  wanted=$(cut -f2 "$d/EXPECTED.TSV" | awk '{printf "%.2f\n", $1}')
  # equal within the price factor the first price chose (10 for shares above 150)
  paste <(echo "$wanted") <(echo "$stored") |
    awk '{d = $1 - $2; if (d < 0) d = -d; if ($2 == "" || d > 0.0501) bad = bad " " $1 "/" $2}
         END {if (bad) {print bad; exit 1}}' >"$d/diff" ||
    fail "VT-LESEN stored:$(cat "$d/diff")"
  [ "$(echo "$stored" | wc -l)" -eq "$(echo "$wanted" | wc -l)" ] || fail "VT-LESEN: $stored"
  grep -aq "Einlesen beendet" "$d/mail/ZENTAR.PKT" || fail "VT-LESEN: no log in the packet"
  # ... and a FidoNet tosser takes the packet into its netmail area
  if command -v crashmail >/dev/null; then
    t=$d/toss
    toss "$d/mail/ZENTAR.PKT" "$t"
    msg=$(ls "$t"/netmail/*.msg 2>/dev/null | head -1)
    [ -n "$msg" ] && ! ls "$t"/bad/*.msg >/dev/null 2>&1 ||
      fail "crashmail did not toss the packet into netmail: $(cat "$t/crashmail.log")"
    grep -aq "Einlesen beendet" "$msg" || fail "tossed message lacks the log's end line"
  else
    echo "SKIP: tossing the packet needs crashmail (tools/install-deps.sh)"
  fi
  ls "$d"/*-*.KRS >/dev/null 2>&1 && fail "VT-LESEN left page files: $(ls "$d")"
else
  echo "SKIP: VT-LESEN over real pages needs ../shared/testdata/teletext and faketime"
fi

# A user's path: a recording of the real ARD page 715 (three subpages), the draft control file
# zentar-vtshow writes for 715/0002, used as it is, and VT-LESEN stores every price of that
# page: for each row holding a name and a number, the first number (Geld) under the name cut
# from the page text, as the price factor stores it.
if [ -d "$pages" ] && command -v faketime >/dev/null; then
  d=$(fresh draft)
  tools=$(dirname "$demo")
  "$tools/zentar-vtsend" "$pages"/ard_715-0[123]_2026-01-28.txt -o "$d/ARD.T42" >/dev/null
  "$tools/zentar-vtshow" --steuerdatei 715/0002 "$d/ARD.T42" >"$d/ARD715.VT" ||
    fail "vtshow --steuerdatei: exit $?"
  python3 - "$pages/ard_715-02_2026-01-28.txt" >"$d/EXPECTED.TSV" <<'PY'
import re, sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[1:24]
for r in rows:
    m = re.match(r" ([A-Za-zÄÖÜäöü][^ ]*(?: [^ ]+)*?)\.*\s+(\d+\.\d+)\s", r)
    if m:
        print(m.group(1).split("..")[0].rstrip(".").upper() + "\t" + m.group(2))
PY
  [ "$(wc -l <"$d/EXPECTED.TSV")" -eq 15 ] || fail "draft: page text gave $(cat "$d/EXPECTED.TSV")"
  names=()
  while IFS=$'\t' read -r id price; do names+=(--wertpapier "$id"); done <"$d/EXPECTED.TSV"
  "$demo" "$d" "${names[@]}" >/dev/null
  sed -i 's/^VTIO=.*/VTIO=300/; s/^VTQUEL=.*/VTQUEL=ARD.T42/; s/^VTTIME=.*/VTTIME=0/' "$d/ZENTAR.CFG"
  (cd "$d" && ASAN_OPTIONS=verify_asan_link_order=0:${ASAN_OPTIONS:-} faketime '2026-01-28 10:00:00' \
     setsid "$zentar" VT-LESEN ARD715.VT </dev/null >"$d/out" 2>"$d/err")
  got=$?
  [ "$got" -eq 0 ] || fail "draft VT-LESEN: exit $got: $(cat "$d/err")"
  # identifier, factor, stored value of every close of the day
  (cd "$d" && "$dump") | awk '/WPKN at 0:/ {sub(/.*WPKN at 0: "/, ""); sub(/"$/, ""); id = $0}
      /version 5, number/ {f = $6; sub(/,/, "", f)}
      NF == 3 && /^    28\.01\.2026 / {print id "\t" f "\t" $2}' >"$d/STORED.TSV"
  python3 - "$d/EXPECTED.TSV" "$d/STORED.TSV" <<'PY' || fail "draft VT-LESEN stored: $(cat "$d/STORED.TSV")"
import sys
wanted = dict(l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8"))
stored = {i: (int(f), int(v)) for i, f, v in (l.rstrip("\n").split("\t") for l in open(sys.argv[2], encoding="utf-8"))}
bad = [f"{i}: {p} stored {stored.get(i)}" for i, p in wanted.items()
       if i not in stored or stored[i][1] != int(float(p) * stored[i][0] + 0.5)]
bad += [f"{i}: not on the page" for i in stored if i not in wanted]
if bad:
    print("\n".join(bad))
    sys.exit(1)
PY
  # a control file with a fault: the run ends with 3 and says so on stderr, the log has the line
  printf '715\r\nxx SBI\r\n\r\n' >"$d/FEHLER.VT"
  (cd "$d" && ASAN_OPTIONS=verify_asan_link_order=0:${ASAN_OPTIONS:-} faketime '2026-01-28 10:00:00' \
     setsid "$zentar" VT-LESEN FEHLER.VT </dev/null >"$d/out" 2>"$d/err")
  got=$?
  [ "$got" -eq 3 ] || fail "faulty control file: exit $got, wanted 3: $(cat "$d/err")"
  grep -q "Fehler beim Einlesen der Steuerdatei FEHLER.VT" "$d/err" ||
    fail "faulty control file: stderr lacks the reason: $(cat "$d/err")"
  grep -aq "Zeilennummer erwartet" "$d/ZENTAR.LOG" || fail "faulty control file: the log lacks the fault"
else
  echo "SKIP: the draft control file over real pages needs ../shared/testdata/teletext and faketime"
fi

# KRS-SCHREIBEN: the prices of a day, appended to the day's file in INPUT ...
d=$(fresh write demo)
day=$'Datum 14.12.98\r\nIBM               80.95\r\nUS-DOLLAR/CHF      1.33\r\n\r\n'
run "$d" 0 "Kursdatei geschrieben" KRS-SCHREIBEN 14.12.1998
printf %s "$day" | cmp -s - "$d/14-12-98.KRS" || fail "day file: $(cat -A "$d/14-12-98.KRS")"
run "$d" 0 "Kursdatei geschrieben" KRS-SCHREIBEN 14.12.98
printf %s "$day$day" | cmp -s - "$d/14-12-98.KRS" || fail "day file not appended to"
grep -q "Schreibe Kurse vom 14.12.98" "$d/ZENTAR.LOG" || fail "log lacks the day"
# ... the day before today: the demo series ended long ago, so no file and no exit code 0
run "$d" 2 "keine Datei geschrieben" KRS-SCHREIBEN -1
[ "$(ls "$d" | grep -c '\.KRS$')" -eq 1 ] || fail "-1 wrote a file: $(ls "$d")"
# ... with the program's today set on the command line: the day before 15.12.98 (also before
# ten o'clock), and its log lines carry that date
rm "$d/14-12-98.KRS"
run "$d" 0 "Schreibe Kurse vom 14.12.98" --heute 15.12.1998 KRS-SCHREIBEN -1
printf %s "$day" | cmp -s - "$d/14-12-98.KRS" || fail "--heute: $(ls "$d")"
tail -3 "$d/ZENTAR.LOG" | grep -aq "^15\.12\.98 " || fail "--heute: log lines: $(tail -3 "$d/ZENTAR.LOG")"
run "$d" 1 "--heute braucht ein Datum" --heute 31.02.1998 KRS-SCHREIBEN
# ... the file of one security by its stem, or by a given name (lower case finds it too)
run "$d" 0 "IBM.KRS" KRS-SCHREIBEN IBM
[ "$(head -2 "$d/IBM.KRS")" = $'IBM\r\n02.01.91     27.86\r' ] || fail "IBM.KRS: $(head -2 "$d/IBM.KRS")"
[ "$(wc -l <"$d/IBM.KRS")" -eq 2529 ] || fail "IBM.KRS has $(wc -l <"$d/IBM.KRS") lines"
run "$d" 0 "MSFT.TXT" KRS-SCHREIBEN microsoft MSFT.TXT
head -1 "$d/MSFT.TXT" | grep -q "^MICROSOFT" || fail "MSFT.TXT: $(head -1 "$d/MSFT.TXT")"
# ... an identifier nobody has: the usage screen, with the reason in the line above it
(cd "$d" && setsid "$zentar" KRS-SCHREIBEN NIXDA </dev/null >"$d/out" 2>"$d/err")
[ $? -eq 1 ] || fail "KRS-SCHREIBEN NIXDA: exit code not 1"
[ "$(head -2 "$d/out")" = $'Wertpapier mit dem Bezeichner NIXDA nicht gefunden\nZENTAR DPMI-Ver. 1.12' ] ||
  fail "KRS-SCHREIBEN NIXDA: $(head -3 "$d/out")"
[ ! -e "$d/NIXDA.KRS" ] || fail "KRS-SCHREIBEN NIXDA wrote a file"
# ... and a directory nobody can write into (even root cannot make files in /proc)
sed -i 's|^INPUT=.*|INPUT=/proc|' "$d/ZENTAR.CFG"
run "$d" 2 "Fehler bei Dateiausgabe /proc/IBM.KRS" KRS-SCHREIBEN IBM
run "$d" 2 "Fehler bei Dateiausgabe /proc/14-12-98.KRS" KRS-SCHREIBEN 14.12.1998
ls "$d" | grep -v '^\(ZENTAR\..*\|14-12-98\.KRS\|IBM\.KRS\|MSFT\.TXT\|out\|err\)$' &&
  fail "files left behind: $(ls "$d")"

# A series whose dates are damaged (the second close dated 0): reported, the run ends with 10,
# and the block stays as it was.
d=$(fresh damaged demo)
python3 - "$d" <<'PY'
import struct, sys
d = sys.argv[1]
idx = open(d + "/ZENTAR.IDX", "rb").read()
pos = struct.unpack_from("<I", idx, 6)[0]  # the first security's block
with open(d + "/ZENTAR.DAT", "r+b") as f:
    f.seek(pos)
    b = f.read(8192)
    at = 14
    for _ in range(b[2]):
        at += 1 + b[at]
    at += 9 * struct.unpack_from("<H", b, 12)[0]
    at += 18 if b[3] & 0x80 else 11 if b[3] & 0x40 else 6
    assert struct.unpack_from("<H", b, at)[0] > 2
    f.seek(pos + at + 4 + 4)  # the counts, then the first close
    f.write(b"\0\0")
PY
cp "$d/ZENTAR.DAT" "$d/before.dat"
run "$d" 10 "Fehlerhafte Kursdaten bei" KRS-SCHREIBEN 14.12.1998
cmp -s "$d/ZENTAR.DAT" "$d/before.dat" || fail "damaged series: the data file changed"
grep -q "Fehlerhafte Kursdaten bei" "$d/ZENTAR.LOG" || fail "damaged series: the log lacks it"

# A DOS user's "*.*": the program's own files (log, database, help, settings) are not read, a
# binary file is skipped with one line, the log stays small, and the day's file is read.
d=$(fresh allfiles demo)
printf 'Datum 14.12.98\r\nIBM   90.00\r\n' >"$d/TAG.TXT"
head -c 3000 /dev/urandom >"$d/MUELL.BIN"
for n in 1 2 3; do run "$d" 0 "" KRS-LESEN '*.*'; done
[ "$(stat -c %s "$d/ZENTAR.LOG")" -lt 4000 ] || fail "*.*: the log grew to $(stat -c %s "$d/ZENTAR.LOG") bytes"
[ "$(grep -ac 'MUELL.BIN' "$d/ZENTAR.LOG")" -eq 3 ] || fail "*.*: MUELL.BIN not skipped once a run"
grep -aq 'ZENTAR\.\(LOG\|DAT\|IDX\|HLP\|CFG\)' "$d/ZENTAR.LOG" && fail "*.*: read an own file: $(cat -v "$d/ZENTAR.LOG")"
(cd "$d" && "$dump") >"$d/dump.txt"
grep -q "^    14.12.1998 .* 90.00$" "$d/dump.txt" || fail "*.*: the day's price was not stored"

# A killed KRS-SCHREIBEN left its temporary beside the day file: the next run removes it
# (a file of another name stays).
printf 'halb' >"$d/06-05-08.KRS.~b0Z6xG"
printf 'eigen' >"$d/06-05-08.KRS.b0Z6xG"
run "$d" 0 "" KRS-LESEN '*.*'
[ ! -e "$d/06-05-08.KRS.~b0Z6xG" ] || fail "stale temporary left"
[ -e "$d/06-05-08.KRS.b0Z6xG" ] || fail "a file of another name was removed"

# A mask that names a directory (absolute, relative, with DOS separators; upper-cased by the
# command line) reads the files there, not those of INPUT.
d=$(fresh maskdir demo)
mkdir -p "$d/Inp"
printf 'Datum 11.12.98\r\nIBM   70.37\r\n' >"$d/11-12-98.KRS"
masks=("$d/inp/*.KRS" "inp/*.krs" 'INP\*.KRS')
for k in 0 1 2; do
  printf 'Datum %02d.12.98\r\nIBM   %d.00\r\n' $((14 + k)) $((91 + k)) >"$d/Inp/$((14 + k))-12-98.KRS"
  run "$d" 0 "" KRS-LESEN "${masks[$k]}"
  rm "$d/Inp/$((14 + k))-12-98.KRS"
done
(cd "$d" && "$dump") >"$d/dump.txt"
for k in 0 1 2; do
  grep -q "^    $((14 + k)).12.1998 .* $((91 + k)).00$" "$d/dump.txt" ||
    fail "mask ${masks[$k]}: the price of its directory was not stored"
done
grep -q "^    11.12.1998 .* 70.37$" "$d/dump.txt" && fail "a mask with a directory read INPUT"
run "$d" 2 "Keine Dateien gefunden: FEHLT/*.KRS" KRS-LESEN 'fehlt/*.KRS'

# Files that match but cannot be read (binary data, no right to read): each named in the log,
# and the run ends with 2 for no readable file, not for none found.
d=$(fresh unreadable demo)
head -c 3000 /dev/urandom >"$d/JUNK.KRS"
run "$d" 2 "Keine lesbare Kursdatei gefunden: *.KRS" KRS-LESEN
grep -q "Keine Dateien gefunden" "$d/err" && fail "unreadable: said none found: $(cat "$d/err")"
grep -aq "übersprungen: JUNK.KRS" <(iconv -f cp437 -t utf-8 "$d/ZENTAR.LOG") ||
  fail "unreadable: the log lacks JUNK.KRS"
if [ "$(id -u)" -ne 0 ]; then
  rm "$d/JUNK.KRS"
  printf 'Datum 14.12.98\r\nIBM   90.00\r\n' >"$d/ZU.KRS"
  chmod 000 "$d/ZU.KRS"
  run "$d" 2 "Keine lesbare Kursdatei gefunden: *.KRS" KRS-LESEN
  grep -aq "Kursdatei kann nicht gelesen werden: ZU.KRS" "$d/ZENTAR.LOG" ||
    fail "unreadable: the log lacks ZU.KRS"
  chmod 644 "$d/ZU.KRS"
else
  echo "SKIP: a file without the right to read it needs a user other than root"
fi

# The journal of appended closes: a reading run that only appends leaves its closes in
# ZENTAR.JNL too. A data file that lost the run's writes (as a power cut loses what was not
# synced; here the file from before the run) shows them to a read-only copy without being
# written, and gets them from the journal at the next start, which then empties it.
d=$(fresh journal demo)
cp "$d/ZENTAR.DAT" "$d/before.DAT"
printf 'Datum 14.12.12\r\nIBM   91.00\r\nSBI   10.50\r\n' >"$d/14-12-12.KRS"
run "$d" 0 "" KRS-LESEN
[ -s "$d/ZENTAR.JNL" ] || fail "journal: nothing in it after an appending run"
rm "$d/14-12-12.KRS"
cp "$d/before.DAT" "$d/ZENTAR.DAT"
(cd "$d" && "$dump") >"$d/dump.txt"
grep -q "^    14.12.2012 " "$d/dump.txt" && fail "journal: the data file from before holds the day"
grep -q "ZENTAR.JNL: 1 record" "$d/dump.txt" || fail "journal: the dump does not name it: $(grep JNL "$d/dump.txt")"
python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "r+b"); fcntl.lockf(f, fcntl.LOCK_EX); print(flush=True); time.sleep(60)' "$d/ZENTAR.DAT" | { read -r; run "$d" 0 "Read-Only" KRS-SCHREIBEN 14.12.2012; pkill -f "fcntl.lockf.* $d/ZENTAR.DAT"; true; }
grep -q "^IBM  *91.00" "$d/14-12-12.KRS" || fail "journal: the read-only copy does not see the close: $(cat "$d/14-12-12.KRS")"
cmp -s "$d/before.DAT" "$d/ZENTAR.DAT" || fail "journal: the read-only copy wrote the data file"
[ -s "$d/ZENTAR.JNL" ] || fail "journal: the read-only copy emptied it"
rm "$d/14-12-12.KRS"
run "$d" 0 "" KRS-SCHREIBEN 14.12.2012
grep -q "^SBI  *10.50" "$d/14-12-12.KRS" || fail "journal: the replayed close is not written out: $(cat "$d/14-12-12.KRS")"
[ -e "$d/ZENTAR.JNL" ] && [ ! -s "$d/ZENTAR.JNL" ] || fail "journal: not emptied by the start that replayed it"
(cd "$d" && "$dump") >"$d/dump.txt" || fail "journal: the dump finds problems after the replay"
grep -q "^    14.12.2012 .* 91.00$" "$d/dump.txt" || fail "journal: the close is not in the data file after the replay"

# Another copy holds the database: a reading run stores nothing and ends with 4 at once. A
# task file whose writer is gone is taken over, and the run does its job.
d=$(fresh locked demo)
printf 'Datum 14.12.12\r\nIBM   91.00\r\n' >"$d/14-12-12.KRS"
python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "r+b"); fcntl.lockf(f, fcntl.LOCK_EX); print(flush=True); time.sleep(60)' "$d/ZENTAR.DAT" | { read -r; run "$d" 4 "Read-Only" KRS-LESEN; run "$d" 4 "Read-Only" VT-LESEN; pkill -f "fcntl.lockf.* $d/ZENTAR.DAT"; true; }
(cd "$d" && "$dump") >"$d/dump.txt"
grep -q "^    14.12.2012 " "$d/dump.txt" && fail "locked: a price was stored"
touch "$d/ZENTASK.001"
run "$d" 0 "" KRS-LESEN
grep -aq "Taskdatei eines beendeten Laufs" "$d/ZENTAR.LOG" || fail "task file: the log does not say it was taken over"
(cd "$d" && "$dump") >"$d/dump.txt"
grep -q "^    14.12.2012 .* 91.00$" "$d/dump.txt" || fail "task file: the price was not stored"

# A database file this user may only read makes the whole database read-only, whichever of
# the two it is: writing a day's prices works, a reading run stores nothing and ends with 4,
# and neither file nor a task file is written. Root writes such files all the same, so then
# the runs are made as nobody.
d=$(fresh readonly demo)
printf 'Datum 14.12.12\r\nIBM   91.00\r\n' >"$d/14-12-12.KRS"
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if [ "$(id -u)" -ne 0 ] ||
    { chmod a+x "$root" && chmod -R a+rwX "$d" && "${as_nobody[@]}" test -x "$zentar"; }; then
  [ "$(id -u)" -ne 0 ] || as=("${as_nobody[@]}")
  for file in ZENTAR.DAT ZENTAR.IDX; do
    chmod 444 "$d/$file"
    cp "$d/ZENTAR.DAT" "$d/before.DAT" && cp "$d/ZENTAR.IDX" "$d/before.IDX"
    run "$d" 4 "Read-Only" KRS-LESEN
    run "$d" 0 "Kursdatei geschrieben" KRS-SCHREIBEN 14.12.98
    grep -q "Read-Only-Modus ge" "$d/err" || fail "read-only $file: not said: $(cat "$d/err")"
    cmp -s "$d/before.DAT" "$d/ZENTAR.DAT" || fail "read-only $file: the data file was written"
    cmp -s "$d/before.IDX" "$d/ZENTAR.IDX" || fail "read-only $file: the index file was written"
    chmod 666 "$d/$file"
  done
  as=()
  (cd "$d" && "$dump") >"$d/dump.txt"
  grep -q "^    14.12.2012 " "$d/dump.txt" && fail "read-only: a price was stored"
else
  echo "SKIP: a file that may only be read needs a user other than root who can run $zentar"
fi

# SIGTERM from a time-out while VT-LESEN waits for a signal that never comes: the run ends
# through its own path with 128 + 15, the log has its lines, no task file stays, and the
# next run is not locked out.
d=$(fresh sigterm demo)
printf '245\r\n01 Kurse\r\n' >"$d/KURSE.VT"
sed -i 's/^VTIO=.*/VTIO=300/; s/^VTQUEL=.*/VTQUEL=FEHLT.T42/; s/^VTTIME=.*/VTTIME=0/' "$d/ZENTAR.CFG"
(cd "$d" && timeout --preserve-status -s TERM 3 setsid "$zentar" VT-LESEN KURSE.VT </dev/null >"$d/out" 2>"$d/err")
got=$?
[ "$got" -eq 143 ] || fail "SIGTERM: exit $got, wanted 143: $(cat "$d/err")"
grep -q "Abbruch durch Signal 15" "$d/err" || fail "SIGTERM: stderr lacks the reason: $(cat "$d/err")"
[ ! -e "$d/ZENTASK.001" ] || fail "SIGTERM: task file left behind"
grep -aq "Abbruch durch Signal 15" "$d/ZENTAR.LOG" && grep -aq "Einlesen abgebrochen" "$d/ZENTAR.LOG" ||
  fail "SIGTERM: the log lacks its end: $(cat -v "$d/ZENTAR.LOG")"
printf 'Datum 17.12.12\r\nIBM   92.00\r\n' >"$d/17-12-12.KRS"
run "$d" 0 "" KRS-LESEN

# A netmail log without its LASTREAD file.
d=$(fresh lastread demo)
mkdir "$d/mail"
sed -i 's|^LOG=.*|LOG=mail\\*.MSG|; s|^ADDRSS=.*|ADDRSS=2:2476/10|' "$d/ZENTAR.CFG"
run "$d" 10 "LASTREAD-Datei nicht gefunden" KRS-LESEN

# A file-size limit met while the load writes (an older index without the group pointer
# gets an empty group block): message, exit 5, task file removed. stderr goes through a pipe,
# which the limit does not cover.
d=$(fresh limit demo)
size=$(stat -c %s "$d/ZENTAR.IDX")
truncate -s $((size - 6)) "$d/ZENTAR.IDX"
(cd "$d" && ulimit -f 0 && exec setsid "$zentar" KRS-LESEN </dev/null 2>&1 >/dev/null) | cat >"$d/err"
got=${PIPESTATUS[0]}
[ "$got" -eq 5 ] || fail "file-size limit: exit $got, wanted 5: $(cat "$d/err")"
grep -q "IO-Fehler 27" "$d/err" || fail "file-size limit: no message: $(cat "$d/err")"
[ ! -e "$d/ZENTASK.001" ] || fail "file-size limit: task file left behind"

# Hostile bytes in a price file and in its name: the reading log and stderr show them in caret
# notation ("^[" for ESC, "^@" for NUL) and hold no control byte but CR and LF; as a netmail,
# the packet tossed by a FidoNet tosser gives exactly one message.
controls() {  # the control bytes of a file other than CR and LF, as numbers
  python3 -c 'import sys; print(*[c for c in open(sys.argv[1], "rb").read()
                                  if (c < 32 and c not in (10, 13)) or c == 127])' "$1"
}
hostile() {  # the line after 4 KB of empty lines: a file that starts with it is taken for binary
  { printf 'Datum 14.12.98\r\n'; printf '\r\n%.0s' {1..2100}
    printf 'XYZ\0\x02\0\x05\0FAKEHDR\0 \x1b[2J  12.0\r\n'; } >"$1/14-12-98.KRS"
  printf 'kein Datum\r\n' >"$1/"$'\x1b[31mEVIL\x1b]0;x\x07.KRS'
}
d=$(fresh hostile demo)
hostile "$d"
(cd "$d" && setsid "$zentar" KRS-LESEN </dev/null >"$d/out" 2>"$d/err")
[ -z "$(controls "$d/ZENTAR.LOG")" ] || fail "hostile: ZENTAR.LOG holds control bytes $(controls "$d/ZENTAR.LOG")"
[ -z "$(controls "$d/err")" ] || fail "hostile: stderr holds control bytes $(controls "$d/err")"
grep -aqF 'Datum in Eingabedatei ^[[31mEVIL^[]0;x^G.KRS' "$d/ZENTAR.LOG" ||
  fail "hostile: the log lacks the name in caret notation: $(cat -v "$d/ZENTAR.LOG")"
grep -aqF 'XYZ^@^B^@^E^@FAKEHDR^@ ^[[2J' "$d/ZENTAR.LOG" ||
  fail "hostile: the log lacks the line in caret notation: $(cat -v "$d/ZENTAR.LOG")"
if command -v crashmail >/dev/null; then
  rm -f "$d"/*.KRS "$d"/*.krs
  hostile "$d"
  mkdir "$d/mail"
  sed -i 's|^LOG=.*|LOG=mail\\*.PKT|; s|^ADDRSS=.*|ADDRSS=2:2476/10|' "$d/ZENTAR.CFG"
  (cd "$d" && setsid "$zentar" KRS-LESEN </dev/null >"$d/out" 2>"$d/err")
  t=$d/toss
  toss "$d/mail/ZENTAR.PKT" "$t"
  msgs=$(ls "$t"/netmail/*.msg 2>/dev/null | wc -l)
  [ "$msgs" -eq 1 ] || fail "hostile packet tossed into $msgs messages: $(cat "$t/crashmail.log")"
  ! ls "$t"/bad/*.msg >/dev/null 2>&1 || fail "hostile packet: a message in BAD: $(cat "$t/crashmail.log")"
  msg=$(ls "$t"/netmail/*.msg | head -1)
  grep -aqF 'XYZ^@^B^@^E^@FAKEHDR^@ ^[[2J' "$msg" || fail "hostile: message lacks the line: $(cat -v "$msg")"
  grep -aqF 'Eingabedatei ^[[31mEVIL^[]0;x^G.KRS' "$msg" || fail "hostile: message lacks the name"
  # the text after the 190-byte header: only the kludge marks (1) and its end (0) below 32
  tail -c +191 "$msg" >"$t/text"
  [ -z "$(controls "$t/text" | tr ' ' '\n' | grep -vx '0\|1')" ] ||
    fail "hostile: message text holds control bytes $(controls "$t/text")"
else
  echo "SKIP: tossing the hostile packet needs crashmail (tools/install-deps.sh)"
fi

# VT-LESEN with INPUT on a full disk: the lost page makes the run end with 3, and no page file
# is left in INPUT for the next KRS-LESEN to read.
if [ -d "$pages" ]; then
  d=$(fresh vtfull demo)
  "$(dirname "$demo")/zentar-vtsend" "$pages"/ard_715-0[123]_2026-01-28.txt -o "$d/ARD.T42" >/dev/null
  "$(dirname "$demo")/zentar-vtshow" --steuerdatei 715/0002 "$d/ARD.T42" >"$d/K.VT"
  mkdir "$d/full"
  if mount -t tmpfs -o size=64k tmpfs "$d/full" 2>/dev/null; then
    dd if=/dev/zero of="$d/full/FILLER" bs=4k >/dev/null 2>&1
    sed -i 's/^VTIO=.*/VTIO=300/; s/^VTQUEL=.*/VTQUEL=ARD.T42/; s/^VTTIME=.*/VTTIME=0/;
            s/^VTTRY=.*/VTTRY=1/; s|^INPUT=.*|INPUT=full|' "$d/ZENTAR.CFG"
    for vttemp in 1 0; do
      sed -i "s/^VTTEMP=.*/VTTEMP=$vttemp/" "$d/ZENTAR.CFG"
      run "$d" 3 "Plattenfehler: Videotextseiten konnten nicht gespeichert werden" VT-LESEN K.VT
      ls "$d/full" | grep -q '\.KRS' && fail "full disk (VTTEMP=$vttemp): left $(ls -l "$d/full")"
    done
    umount "$d/full"
  else
    echo "SKIP: VT-LESEN on a full disk needs a tmpfs (mount, as root)"
  fi
else
  echo "SKIP: VT-LESEN on a full disk needs ../shared/testdata/teletext"
fi

# A reading log that cannot be written (its disk is full): the reason on stderr and exit 10,
# for a job that was otherwise done.
d=$(fresh logfull demo)
run "$d" 0 "Kursdatei geschrieben" KRS-SCHREIBEN 14.12.1998
mkdir "$d/full"
if mount -t tmpfs -o size=64k tmpfs "$d/full" 2>/dev/null; then
  dd if=/dev/zero of="$d/full/FILLER" bs=4k >/dev/null 2>&1
  sed -i 's|^LOG=.*|LOG=full/ZENTAR.LOG|' "$d/ZENTAR.CFG"
  run "$d" 10 "Kann nicht in Logfile schreiben: full/ZENTAR.LOG (Fehler 28)" KRS-LESEN
  run "$d" 10 "Kann nicht in Logfile schreiben" KRS-SCHREIBEN 14.12.1998
  umount "$d/full"
else
  echo "SKIP: a full reading log needs a tmpfs (mount, as root)"
fi

[ "$failures" -eq 0 ] && echo "batch runs OK"
exit "$failures"
