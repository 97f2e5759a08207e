#!/usr/bin/env python3
"""Prints random World theme colours with the WCAG contrast ratios of the six pairs a theme is
judged on (background and surface, each against text, muted and accent), and the verdict.

Each line is: background surface text muted accent <TAB> six ratios (repr) <TAB> ok|contrast.
Half the themes are drawn as light backgrounds with dark foregrounds so that both verdicts occur.

Usage: wcag_contrast.py COUNT SEED
"""
import random
import sys


def luminance(color):
    def channel(pair):
        c = int(pair, 16) / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(color[i:i + 2]) for i in (1, 3, 5))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def colour(rng, low, high):
    text = "#" + "".join(f"{rng.randint(low, high):02x}" for _ in range(3))
    return text.upper() if rng.random() < 0.5 else text


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        if rng.random() < 0.5:
            back = [colour(rng, 0, 255) for _ in range(2)]
            fore = [colour(rng, 0, 255) for _ in range(3)]
        else:
            back = [colour(rng, 170, 255) for _ in range(2)]
            fore = [colour(rng, 0, 90) for _ in range(3)]
        ratios = [ratio(b, f) for b in back for f in fore]
        verdict = "ok" if min(ratios) >= 4.5 else "contrast"
        print(" ".join(back + fore) + "\t" + " ".join(repr(r) for r in ratios) + "\t" + verdict)


if __name__ == "__main__":
    main()
