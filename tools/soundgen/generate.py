#!/usr/bin/env python3
"""Synthesises Tallowick's feedback sounds into assets/sounds/.

The outputs are committed, so building the program needs none of this; run it only to
change the sounds:  python3 tools/soundgen/generate.py
Plain Python 3 (no packages). The synthesis is deterministic: a run writes the same bytes.

Design: soft struck-bell tones (a few inharmonic partials, the upper ones dying faster),
a short raised-cosine attack so nothing clicks, and a small room made of comb and
all-pass filters. All four sit in C major so they belong together:
  sprint_start      rising C-G-C arpeggio: "off we go"
  sprint_iteration  light two-note G-D step: "next", brief and unobtrusive
  sprint_end        falling G-E-C with a C-major bloom: resolved, done
  note_arrival      quick E-A wooden-bell pair: "something is here", distinct from the sprint
"""
import argparse
import math
import struct
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "assets" / "sounds"
RATE = 44100
PEAK = 0.5  # about -6 dBFS: clear without being startling

# Partials as (frequency ratio, amplitude, decay rate in 1/s relative to the note's own).
BELL = [(1.0, 1.0, 1.0), (2.0, 0.45, 1.6), (3.01, 0.2, 2.4), (4.17, 0.1, 3.4), (5.43, 0.05, 4.5)]
WOOD = [(1.0, 1.0, 1.0), (3.93, 0.32, 3.0), (9.8, 0.08, 7.0)]

C5, D5, E5, G5, A5 = 523.25, 587.33, 659.26, 783.99, 880.0
C6, D6, E6 = 1046.50, 1174.66, 1318.51


def note(buf, start, freq, gain, decay, partials=BELL, attack=0.006, length=None):
    """Adds one struck tone to buf: partials with exponential decays and a soft attack."""
    n0 = int(start * RATE)
    if length is None:
        length = 6.0 / decay  # down about 52 dB
    n = min(int(length * RATE), len(buf) - n0)
    atk = max(1, int(attack * RATE))
    for ratio, amp, drate in partials:
        f = freq * ratio
        if f > RATE / 2.5:
            continue
        w = 2 * math.pi * f / RATE
        k = math.exp(-decay * drate / RATE)
        env = gain * amp
        for i in range(n):
            a = env * (0.5 - 0.5 * math.cos(math.pi * i / atk)) if i < atk else env
            buf[n0 + i] += a * math.sin(w * i)
            env *= k


def room(dry, wet=0.18):
    """A small, dark room: four parallel damped combs into two all-passes."""
    out = [0.0] * len(dry)
    for delay, fb in ((1116, 0.72), (1188, 0.70), (1277, 0.68), (1356, 0.66)):
        line = [0.0] * delay
        idx, low = 0, 0.0
        for i, x in enumerate(dry):
            y = line[idx]
            low = 0.6 * y + 0.4 * low  # damping: highs fade first
            line[idx] = x + fb * low
            idx = (idx + 1) % delay
            out[i] += y * 0.25
    for delay, g in ((225, 0.5), (556, 0.5)):
        line = [0.0] * delay
        idx = 0
        for i, x in enumerate(out):
            b = line[idx]
            y = -x + b
            line[idx] = x + g * b
            idx = (idx + 1) % delay
            out[i] = y
    return [d + wet * w for d, w in zip(dry, out)]


def finish(buf):
    buf = room(buf)
    fade = int(0.08 * RATE)  # the tail lands on silence
    for i in range(fade):
        buf[-fade + i] *= 0.5 + 0.5 * math.cos(math.pi * i / fade)
    top = max(abs(x) for x in buf) or 1.0
    return [x * PEAK / top for x in buf]


def sprint_start():
    buf = [0.0] * int(1.25 * RATE)
    note(buf, 0.00, C5, 0.8, 4.5)
    note(buf, 0.11, G5, 0.7, 4.8)
    note(buf, 0.22, C6, 0.75, 4.0)
    return finish(buf)


def sprint_iteration():
    buf = [0.0] * int(0.85 * RATE)
    note(buf, 0.00, G5, 0.6, 7.0)
    note(buf, 0.09, D6, 0.55, 6.0)
    return finish(buf)


def sprint_end():
    buf = [0.0] * int(2.1 * RATE)
    note(buf, 0.00, G5, 0.7, 5.0)
    note(buf, 0.17, E5, 0.7, 5.0)
    note(buf, 0.34, C5, 0.8, 3.0)
    # The bloom: the full chord, quieter and slower to fade.
    for f in (C5, E5, G5, C6):
        note(buf, 0.52, f, 0.32, 2.6, attack=0.03)
    return finish(buf)


def note_arrival():
    buf = [0.0] * int(0.8 * RATE)
    note(buf, 0.00, E6, 0.55, 9.0, partials=WOOD, attack=0.003)
    note(buf, 0.075, A5, 0.6, 8.0, partials=WOOD, attack=0.003)
    note(buf, 0.075, A5, 0.25, 5.0)
    return finish(buf)


SOUNDS = {
    "sprint_start": sprint_start,
    "sprint_iteration": sprint_iteration,
    "sprint_end": sprint_end,
    "note_arrival": note_arrival,
}


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(x * 32767)))) for x in samples))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", type=Path, default=OUT)
    args = ap.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for name, make in SOUNDS.items():
        path = args.out / f"{name}.wav"
        write_wav(path, make())
        print(f"wrote {path.relative_to(ROOT) if path.is_relative_to(ROOT) else path}")


if __name__ == "__main__":
    main()
