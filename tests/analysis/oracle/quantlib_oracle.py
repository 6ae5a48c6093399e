#!/usr/bin/python3
"""QuantLib as the oracle of the warrant and bond computations.

Usage: quantlib_oracle.py REQUESTS VALUES
Each request line gives one value to compute, one result line per request:
  bs PUT SPOT STRIKE YEARS SIGMA ZINS   Black-Scholes value (European, no dividends) with the
                                        continuous rate ln(1 + ZINS / 100)
  yield PRICE AMOUNT@DAY...             yield in percent, annual compounding, Actual/360, of the
                                        cash flows (amount at so many days from settlement)
                                        for the dirty price PRICE
"""
import math
import sys

import QuantLib as ql

TODAY = ql.Date(2, 1, 2001)


def black_scholes(put, spot, strike, years, sigma, zins):
    rate = math.log(1 + zins / 100)
    # years of 365 days from today, so the day count gives back the same time
    days = round(years * 365)
    years = days / 365
    expiry = TODAY + days
    dc = ql.Actual365Fixed()
    process = ql.BlackScholesProcess(
        ql.QuoteHandle(ql.SimpleQuote(spot)),
        ql.YieldTermStructureHandle(ql.FlatForward(TODAY, rate, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(TODAY, ql.TARGET(), sigma, dc)))
    option = ql.EuropeanOption(
        ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, strike),
        ql.EuropeanExercise(expiry))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return years, option.NPV()


def bond_yield(price, flows):
    leg = ql.Leg([ql.SimpleCashFlow(amount, TODAY + day) for amount, day in flows])
    return 100 * ql.CashFlows.yieldRate(leg, price, ql.Actual360(), ql.Compounded, ql.Annual,
                                        True, TODAY, TODAY, 1e-14, 10000, 0.05)


def main():
    ql.Settings.instance().evaluationDate = TODAY
    out = []
    for line in open(sys.argv[1]):
        words = line.split()
        if not words:
            continue
        if words[0] == "bs":
            put = words[1] == "1"
            years, value = black_scholes(put, *map(float, words[2:7]))
            out.append("%.17g %.17g" % (years, value))
        elif words[0] == "yield":
            flows = []
            for w in words[2:]:
                amount, day = w.split("@")
                flows.append((float(amount), int(day)))
            out.append("%.17g" % bond_yield(float(words[1]), flows))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
