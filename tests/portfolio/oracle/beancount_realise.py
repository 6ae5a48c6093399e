#!/usr/bin/python3
"""Books purchases and sales with beancount's FIFO or LIFO booking and prints the realised
gain of every sale.

Input (argument 1), one scenario after the other:
    scenario NAME FIFO|LIFO
    buy YYYY-MM-DD QUANTITY PRICE FEE
    sell YYYY-MM-DD QUANTITY PRICE FEE
    end
A purchase enters at its total cost, fee included; a sale's proceeds are net of its fee.
Output (argument 2): "NAME INDEX GAIN" for each sale, INDEX counting the sales from 0.
"""
import sys
from decimal import Decimal

from beancount import loader
from beancount.core import data


def ledger(method, trades):
    lines = [
        'option "operating_currency" "DM"',
        '1900-01-01 open Assets:Depot "%s"' % method,
        "1900-01-01 open Assets:Cash",
        "1900-01-01 open Income:Gains",
    ]
    for n, (kind, date, quantity, price, fee) in enumerate(trades):
        if kind == "buy":
            total = Decimal(quantity) * Decimal(price) + Decimal(fee)
            lines += ['%s * "t%d"' % (date, n),
                      "  Assets:Depot %s STK {{%s DM}}" % (quantity, total),
                      "  Assets:Cash"]
        else:
            proceeds = Decimal(quantity) * Decimal(price) - Decimal(fee)
            lines += ['%s * "t%d"' % (date, n),
                      "  Assets:Depot -%s STK {}" % quantity,
                      "  Assets:Cash %s DM" % proceeds,
                      "  Income:Gains"]
    return "\n".join(lines) + "\n"


def gains(method, trades):
    entries, errors, _ = loader.load_string(ledger(method, trades))
    if errors:
        raise SystemExit("beancount: %s" % errors[0].message)
    out = []
    for entry in entries:
        if not isinstance(entry, data.Transaction):
            continue
        n = int(entry.narration[1:])
        kind, _, quantity, price, fee = trades[n]
        if kind != "sell":
            continue
        basis = sum(-p.units.number * p.cost.number for p in entry.postings
                    if p.account == "Assets:Depot")
        out.append(Decimal(quantity) * Decimal(price) - Decimal(fee) - basis)
    return out


def main():
    results = []
    name = method = None
    trades = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "scenario":
                name, method, trades = w[1], w[2], []
            elif w[0] in ("buy", "sell"):
                trades.append(tuple(w))
            elif w[0] == "end":
                for k, g in enumerate(gains(method, trades)):
                    results.append("%s %d %s" % (name, k, g))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(results) + "\n")


main()
