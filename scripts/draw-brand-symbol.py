#!/usr/bin/env python3
"""Draws the application's symbol into resources/brand/tovrin-symbol.png: a
"T" in the wordmark's navy, cut through by a measured pulse in the accent
blue with a clear gap around it. The window icon and the desktop icons put it
on a white tile. Run it again after changing a shape or a colour and commit
the PNG file it writes."""
import os

from png_drawing import encode_png, segment_distance

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "brand", "tovrin-symbol.png")
WIDTH, HEIGHT = 200, 352 # the symbol's place in the brand header is 25 x 44
SUBSAMPLES = 4

NAVY = (0x17, 0x25, 0x3D)
ACCENT = (0x38, 0x76, 0xCE)

# The "T": two strokes with round ends, 36 px wide.
T_STROKES = [((36, 38), (164, 38)), ((100, 38), (100, 316))]
T_HALF_WIDTH = 18
# The pulse: a flat line, a dip, a peak and back, 14 px wide, with 7 px of
# transparent gap between it and the "T".
PULSE = [(12, 214), (58, 214), (76, 176), (98, 262), (122, 148), (142, 214), (188, 214)]
PULSE_HALF_WIDTH = 7
GAP = 7


def sample(px, py):
    pulse = min(segment_distance(px, py, *PULSE[i], *PULSE[i + 1]) for i in range(len(PULSE) - 1))
    if pulse <= PULSE_HALF_WIDTH:
        return ACCENT
    if pulse <= PULSE_HALF_WIDTH + GAP:
        return None
    if any(segment_distance(px, py, *a, *b) <= T_HALF_WIDTH for a, b in T_STROKES):
        return NAVY
    return None


def draw():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            red = green = blue = covered = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = sample(x + (sx + 0.5) / SUBSAMPLES, y + (sy + 0.5) / SUBSAMPLES)
                    if colour is not None:
                        red, green, blue = red + colour[0], green + colour[1], blue + colour[2]
                        covered += 1
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(red / covered), round(green / covered), round(blue / covered),
                            round(255 * covered / (SUBSAMPLES * SUBSAMPLES))))
        rows.append(row)
    return rows


with open(OUT, "wb") as f:
    f.write(encode_png(draw()))
