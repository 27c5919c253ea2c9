#!/usr/bin/env python3
"""Draws the small interface images the style sheets name (check marks and
the drop-down / spin-box arrows) into resources/ui/. Antialiased strokes by
supersampling; only the standard library is needed. Run it again after
changing a shape or a colour and commit the PNG files it writes."""
import os

from png_drawing import encode_png, segment_distance

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "ui")
SUBSAMPLES = 8


def stroke(width, height, points, pen, colour):
    """A polyline with round ends and joins, as rows of RGBA tuples."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            inside = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    px = x + (sx + 0.5) / SUBSAMPLES
                    py = y + (sy + 0.5) / SUBSAMPLES
                    if any(segment_distance(px, py, *points[i], *points[i + 1]) <= pen / 2
                           for i in range(len(points) - 1)):
                        inside += 1
            alpha = round(255 * inside / (SUBSAMPLES * SUBSAMPLES))
            row.append((r, g, b, alpha) if alpha else (0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(name, rows):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(encode_png(rows))


# White marks drawn on the accent fill of a checked or mixed indicator.
write_png("check.png", stroke(12, 12, [(2.6, 6.3), (5.0, 8.7), (9.4, 3.6)], 1.8, "#ffffff"))
write_png("check-mixed.png", stroke(12, 12, [(3.2, 6.0), (8.8, 6.0)], 2.0, "#ffffff"))

# Chevrons: the light theme's secondary text, the dark theme's, and the
# disabled text of each theme.
ARROW_COLOURS = {"": "#52627b", "-dark": "#a1a9b8", "-disabled": "#9da5af", "-dark-disabled": "#5c6473"}
DOWN = [(1.5, 1.5), (5.0, 4.7), (8.5, 1.5)]
UP = [(1.5, 4.5), (5.0, 1.3), (8.5, 4.5)]
for suffix, colour in ARROW_COLOURS.items():
    write_png("arrow-down%s.png" % suffix, stroke(10, 6, DOWN, 1.6, colour))
    write_png("arrow-up%s.png" % suffix, stroke(10, 6, UP, 1.6, colour))
