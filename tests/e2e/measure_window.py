#!/usr/bin/env python3
"""Reads a picture of fr's main window, taken while a run shows its progress, and checks two
things a user sees: the blue and the green texts reach a contrast of 4.5:1 against the
window's background, and the number of "Matches found:" keeps clear of its prompt.
Usage: measure_window.py <picture.png>; prints what it measured. Exit code 1 on a failure,
2 when the picture does not show the blue and green texts (yet)."""
import subprocess
import sys
from collections import Counter

MINIMUM_CONTRAST = 4.5


def load(path):
    data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maximum value, each followed by white space.
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return width, height, [
        [tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
        for y in range(height)
    ]


def luminance(colour):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


# The window's own blue and green, their lighter and darker shades and their blends with a grey
# background keep two components equal; a selection's blue does not.
def is_blue(c):
    return c[2] - max(c[0], c[1]) >= 40 and abs(c[0] - c[1]) <= 8


def is_green(c):
    return c[1] - max(c[0], c[2]) >= 40 and abs(c[0] - c[2]) <= 8


def is_neutral_text(c, background):
    return max(c) - min(c) < 16 and contrast(c, background) >= 1.5


def main():
    width, height, rows = load(sys.argv[1])
    # The panel's part of the window: the buttons below it are left out.
    rows = rows[: height * 4 // 5]
    background = Counter(c for row in rows for c in row).most_common(1)[0][0]
    print(f"background #{bytes(background).hex()}")
    failed = False
    texts = {}
    for name, test in (("blue", is_blue), ("green", is_green)):
        shades = {c for row in rows for c in row if test(c)}
        if not shades:
            print(f"no {name} text shown")
            return 2
        # The text's own colour is the one of its shades that stands out most.
        text = max(shades, key=lambda c: contrast(c, background))
        ratio = contrast(text, background)
        texts[name] = text
        print(f"{name} text #{bytes(text).hex()}: contrast {ratio:.2f}:1")
        if ratio < MINIMUM_CONTRAST:
            print(f"FAIL: {name} text below {MINIMUM_CONTRAST}:1")
            failed = True

    # Blue text, not a blue selection: at least half as far from the background as the text.
    half = (1 + contrast(texts["blue"], background)) / 2

    def is_blue_text(c):
        return is_blue(c) and contrast(c, background) >= half

    # The matches found are the only blue text in the left half of the window.
    band = [y for y, row in enumerate(rows) if any(is_blue_text(c) for c in row[: width // 2])]
    xs = [x for y in band for x, c in enumerate(rows[y][: width // 2]) if is_blue_text(c)]
    first, last = min(xs), max(xs)
    prompt = [x for y in band for x, c in enumerate(rows[y][:last + 1])
              if is_neutral_text(c, background)]
    gap = first - max(prompt) - 1 if prompt else None
    print(f"matches found: number at x {first}..{last}, prompt ends at x {max(prompt) if prompt else None}, gap {gap} px")
    if gap is None or gap < 1:
        print("FAIL: the prompt runs into the number of matches found")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
