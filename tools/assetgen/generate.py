#!/usr/bin/env python3
"""Draws Tallowick's images and backdrop loop into assets/.

The outputs are committed, so building the program needs none of this; run it only to
change the artwork:  python3 tools/assetgen/generate.py [--no-video]
Needs Debian's python3-pil, python3-numpy and ffmpeg (libvpx). Everything is drawn from fixed
seeds, so a run redraws the same pictures (the encoder may not give identical bytes).

Look: a calm night in violet with a low gold candle-glow on the horizon, mist between
layered hills, a few stars, and (in the loop) gold motes rising slowly.
"""
import argparse
import math
import subprocess
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
SERIF = ASSETS / "fonts" / "CormorantGaramond-SemiBold.ttf"

VIOLET = np.array([0x9B, 0x8C, 0xDB], np.float32) / 255
GOLD = np.array([0xE8, 0xD5, 0xA3], np.float32) / 255
NIGHT = np.array([0x1A, 0x18, 0x24], np.float32) / 255
CREAM = (0xF2, 0xF0, 0xEB)

# Loop timing. The player slows the loop to 0.42x, and everything in it drifts
# slowly, so 8 source frames a second (about 3.4 shown) read as smooth motion
# while the window decodes and draws little: one loop is 24 s of source, about
# 57 s on screen.
FPS = 8
LOOP_FRAMES = 192

# The share of each side over which the stills and the loop fade to black, so
# wherever a picture is drawn smaller than the window it meets the window's
# black base without a seam.
EDGE_FADE = 0.09


def edge_fade(w, h, margin=EDGE_FADE):
    """1 inside, easing to 0 at every edge (smoothstep over `margin`)."""
    def ramp(n):
        t = (np.arange(n, dtype=np.float32) + 0.5) / n
        e = np.clip(np.minimum(t, 1 - t) / margin, 0, 1)
        return e * e * (3 - 2 * e)
    return ramp(h)[:, None] * ramp(w)[None, :]


