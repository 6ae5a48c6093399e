#!/usr/bin/env bash
# zentar-vtsend makes T42 and transport streams from page texts that zentar-vtshow prints back
# as they were written; wrong calls and unreadable files end with their exit codes.
# Usage: vtsend_test.sh ZENTAR_VTSEND ZENTAR_VTSHOW
set -euo pipefail
send=$(realpath "$1")
show=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a command; its exit code goes to rc, its output (both streams) to out.
run() {
  rc=0
  "$@" >out 2>&1 || rc=$?
}

# A page of 24 rows of 40 characters: a header and rows that name the page.
page() {
  printf '%-40s\n' " $1 Testtext Mo 20.01.26 17:41:55"
  for r in $(seq 1 23); do printf ' %-39s\n' "$2 Zeile $r Börse Grüße 1.234,5"; done
}
page 715 "Eins" >sender_715-01_x.txt
page 715 "Zwei" >sender_715-02_x.txt
page 8A0 "Hex" >hexseite.txt

for out in sendung.t42 sendung.ts; do
  run "$send" --umlauf 1 sender_715-01_x.txt sender_715-02_x.txt --seite 8A0 hexseite.txt -o "$out"
  [ "$rc" = 0 ] || fail "$out: vtsend exit $rc: $(cat out)"
  run "$show" "$out"
  [ "$rc" = 0 ] || fail "$out: vtshow exit $rc"
  [ "$(grep -c '^Seite ' out)" = 3 ] || fail "$out: not 3 pages: $(grep '^Seite ' out)"
  grep -q '^Seite 715 Unterseite 0002 = 2 (Option 4)$' out || fail "$out: no subpage 2"
  grep -q '^Seite 8A0 Unterseite 0000 (Option 4)$' out || fail "$out: no page 8A0"
  grep -qx ' Zwei Zeile 23 Börse Grüße 1.234,5      ' out || fail "$out: row 23 of 715/2 differs"
done
# The transport stream really is one: sync bytes every 188 bytes.
[ $(( $(stat -c %s sendung.ts) % 188 )) = 0 ] || fail "transport stream size"
[ "$(head -c 1 sendung.ts | od -An -tx1 | tr -d ' ')" = 47 ] || fail "no sync byte"

# Serial transmission and repetition: the same pages, twice the packets.
run "$send" --umlauf 0 --seriell --wiederholen 2 sender_715-01_x.txt hexseite.txt --seite 715 hexseite.txt -o s.t42
[ "$rc" = 2 ] || fail "hexseite.txt without --seite: exit $rc"
grep -q 'keine Seitennummer im Dateinamen' out || fail "no message for a name without page"
run "$send" --umlauf 0 --seriell --wiederholen 2 sender_715-01_x.txt --seite 8A0 hexseite.txt -o s.t42
[ "$rc" = 0 ] || fail "serial: exit $rc"
[ "$(stat -c %s s.t42)" = $((2 * 2 * 25 * 42)) ] || fail "serial: size $(stat -c %s s.t42)"
run "$show" --seite 8A0 s.t42
[ "$rc" = 0 ] && [ "$(grep -c '^Seite ' out)" = 1 ] || fail "--seite 8A0: $(cat out)"

# Wrong calls and files.
run "$send" -o x.t42
[ "$rc" = 2 ] || fail "no page file: exit $rc"
run "$send" --umlauf x sender_715-01_x.txt -o x.t42
[ "$rc" = 2 ] || fail "bad --umlauf: exit $rc"
run "$send" fehlt_100.txt -o x.t42
[ "$rc" = 1 ] || fail "missing page file: exit $rc"
run "$show"
[ "$rc" = 2 ] || fail "vtshow without file: exit $rc"
run "$show" fehlt.ts
[ "$rc" = 1 ] && grep -q 'Sendedatei nicht gefunden: fehlt.ts' out || fail "missing stream: $rc $(cat out)"
# Draft control files: one block per subpage of the page, or the one named; into a file
# through -o; wrong pages and pages the recording lacks end with their messages.
run "$send" --umlauf 1 sender_715-01_x.txt sender_715-02_x.txt -o draft.t42
run "$show" --steuerdatei 715 draft.t42
[ "$rc" = 0 ] && [ "$(grep -c '^715/000[12]' out)" = 2 ] || fail "draft of 715: $rc $(cat out)"
# piped, the draft is the control file's bytes (code page 437: "ö" is 0x94); on a terminal it
# is shown in the terminal's UTF-8
LC_ALL=C grep -q $'\x94' out || fail "draft through a pipe is not code page 437: $(od -c out | head)"
if command -v script >/dev/null; then
  script -qec "$show --steuerdatei 715 draft.t42" /dev/null >tty.out </dev/null
  LC_ALL=C grep -q 'ö' tty.out && ! LC_ALL=C grep -q $'\x94' tty.out || fail "draft on a terminal: $(od -c tty.out | head)"
fi
run "$show" --steuerdatei 715/2 -o ENTWURF.VT draft.t42
[ "$rc" = 0 ] && [ ! -s out ] && grep -q $'^715/0002\r$' ENTWURF.VT && ! grep -q '^715/0001' ENTWURF.VT ||
  fail "draft of 715/2 into a file: $rc $(cat out ENTWURF.VT)"
for bad in 71 715/x 715/00001 900 --seite; do
  run "$show" --steuerdatei $bad draft.t42
  [ "$rc" = 2 ] && grep -q 'ungültige Seite für --steuerdatei\|der Wert fehlt' out ||
    fail "--steuerdatei $bad: $rc $(cat out)"
done
run "$show" --steuerdatei 715/0003 draft.t42
[ "$rc" = 1 ] && grep -q 'Seite 715/0003 nicht in draft.t42 (gesendet: 715/0001 715/0002)' out ||
  fail "a subpage the recording lacks: $rc $(cat out)"
run "$show" --steuerdatei 715 -o kein/Verzeichnis/E.VT draft.t42
[ "$rc" = 1 ] && grep -q 'konnte nicht geschrieben werden' out || fail "unwritable draft: $rc $(cat out)"
run "$show" -o E.VT draft.t42
[ "$rc" = 2 ] || fail "-o without --steuerdatei: exit $rc"

head -c 3000 /dev/zero >leer.t42
run "$show" leer.t42
[ "$rc" = 1 ] && grep -q 'keine Videotext-Seite' out || fail "stream without teletext: $rc $(cat out)"
echo OK
