#!/usr/bin/env python3
"""Prints random day numbers with their proleptic Gregorian dates, as the judge of a World
calendar built from the Gregorian months and leap rule.

Each line is: epochYear <TAB> day number <TAB> "the 1st of March, 2024".
Day 0 is the first of January of epochYear. Python's datetime covers the years 1 to 9999;
outside them a date is found by moving whole 400-year cycles (146097 days) into that range,
where datetime decides it, and moving the year back by as many 400-year steps.

Usage: gregorian_dates.py COUNT SEED
"""
import random
import sys
from datetime import date

CYCLE_DAYS = 146097
MAX_ORDINAL = date(9999, 12, 31).toordinal()
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def first_of_year(year):
    """The ordinal (1 = 1 January of year 1) of 1 January of any year."""
    cycles = 0 if 1 <= year <= 9999 else (year - 1) // 400
    return date(year - 400 * cycles, 1, 1).toordinal() + cycles * CYCLE_DAYS


def from_ordinal(ordinal):
    cycles = 0 if 1 <= ordinal <= MAX_ORDINAL else (ordinal - 1) // CYCLE_DAYS
    d = date.fromordinal(ordinal - cycles * CYCLE_DAYS)
    return d.year + 400 * cycles, d.month, d.day


def suffix(n):
    if n % 100 in (11, 12, 13):
        return "th"
    return {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    low, high = first_of_year(-10000), first_of_year(10001) - 1
    out = []
    for _ in range(count):
        epoch = rng.choice([1, 2024, 0, -1]) if rng.random() < 0.5 else rng.randint(-10000, 10000)
        ordinal = rng.randint(low, high)
        year, month, day = from_ordinal(ordinal)
        number = ordinal - first_of_year(epoch)
        out.append(f"{epoch}\t{number}\tthe {day}{suffix(day)} of {MONTHS[month - 1]}, {year}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