def smooth_noise(rng, w, h, scale, octaves=4):
    """Tileable-enough cloud noise in 0..1 from blurred random fields."""
    acc = np.zeros((h, w), np.float32)
    amp, total = 1.0, 0.0
    for o in range(octaves):
        s = max(2, int(scale / (2 ** o)))
        small = rng.random((h // s + 3, w // s + 3)).astype(np.float32)
        img = Image.fromarray((small * 255).astype(np.uint8)).resize(
            ((w // s + 3) * s, (h // s + 3) * s), Image.BICUBIC)
        arr = np.asarray(img, np.float32)[:h, :w] / 255
        acc += amp * arr
        total += amp
        amp *= 0.5
    acc /= total
    acc = (acc - acc.min()) / (acc.max() - acc.min() + 1e-6)
    return acc


def radial(w, h, cx, cy, rx, ry):
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return np.exp(-d)


def ridge(rng, w, base, amp, freq, phase):
    x = np.arange(w, dtype=np.float32) / w
    y = base + amp * (0.55 * np.sin(2 * np.pi * (freq * x + phase))
                      + 0.3 * np.sin(2 * np.pi * (2.3 * freq * x + phase * 1.7))
                      + 0.15 * np.sin(2 * np.pi * (5.1 * freq * x + phase * 0.3)))
    return y


class Scene:
    """The static night: everything but the moving parts of the loop."""

    def __init__(self, w, h, seed=7):
        self.w, self.h = w, h
        rng = np.random.default_rng(seed)
        y, x = np.mgrid[0:h, 0:w].astype(np.float32)
        u, v = x / w, y / h
        self.u, self.v = u, v
        unit = min(w, h)

        # Sky: deep violet-black at the top, warming toward the horizon.
        top = np.array([0.035, 0.027, 0.065], np.float32)
        mid = np.array([0.095, 0.066, 0.160], np.float32)
        low = np.array([0.180, 0.120, 0.200], np.float32)
        t = np.clip(v / 0.72, 0, 1)[..., None]
        sky = top * (1 - t) ** 1.6 + mid * (1 - (1 - t) ** 1.6)
        sky = sky + (low - mid) * np.clip((v[..., None] - 0.45) / 0.3, 0, 1) ** 2

        # Violet clouds drifting high on the left and right.
        clouds = smooth_noise(rng, w, h, unit * 0.45)
        fine = smooth_noise(rng, w, h, unit * 0.12)
        mask = np.clip((clouds * 0.75 + fine * 0.25) - 0.42, 0, 1) * 2.2
        band = np.exp(-((v - 0.32) / 0.22) ** 2) * (0.55 + 0.45 * np.cos(2 * np.pi * (u - 0.2)) ** 2)
        sky += (VIOLET * 0.34) * (mask * band)[..., None]

        # The candle-glow on the horizon, a little right of centre.
        self.glow_cx, self.glow_cy = w * 0.56, h * 0.70
        glow = radial(w, h, self.glow_cx, self.glow_cy, w * 0.42, h * 0.30)
        core = radial(w, h, self.glow_cx, self.glow_cy, w * 0.12, h * 0.07)
        sky += (GOLD * 0.20) * glow[..., None] + (np.array([1.0, 0.82, 0.48], np.float32) * 0.34) * core[..., None]

        # Stars: sparse, faint, mostly high.
        stars = np.zeros((h, w), np.float32)
        n = int(w * h / 9000)
        sx = rng.integers(0, w, n)
        sy = (rng.random(n) ** 1.8 * h * 0.62).astype(int)
        sb = rng.random(n) ** 3
        stars[sy, sx] = sb
        stars = np.asarray(Image.fromarray((stars * 255).astype(np.uint8)).filter(
            ImageFilter.GaussianBlur(0.7)), np.float32) / 255 * 3.0
        self.star_pos = (sx, sy, sb)
        sky += np.array([0.85, 0.82, 1.0], np.float32) * np.clip(stars, 0, 1)[..., None] * 0.85

        # Hills in three layers with mist between them.
        layers = [
            (0.74, 0.050, 1.3, 0.10, np.array([0.090, 0.060, 0.125]), 0.55),
            (0.81, 0.045, 2.1, 0.62, np.array([0.055, 0.038, 0.085]), 0.40),
            (0.89, 0.040, 3.0, 0.33, np.array([0.025, 0.018, 0.042]), 0.0),
        ]
        img = sky
        for base, amp, freq, phase, colour, mist in layers:
            edge = ridge(rng, w, base, amp, freq, phase) * h
            a = np.clip((y - edge[None, :]) / 1.5 + 0.5, 0, 1)[..., None]
            shade = colour.astype(np.float32) + (GOLD * 0.05) * glow[..., None]
            img = img * (1 - a) + shade * a
            if mist:
                m = np.exp(-((y - edge[None, :] - h * 0.015) / (h * 0.03)) ** 2)
                m *= (0.6 + 0.4 * smooth_noise(rng, w, h, unit * 0.3))
                img += (VIOLET * 0.5 + GOLD * 0.5) * 0.10 * mist * m[..., None]

        # Vignette toward black, so any edge meets the window's black base.
        vx = (u - 0.5) * 2
        vy = (v - 0.48) * 2
        vig = np.clip(1 - 0.42 * (vx ** 2) ** 1.1 - 0.55 * (vy ** 2) ** 1.2, 0, 1)
        vig = vig * edge_fade(w, h)
        self.image = np.clip(img * vig[..., None], 0, 1)
        self.vignette = vig
        self.rng = rng

    def to_pil(self, arr=None):
        a = self.image if arr is None else arr
        # A fixed ordered dither hides banding in the dark gradients.
        bayer = np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]], np.float32) / 16 - 0.5
        d = np.tile(bayer, (self.h // 4 + 1, self.w // 4 + 1))[:self.h, :self.w][..., None]
        return Image.fromarray(np.clip(a * 255 + d, 0, 255).astype(np.uint8))


def still(w, h, path):
    Scene(w, h).to_pil().save(path, quality=90, optimize=True, progressive=True)


def video(path, w=1920, h=1080):
    scene = Scene(w, h)
    base = scene.image.astype(np.float32)
    rng = np.random.default_rng(11)
    n = 70
    px = rng.random(n) * w
    py0 = rng.random(n)
    size = 1.2 + rng.random(n) ** 2 * 4.5
    bright = 0.25 + rng.random(n) * 0.55
    laps = np.ones(n, dtype=int)  # one whole lap per loop keeps the loop seamless and slow
    sway = rng.random(n) * 18 + 4
    phase = rng.random(n) * 2 * np.pi
    sx, sy, sb = scene.star_pos
    twinkle = np.argsort(-sb)[:40]
    tw_phase = rng.random(40) * 2 * np.pi
    glow = (radial(w, h, scene.glow_cx, scene.glow_cy, w * 0.42, h * 0.30) * edge_fade(w, h))[..., None]
    # Cheap to decode and to hold: drawn at the still's size (so both share
    # every star) but stored at two thirds of it, which the window lays out
    # at the still's size again; VP9 in MP4, which the desktop's media stack
    # decodes with a small library of its own (an H.264 stream pulled in the
    # whole general-purpose codec suite, tens of megabytes of it resident),
    # one key frame per loop, and planar 4:2:0 tagged BT.709 so the window
    # reads the planes as they are.
    ow, oh = w * 2 // 3, h * 2 // 3
    cmd = ["ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
           "-s", f"{w}x{h}", "-r", str(FPS), "-i", "-", "-an",
           "-vf", f"scale={ow}:{oh}:flags=lanczos:out_color_matrix=bt709:out_range=tv,format=yuv420p",
           "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "28", "-deadline", "good", "-cpu-used", "1",
           "-row-mt", "1", "-g", str(LOOP_FRAMES),
           "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
           "-movflags", "+faststart", str(path)]
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    span = h * 0.9
    for f in range(LOOP_FRAMES):
        t = f / LOOP_FRAMES
        frame = base.copy()
        # The glow breathes once per loop.
        frame += (GOLD * 0.035) * glow * (0.5 + 0.5 * math.sin(2 * math.pi * t))
        layer = np.zeros((h, w), np.float32)
        for i in range(n):
            y = h * 0.95 - ((py0[i] + laps[i] * t) % 1.0) * span
            x = px[i] + sway[i] * math.sin(2 * math.pi * t * laps[i] + phase[i])
            r = size[i]
            fade = math.sin(math.pi * ((py0[i] + laps[i] * t) % 1.0))
            x0, x1 = int(max(0, x - 4 * r)), int(min(w, x + 4 * r + 1))
            y0, y1 = int(max(0, y - 4 * r)), int(min(h, y + 4 * r + 1))
            if x0 >= x1 or y0 >= y1:
                continue
            yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float32)
            layer[y0:y1, x0:x1] += bright[i] * fade * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * r * r))
        frame += (GOLD * 0.55) * np.clip(layer, 0, 1.2)[..., None] * scene.vignette[..., None]
        for k, idx in enumerate(twinkle):
            x, y = sx[idx], sy[idx]
            s = 0.10 * math.sin(2 * math.pi * t * 2 + tw_phase[k])
            frame[max(0, y - 1):y + 2, max(0, x - 1):x + 2] *= (1 + s)
        proc.stdin.write(scene.to_pil(np.clip(frame, 0, 1)).tobytes())
        if f % FPS == 0:
            print(f"video frame {f}/{LOOP_FRAMES}", file=sys.stderr)
    proc.stdin.close()
    if proc.wait() != 0:
        raise SystemExit("ffmpeg failed")


# ---------------------------------------------------------------- emblem and logo

def flame_emblem(size, ring=True, background=True):
    """The candle emblem: a gold flame over a short violet candle, in a ring."""
    ss = 4
    S = size * ss
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    if background:
        # Rounded tile in night with a diagonal sheen.
        y, x = np.mgrid[0:S, 0:S].astype(np.float32) / S
        grad = (1 - (x + y) / 2)[..., None]
        c0 = np.array([0x26, 0x21, 0x3A], np.float32)
        c1 = np.array([0x10, 0x0D, 0x1A], np.float32)
        tile = c1 + (c0 - c1) * grad
        glow = np.exp(-(((x - 0.5) / 0.32) ** 2 + ((y - 0.46) / 0.36) ** 2))[..., None]
        tile += np.array([0xE8, 0xD5, 0xA3], np.float32) * 0.16 * glow
        tile_img = Image.fromarray(np.clip(tile, 0, 255).astype(np.uint8)).convert("RGBA")
        mask = Image.new("L", (S, S), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, S - 1, S - 1], radius=int(S * 0.22), fill=255)
        img.paste(tile_img, (0, 0), mask)
        ImageDraw.Draw(img).rounded_rectangle([ss, ss, S - 1 - ss, S - 1 - ss], radius=int(S * 0.22),
                                              outline=(0x9B, 0x8C, 0xDB, 120), width=max(2, int(S * 0.012)))
    d = ImageDraw.Draw(img)
    cx = S / 2
    if ring:
        r = S * 0.34
        d.ellipse([cx - r, S * 0.5 - r, cx + r, S * 0.5 + r], outline=(0x9B, 0x8C, 0xDB, 200),
                  width=max(2, int(S * 0.018)))
        r2 = S * 0.30
        d.ellipse([cx - r2, S * 0.5 - r2, cx + r2, S * 0.5 + r2], outline=(0xE8, 0xD5, 0xA3, 70),
                  width=max(1, int(S * 0.006)))
    # Candle body.
    bw, top, bottom = S * 0.11, S * 0.54, S * 0.74
    d.rounded_rectangle([cx - bw, top, cx + bw, bottom], radius=int(S * 0.025), fill=(0xF2, 0xF0, 0xEB, 255))
    d.rectangle([cx - bw, top + (bottom - top) * 0.55, cx + bw, bottom], fill=(0xD9, 0xD2, 0xE8, 255))
    d.line([cx, top - S * 0.005, cx, top - S * 0.04], fill=(0x2A, 0x24, 0x38, 255), width=max(2, int(S * 0.01)))
    # Flame: an outer gold drop and an inner cream core.
    def drop(cy, hgt, wid, fill):
        pts = []
        for k in range(120):
            a = 2 * math.pi * k / 120
            # teardrop: pointed tip at the top, round at the bottom
            x = math.sin(a) * wid * (0.5 - 0.5 * math.cos(a)) ** 0.7
            yv = -math.cos(a) * hgt
            pts.append((cx + x, cy + yv * 0.5 - hgt * 0.0))
        d.polygon(pts, fill=fill)
    glow_layer = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    gd = ImageDraw.Draw(glow_layer)
    gr = S * 0.16
    gd.ellipse([cx - gr, S * 0.36 - gr, cx + gr, S * 0.36 + gr], fill=(0xE8, 0xD5, 0xA3, 110))
    glow_layer = glow_layer.filter(ImageFilter.GaussianBlur(S * 0.06))
    img = Image.alpha_composite(img, glow_layer)
    d = ImageDraw.Draw(img)
    drop(S * 0.385, S * 0.30, S * 0.085, (0xE8, 0xC2, 0x6E, 255))
    drop(S * 0.40, S * 0.19, S * 0.05, (0xFA, 0xEE, 0xC8, 255))
    return img.resize((size, size), Image.LANCZOS)


