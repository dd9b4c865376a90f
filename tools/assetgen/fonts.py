#!/usr/bin/env python3
"""Turns the Cormorant Garamond web fonts into the TrueType files the program ships.

The source is the npm package @fontsource/cormorant-garamond (OFL 1.1), fetched by hand:
    npm pack @fontsource/cormorant-garamond && tar xzf fontsource-cormorant-garamond-*.tgz
    python3 tools/assetgen/fonts.py package assets/fonts
Qt on Debian 12 does not read WOFF2, so the files are unpacked to plain TrueType and their
names set to the one family "Cormorant Garamond" (the web subsets carry the variable font's
default-instance name). Needs python3-fonttools and python3-brotli.
"""
import shutil
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

WEIGHTS = {600: "SemiBold", 700: "Bold"}


def convert(package: Path, out: Path) -> None:
    out.mkdir(parents=True, exist_ok=True)
    for weight, style in WEIGHTS.items():
        font = TTFont(package / "files" / f"cormorant-garamond-latin-{weight}-normal.woff2")
        font.flavor = None
        name = font["name"]
        family = "Cormorant Garamond"
        legacy_family = family if style == "Bold" else f"{family} {style}"
        legacy_style = "Bold" if style == "Bold" else "Regular"
        for rec in list(name.names):
            if rec.nameID in (1, 2, 4, 6, 16, 17):
                name.removeNames(nameID=rec.nameID)
        name.setName(legacy_family, 1, 3, 1, 0x409)
        name.setName(legacy_style, 2, 3, 1, 0x409)
        name.setName(f"{family} {style}", 4, 3, 1, 0x409)
        name.setName(f"CormorantGaramond-{style}", 6, 3, 1, 0x409)
        name.setName(family, 16, 3, 1, 0x409)
        name.setName(style, 17, 3, 1, 0x409)
        font["OS/2"].usWeightClass = weight
        font.save(out / f"CormorantGaramond-{style}.ttf")
    shutil.copy(package / "LICENSE", out / "OFL.txt")


if __name__ == "__main__":
    convert(Path(sys.argv[1]), Path(sys.argv[2]))
