#!/usr/bin/python3
"""The four ranking lists of ranking-bench, vectorised in pandas over the closes it wrote.

Usage: ranking_lists.py CLOSES.csv
Prints the seconds for reading the file and for computing each list on the last day: momentum
over 20 days, relative strength over 14, volatility over 30 (annualised, in percent) and the
distance of the last close to the 200-day average. Days are the rows of the table (the
generated securities have a close on every trading day), which is what the program's window
of trading days comes to for them.
"""
import sys
import time

import numpy as np
import pandas as pd


def main():
    t = time.perf_counter()
    long = pd.read_csv(sys.argv[1])
    closes = long.pivot(index="day", columns="security", values="close").sort_index()
    read = time.perf_counter() - t
    print("pandas read + pivot  %8.3f s" % read)
    total = 0.0
    lists = []

    def timed(name, compute):
        nonlocal total
        t = time.perf_counter()
        values = compute().dropna().sort_values(ascending=False)
        s = time.perf_counter() - t
        total += s
        lists.append(values)
        print("pandas %-15s %8.3f s   %d listed, first %s %.2f"
              % (name, s, len(values), values.index[0], values.iloc[0]))

    last = closes.iloc[-1]
    timed("momentum 20", lambda: (last / closes.iloc[-21] - 1) * 100)

    def rsi():
        diff = closes.iloc[-14:].diff().iloc[1:]
        gains, losses = diff.clip(lower=0).sum(), (-diff.clip(upper=0)).sum()
        return gains / (gains + losses) * 100

    timed("rel. strength 14", rsi)

    def volatility():
        r = np.log(closes.iloc[-30:]).diff().iloc[1:]
        m = len(r) - 1
        return np.sqrt((r ** 2).sum() / m - (r.sum() / m) ** 2) * np.sqrt(250) * 100

    timed("volatility 30", volatility)
    timed("distance 200-day", lambda: (last / closes.iloc[-200:].mean() - 1) * 100)
    print("pandas four lists    %8.3f s" % total)


if __name__ == "__main__":
    main()
