#!/usr/bin/env python3
"""Turns the expected values of a teletext test page (its .json) into what a user of the
program would prepare: a control file for the page (code page 437, one row line per security
named on it) and a table of the closes the capture must store (identifier, price, date).

Usage: expected_values.py PAGE.json CONTROL.VT EXPECTED.tsv
"""
import json
import sys

PRICE_KEYS = ("price", "geld", "current")  # the one price per line a reader takes


def main():
    page_json, control_path, table_path = sys.argv[1:4]
    with open(page_json, encoding="utf-8") as f:
        page = json.load(f)
    with open(page_json[:-5] + ".txt", encoding="utf-8") as f:
        rows = f.read().split("\n")[:24]
    expected = page["expected"]
    year, month, day = expected["price_date"].split("-")
    date = f"{day}.{month}.{year[2:]}"
    number, sub = page["page"], page["subpage"]
    # an index page gives start, current and previous value: the current one covers column 28
    index_page = all("current" in s for s in expected["securities"])
    control = ["* " + page.get("title", ""), "DATUM=0", "SPALTE=28" if index_page else "KURS=1",
               f"{number}/{sub:04d}"]
    table = []
    for s in expected["securities"]:
        price = next(s[k] for k in PRICE_KEYS if s.get(k))
        row = next(i for i, r in enumerate(rows) if r[1:].startswith(s["name"]))
        control.append(f"{row:02d} {s['name']}")
        identifier = s["name"].upper().rstrip(".")
        table.append(f"{identifier}\t{price.replace(',', '.')}\t{date}")
    with open(control_path, "w", encoding="cp437", newline="\r\n") as f:
        f.write("\n".join(control) + "\n")
    with open(table_path, "w", encoding="cp437") as f:
        f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
