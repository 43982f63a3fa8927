#!/usr/bin/env python3
"""Draws templates/logo.jpg, the picture of the About window (600 x 400).

A clipboard journal with a medical cross, the product name and its subtitle, on a pale
blue-green ground. Drawn with ImageMagick's convert (scripts/install-deps.sh installs it)
and the DejaVu fonts, so any Debian machine gets the same picture.

    scripts/make-logo.py [output.jpg]
"""

import os
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 600, 400

# Palette: calm clinical blues with one teal accent.
INK = "#1F4E66"
INK_SOFT = "#3C6478"
BOARD = "#2F6B85"
CLIP = "#9DBDCB"
RULE = "#BCD0DA"
ACCENT = "#3E9E8B"
WAVE_LIGHT = "#D3E5EC"
WAVE_DARK = "#BDD7E1"

TITLE = "Zelkavo"
SUBTITLE = ("Медицинское освидетельствование", "на состояние опьянения")


def draw(*primitives):
    """One -draw argument from several MVG primitives."""
    return ["-draw", " ".join(primitives)]


def journal_icon():
    args = []
    # Two soft waves along the bottom edge.
    args += ["-fill", WAVE_LIGHT, "-stroke", "none"]
    args += draw("path 'M 0,330 C 150,290 300,370 600,310 L 600,400 L 0,400 Z'")
    args += ["-fill", WAVE_DARK]
    args += draw("path 'M 0,365 C 180,335 360,395 600,350 L 600,400 L 0,400 Z'")

    # Clipboard: board, sheet, clip with its hole.
    args += ["-fill", BOARD]
    args += draw("roundrectangle 60,86 206,300 14,14")
    args += ["-fill", "white"]
    args += draw("rectangle 74,108 192,286")
    args += ["-fill", CLIP, "-stroke", BOARD, "-strokewidth", "3"]
    args += draw("roundrectangle 104,72 162,104 8,8")
    args += ["-fill", BOARD, "-stroke", "none"]
    args += draw("circle 133,84 133,78")

    # Journal rows: a tick box and a line each, the last rows not yet filled in.
    rows = [(136, 176, True), (160, 164, True), (184, 180, True), (208, 156, False), (232, 170, False)]
    for y, end, ticked in rows:
        args += ["-fill", "none", "-stroke", RULE, "-strokewidth", "2"]
        args += draw(f"rectangle 86,{y - 7} 98,{y + 5}")
        args += draw(f"line 106,{y} {end},{y}")
        if ticked:
            args += ["-stroke", ACCENT, "-strokewidth", "2.5"]
            args += draw(f"polyline 88,{y - 1} 92,{y + 3} 99,{y - 8}")

    # Medical cross in a round badge over the corner of the sheet.
    args += ["-fill", ACCENT, "-stroke", "white", "-strokewidth", "5"]
    args += draw("circle 192,270 192,232")
    args += ["-fill", "white", "-stroke", "none"]
    args += draw("rectangle 185,250 199,290", "rectangle 172,263 212,277")
    return args


def texts():
    args = ["-stroke", "none", "-fill", INK, "-font", "DejaVu-Sans-Bold", "-pointsize", "66"]
    args += ["-annotate", "+246+178", TITLE]
    args += ["-stroke", ACCENT, "-strokewidth", "3"]
    args += draw("line 250,200 566,200")
    args += ["-stroke", "none", "-fill", INK_SOFT, "-font", "DejaVu-Sans", "-pointsize", "17"]
    args += ["-annotate", "+250+236", SUBTITLE[0]]
    args += ["-annotate", "+250+261", SUBTITLE[1]]
    return args


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "templates", "logo.jpg")
    convert = shutil.which("convert")
    if convert is None:
        sys.exit("ImageMagick's convert is missing: run scripts/install-deps.sh")

    command = [convert, "-size", f"{WIDTH}x{HEIGHT}", "gradient:#FBFDFE-#E3EEF3"]
    command += journal_icon()
    command += texts()
    # No metadata or timestamps, so the same script gives the same file.
    command += ["-strip", "-interlace", "none", "-sampling-factor", "4:2:0", "-quality", "88", output]
    subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
