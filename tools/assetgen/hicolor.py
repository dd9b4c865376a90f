#!/usr/bin/env python3
"""Makes the desktop icon theme sizes from the app icon drawn by generate.py.

  python3 tools/assetgen/hicolor.py

Writes assets/icons/hicolor/<n>x<n>/apps/tallowick.png for the sizes desktops look up.
Small sizes are sharpened a little after the high-quality downscale, so the flame and the
ring stay crisp in menus and task bars. Needs Debian's python3-pil.
"""
from pathlib import Path

from PIL import Image, ImageFilter

ROOT = Path(__file__).resolve().parents[2]
SOURCE = ROOT / "assets" / "images" / "app_icon.png"
OUT = ROOT / "assets" / "icons" / "hicolor"
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def main():
    icon = Image.open(SOURCE).convert("RGBA")
    for n in SIZES:
        img = icon if icon.size == (n, n) else icon.resize((n, n), Image.LANCZOS)
        if n <= 48:
            img = img.filter(ImageFilter.UnsharpMask(radius=0.6, percent=60, threshold=1))
        target = OUT / f"{n}x{n}" / "apps" / "tallowick.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        img.save(target, optimize=True)


if __name__ == "__main__":
    main()