def app_icon(path, size=512):
    flame_emblem(size).save(path, optimize=True)


def mark(path, size=512):
    bg = Image.new("RGB", (size, size), (0x14, 0x11, 0x1E))
    em = flame_emblem(size, background=True)
    bg.paste(em, (0, 0), em)
    bg.save(path, quality=92)


def logo(path, w=960, h=540):
    """The full logo: emblem over the wordmark, on a night tile (the file is a JPEG)."""
    ss = 2
    W, H = w * ss, h * ss
    y, x = np.mgrid[0:H, 0:W].astype(np.float32)
    g = np.exp(-(((x - W / 2) / (W * 0.45)) ** 2 + ((y - H * 0.42) / (H * 0.5)) ** 2))[..., None]
    base = np.array([0x12, 0x0F, 0x1B], np.float32) + np.array([0x2A, 0x20, 0x44], np.float32) * 0.55 * g
    img = Image.fromarray(np.clip(base, 0, 255).astype(np.uint8)).convert("RGBA")
    em = flame_emblem(int(H * 0.52), background=False)
    img.alpha_composite(em, (int(W / 2 - em.width / 2), int(H * 0.06)))
    font = ImageFont.truetype(str(SERIF), int(H * 0.20))
    text = "Tallowick"
    tracking = H * 0.012
    widths = [font.getlength(ch) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    glow = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    for target, fill in ((glow, (0xE8, 0xD5, 0xA3, 150)), (layer, (0xE8, 0xD5, 0xA3, 255))):
        dd = ImageDraw.Draw(target)
        xx = W / 2 - total / 2
        for ch, cw in zip(text, widths):
            dd.text((xx, H * 0.60), ch, font=font, fill=fill)
            xx += cw + tracking
    img = Image.alpha_composite(img, glow.filter(ImageFilter.GaussianBlur(H * 0.025)))
    img = Image.alpha_composite(img, layer)
    d = ImageDraw.Draw(img)
    ly = H * 0.88
    d.line([W * 0.38, ly, W * 0.62, ly], fill=(0x9B, 0x8C, 0xDB, 150), width=ss * 2)
    d.ellipse([W / 2 - 5 * ss, ly - 5 * ss, W / 2 + 5 * ss, ly + 5 * ss], fill=(0xE8, 0xD5, 0xA3, 255))
    img.convert("RGB").resize((w, h), Image.LANCZOS).save(path, quality=92)


# ---------------------------------------------------------------- pixel icons
# 16 x 16 grids, scaled 4x without smoothing to 64 px. Letters pick palette entries.
PAL = {
    ".": None,
    "o": (0x14, 0x10, 0x20, 255),   # outline
    "g": (0xE8, 0xD5, 0xA3, 255),   # gold
    "G": (0xB8, 0x98, 0x5A, 255),   # deep gold
    "y": (0xFA, 0xEE, 0xC8, 255),   # highlight
    "v": (0x9B, 0x8C, 0xDB, 255),   # violet
    "V": (0x6A, 0x5C, 0xA8, 255),   # deep violet
    "w": (0x4A, 0x3F, 0x7A, 255),   # shadow violet
    "c": (0xF2, 0xF0, 0xEB, 255),   # cream
    "C": (0xCF, 0xC8, 0xDA, 255),   # cream shade
    "b": (0x8A, 0x66, 0x44, 255),   # wood
    "B": (0x5E, 0x43, 0x2C, 255),   # dark wood
}

ICONS = {
    "quill": [
        "..............oo",
        ".............ocy",
        "............ocyo",
        "...........occgo",
        "..........occgo.",
        ".........occgo..",
        "........occgGo..",
        ".......occggo...",
        "......occgGo....",
        ".....occgGo.....",
        "....oCcgGo......",
        "....oCgGo.......",
        "...ovoGo........",
        "..ovvoo.........",
        ".oVvo...........",
        ".oo.............",
    ],
    "scroll": [
        "................",
        "..oooooooooooo..",
        ".oggGoccccccccco",
        ".ogyGocCCCCCCCco",
        ".oGGGoccccccccco",
        "..ooocvvvvvvccco",
        "....occcccccccco",
        "....ocvvvvvcccco",
        "....occcccccccco",
        "....ocvvvvvvvcco",
        "....occcccccccco",
        "....ocvvvvccccco",
        "...oooooooooooo.",
        "..oggyggggggGo..",
        "..oGGGGGGGGGGo..",
        "...oooooooooo...",
    ],
    "pack": [
        "................",
        "................",
        "...oooooooooo...",
        "..obbbbggbbbbo..",
        ".obbbbbggbbbbbo.",
        "ooooooooooooooo.",
        "obbbbbbggbbbbbo.",
        "obBBBBBggBBBBbo.",
        "obBbbbbggbbbBbo.",
        "obBbbooooobbBbo.",
        "obBbbocccobbBbo.",
        "obBbbooooobbBbo.",
        "obBbbbbbbbbbBbo.",
        "obBBBBBBBBBBBbo.",
        "ooooooooooooooo.",
        "................",
    ],
    "sprint": [
        "....oooooooo....",
        "....oGggggGo....",
        ".....oooooo.....",
        ".....ocyyco.....",
        "....occggcco....",
        "...occgggggco...",
        "...ocggggggco...",
        "....occggcco....",
        ".....ocggco.....",
        "....occvvcco....",
        "...occvvvvcco...",
        "...ocvvvvvvco...",
        "...ocvVVVVvco...",
        "....oooooooo....",
        "....oGggggGo....",
        "....oooooooo....",
    ],
    "app_icon": [
        "................",
        ".......oo.......",
        "......ogyo......",
        "......ogyo......",
        ".....ogyygo.....",
        ".....oGgygo.....",
        "......oGgo......",
        ".......oo.......",
        ".......oo.......",
        ".....occcco.....",
        ".....occcCo.....",
        ".....ocvvCo.....",
        ".....ocvvCo.....",
        "...ooooooooooo..",
        "...oVvvvvvvvVo..",
        "....ooooooooo...",
    ],
}


def pixel_icons(out):
    out.mkdir(parents=True, exist_ok=True)
    for name, rows in ICONS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
        for yy, row in enumerate(rows):
            for xx, ch in enumerate(row):
                if PAL[ch]:
                    img.putpixel((xx, yy), PAL[ch])
        img.resize((64, 64), Image.NEAREST).save(out / f"{name}_64.png", optimize=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-video", action="store_true")
    ap.add_argument("--only", choices=["stills", "icons", "video"])
    args = ap.parse_args()
    (ASSETS / "images").mkdir(parents=True, exist_ok=True)
    (ASSETS / "videos").mkdir(parents=True, exist_ok=True)
    if args.only in (None, "icons"):
        pixel_icons(ASSETS / "icons" / "pixel")
        app_icon(ASSETS / "images" / "app_icon.png")
        mark(ASSETS / "images" / "tallowick_mark.jpg")
        logo(ASSETS / "images" / "tallowick_logo.jpg")
    if args.only in (None, "stills"):
        still(1920, 1080, ASSETS / "images" / "tallowick_backdrop.jpg")
        still(1440, 1440, ASSETS / "images" / "tallowick_mobile_backdrop.jpg")
    if args.only in (None, "video") and not args.no_video:
        video(ASSETS / "videos" / "tallowick_backdrop_loop.mp4")


if __name__ == "__main__":
    main()
