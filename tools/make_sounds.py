#!/usr/bin/env python3
"""Synthesises Rollguard's sound effects and writes each as a 16-bit mono WAV file.

Every effect is a short sum of voices (sine, triangle, square or noise) with a pitch glide and
a decaying envelope, each with its own pitch and timbre so the events tell apart by ear. The
noise comes from a seeded generator, so the same run always gives the same bytes. The build
encodes the files to OGG (oggenc).

    python3 tools/make_sounds.py --out DIR
"""

import argparse
import math
import random
import struct
import wave
from pathlib import Path

RATE = 44100
LIMIT_SECONDS = 0.3  # every effect ends before this


def wave_value(shape, phase, noise):
    """One sample of a voice's waveform at `phase` (in turns)."""
    p = phase % 1.0
    if shape == "sine":
        return math.sin(2 * math.pi * p)
    if shape == "triangle":
        return 4 * abs(p - 0.5) - 1
    if shape == "square":
        return 1.0 if p < 0.5 else -1.0
    return noise.uniform(-1, 1)  # "noise"


def voice(samples, start, length, shape, f0, f1, level, attack=0.004, decay=6.0, seed=1):
    """Adds one voice: frequency gliding from f0 to f1 (exponentially), a short linear attack
    and an exponential decay (`decay` per second), from `start` seconds for `length` seconds."""
    noise = random.Random(seed)
    first = int(start * RATE)
    count = int(length * RATE)
    phase = 0.0
    held = 0.0
    for i in range(count):
        t = i / RATE
        f = f0 * (f1 / f0) ** (t / length)
        phase += f / RATE
        if shape == "noise":
            # A sample-and-hold at the glide's frequency: a lower f is a darker noise.
            if int(phase) != int(phase - f / RATE) or i == 0:
                held = noise.uniform(-1, 1)
            value = held
        else:
            value = wave_value(shape, phase, noise)
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        envelope *= min(1.0, (count - i) / (0.004 * RATE))  # no click at the end
        at = first + i
        if at < len(samples):
            samples[at] += value * envelope * level


def render(parts, seconds):
    samples = [0.0] * int(seconds * RATE)
    for n, part in enumerate(parts):
        voice(samples, *part, seed=n + 1)
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.8 / peak
    return [s * gain for s in samples]


# name: (length in seconds, voices as (start, length, shape, f0, f1, level, attack, decay))
EFFECTS = {
    # a wooden tock
    "ball-cube": (0.09, [(0, 0.09, "sine", 1250, 900, 1.0, 0.001, 40), (0, 0.02, "noise", 6000, 3000, 0.35, 0.001, 120)]),
    # a dull knock, lower and rounder
    "ball-wall": (0.08, [(0, 0.08, "sine", 420, 260, 1.0, 0.001, 45), (0, 0.015, "noise", 2500, 1500, 0.25, 0.001, 150)]),
    # a soft thump with a small pop on top
    "cube-placed": (0.12, [(0, 0.12, "triangle", 240, 150, 1.0, 0.002, 28), (0, 0.05, "sine", 900, 700, 0.3, 0.001, 60)]),
    # two low buzzes, the second lower
    "cube-refused": (0.2, [(0, 0.08, "square", 170, 165, 0.6, 0.002, 12), (0.1, 0.1, "square", 125, 120, 0.6, 0.002, 12)]),
    # a crumble: dark noise over a falling tone
    "cube-broken": (0.17, [(0, 0.17, "noise", 1800, 400, 1.0, 0.001, 18), (0, 0.1, "triangle", 500, 200, 0.5, 0.001, 25)]),
    # a bright rising three-note chime
    "pickup": (0.22, [(0, 0.07, "sine", 880, 880, 0.8, 0.002, 20), (0.06, 0.07, "sine", 1175, 1175, 0.8, 0.002, 20),
                      (0.12, 0.1, "sine", 1760, 1760, 0.9, 0.002, 18)]),
    # a rising triangle sweep
    "bonus-start": (0.25, [(0, 0.25, "triangle", 380, 1300, 1.0, 0.01, 5), (0, 0.25, "sine", 760, 2600, 0.25, 0.01, 8)]),
    # the same sweep falling
    "bonus-end": (0.25, [(0, 0.25, "triangle", 1100, 330, 1.0, 0.01, 6), (0, 0.25, "sine", 2200, 660, 0.2, 0.01, 9)]),
    # a long falling square
    "ball-lost": (0.28, [(0, 0.28, "square", 520, 110, 0.7, 0.003, 7), (0, 0.12, "noise", 900, 300, 0.3, 0.001, 25)]),
    # three descending notes
    "game-over": (0.29, [(0, 0.09, "triangle", 392, 392, 1.0, 0.003, 10), (0.095, 0.09, "triangle", 330, 330, 1.0, 0.003, 10),
                         (0.19, 0.1, "triangle", 262, 262, 1.0, 0.003, 9)]),
    # a quick major arpeggio with a sparkle
    "new-record": (0.28, [(0, 0.06, "square", 1047, 1047, 0.35, 0.002, 20), (0.05, 0.06, "square", 1319, 1319, 0.35, 0.002, 20),
                          (0.1, 0.06, "square", 1568, 1568, 0.35, 0.002, 20), (0.15, 0.13, "sine", 2093, 2093, 0.9, 0.002, 14)]),
    # a tiny click
    "button": (0.04, [(0, 0.04, "sine", 1600, 1400, 1.0, 0.001, 90)]),
}


def write_wav(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the WAV files")
    parser.add_argument("--only", help="write only this effect")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for name, (seconds, parts) in EFFECTS.items():
        if args.only and name != args.only:
            continue
        assert seconds < LIMIT_SECONDS, name
        write_wav(out / (name + ".wav"), render(parts, seconds))


if __name__ == "__main__":
    main()
