#!/usr/bin/env python3
"""An independent model of the lobby's rating change, for its tests.

Reads lines "RATING:WON RATING:WON ..." (WON 1 or 0) and prints, for each
line, the change of every player: the winners gain and the losers lose
round-half-up(32 * (1 - E)), E = 1 / (1 + 10 ** ((L - W) / 400)) with W and
L the average ratings of the winning and the losing side; without a winner
or without a loser nobody changes.
"""
import math
import sys

for line in sys.stdin:
    players = [tuple(int(x) for x in p.split(":")) for p in line.split()]
    winners = [r for r, won in players if won]
    losers = [r for r, won in players if not won]
    if not winners or not losers:
        print(" ".join("0" for _ in players))
        continue
    w = sum(winners) / len(winners)
    l = sum(losers) / len(losers)
    expected = 1 / (1 + 10 ** ((l - w) / 400))
    change = math.floor(32 * (1 - expected) + 0.5)
    print(" ".join(str(change if won else -change) for _, won in players))
