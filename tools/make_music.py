#!/usr/bin/env python3
"""Composes Rollguard's music and writes each track as a Standard MIDI File.

Every track is built from a chord progression, a bass line, drums on channel 10, a pad or
comping part and a melody grown from short motifs with a seeded random generator, so the same
seed always gives the same bytes. A track is a whole number of bars, nothing sounds past its
last bar line, and its last bar leads back to the opening chord, so it loops without a seam.

    python3 tools/make_music.py [--out assets/music]
"""

import argparse
import random
import struct
from pathlib import Path

TPQ = 480  # ticks per quarter note
BAR = 4 * TPQ  # every track is in 4/4
STEP = TPQ // 4  # one sixteenth

# ---------------------------------------------------------------------------------------------
# Standard MIDI File writer


def vlq(value):
    """A variable-length quantity: 7 bits per byte, high bit set on all but the last."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.events = []  # (tick, order, bytes); at one tick note-offs go before note-ons
        self.meta(0, 0x03, name.encode("ascii"))

    def meta(self, tick, kind, data):
        self.events.append((tick, 1, bytes([0xFF, kind]) + vlq(len(data)) + data))

    def program(self, channel, program):
        self.events.append((0, 2, bytes([0xC0 | channel, program])))

    def control(self, tick, channel, number, value):
        self.events.append((tick, 2, bytes([0xB0 | channel, number, value])))

    def note(self, tick, length, channel, pitch, velocity):
        pitch = max(0, min(127, pitch))
        velocity = max(1, min(127, velocity))
        length = max(1, length)
        self.events.append((tick, 3, bytes([0x90 | channel, pitch, velocity])))
        self.events.append((tick + length, 0, bytes([0x80 | channel, pitch, 0])))

    def encode(self, end_tick):
        body = bytearray()
        now = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            assert tick <= end_tick, "an event past the end would break the loop"
            body += vlq(tick - now) + data
            now = tick
        body += vlq(end_tick - now) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write_smf(path, tracks, end_tick):
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TPQ)
    for track in tracks:
        data += track.encode(end_tick)
    path.write_bytes(data)


# ---------------------------------------------------------------------------------------------
# Harmony

PITCH_CLASS = {"C": 0, "Db": 1, "D": 2, "Eb": 3, "E": 4, "F": 5, "Gb": 6, "G": 7, "Ab": 8, "A": 9, "Bb": 10, "B": 11}
SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
}
QUALITIES = {
    "maj": [0, 4, 7],
    "min": [0, 3, 7],
    "maj7": [0, 4, 7, 11],
    "min7": [0, 3, 7, 10],
    "dom7": [0, 4, 7, 10],
    "sus2": [0, 2, 7],
}


class Chord:
    def __init__(self, key_pc, root, quality, scale):
        self.root = (key_pc + root) % 12
        self.tones = [(self.root + i) % 12 for i in QUALITIES[quality]]
        # The melody's scale under this chord: the key's scale with any chord tone outside it
        # taking the place of its neighbour (the raised third of a major V in minor, say).
        pcs = [(key_pc + s) % 12 for s in scale]
        for tone in self.tones:
            if tone not in pcs:
                for i, pc in enumerate(pcs):
                    if (tone - pc) % 12 in (1, 11):
                        pcs[i] = tone
                        break
        self.scale = sorted(set(pcs))


def nearest(pitch, pcs):
    """The pitch of one of the pitch classes nearest to pitch (ties go down)."""
    for distance in range(12):
        for candidate in (pitch - distance, pitch + distance):
            if candidate % 12 in pcs:
                return candidate
    raise ValueError("empty pitch-class set")


def scale_step(pitch, steps, pcs):
    """Moves pitch by a number of steps of the scale pcs."""
    pitch = nearest(pitch, pcs)
    direction = 1 if steps > 0 else -1
    for _ in range(abs(steps)):
        pitch += direction
        while pitch % 12 not in pcs:
            pitch += direction
    return pitch


# ---------------------------------------------------------------------------------------------
# Parts

DRUM = {"kick": 36, "stick": 37, "snare": 38, "clap": 39, "hat": 42, "pedal": 44, "open": 46,
        "crash": 49, "ride": 51, "tom_hi": 50, "tom_mid": 47, "tom_lo": 45, "shaker": 70}

# Sixteen steps a bar: 'x' strong, 'o' soft, '.' silent.
GROOVES = {
    "pop": {"kick": "x.....x.x.......", "snare": "....x.......x...", "hat": "x.o.x.o.x.o.x.o."},
    "synth": {"kick": "x...x...x...x...", "clap": "....x.......x...", "hat": "oooooooooooooooo",
              "open": "..x...x...x...x."},
    "chill": {"kick": "x.......o.x.....", "stick": "....x.......x..o", "ride": "x.oox.oox.oox.oo"},
    "fast": {"kick": "x..x..x.x..x..o.", "snare": "....x.......x...", "hat": "xoxoxoxoxoxoxoxo"},
}
LIGHT = {
    "pop": {"hat": "x.o.x.o.x.o.x.o.", "kick": "x.......x......."},
    "synth": {"kick": "x...x...x...x...", "hat": "..o...o...o...o."},
    "chill": {"ride": "x.oox.oox.oox.oo", "stick": "............x..."},
    "fast": {"hat": "xoxoxoxoxoxoxoxo", "kick": "x.......x......."},
}
FILLS = {
    "pop": [("snare", 12, "o"), ("snare", 13, "o"), ("snare", 14, "x"), ("snare", 15, "x")],
    "synth": [("clap", 14, "x"), ("clap", 15, "x"), ("tom_hi", 12, "x"), ("tom_lo", 13, "x")],
    "chill": [("tom_mid", 14, "o"), ("tom_lo", 15, "o")],
    "fast": [("tom_hi", 12, "x"), ("tom_hi", 13, "o"), ("tom_mid", 14, "x"), ("tom_lo", 15, "x")],
}


def add_drums(track, style, sections, rng):
    bar = 0
    for name, length in sections:
        for i in range(length):
            start = bar * BAR
            pattern = GROOVES[style] if name in ("A", "B") else LIGHT[style]
            fill = name in ("A", "B", "break") and i == length - 1
            for sound, steps in pattern.items():
                for s, mark in enumerate(steps):
                    if mark == "." or (fill and s >= 12 and sound != "kick" and sound != "hat"):
                        continue
                    velocity = 100 if mark == "x" else 62
                    velocity += rng.randint(-6, 6)
                    track.note(start + s * STEP, STEP, 9, DRUM[sound], velocity)
            if fill:
                for sound, s, mark in FILLS[style]:
                    track.note(start + s * STEP, STEP, 9, DRUM[sound], 105 if mark == "x" else 70)
            if i == 0 and name in ("A", "B"):
                track.note(start, 2 * TPQ, 9, DRUM["crash"], 96)
            bar += 1


def chord_at(progression, bar):
    return progression[bar % len(progression)]


def add_bass(track, style, sections, progression, low, rng):
    bar = 0
    for name, length in sections:
        for i in range(length):
            start = bar * BAR
            chord = chord_at(progression, bar)
            following = chord_at(progression, bar + 1)
            root = nearest(low + 5, [chord.root])
            fifth = nearest(root + 7, [(chord.root + 7) % 12])
            if name in ("intro", "outro") and style != "synth":
                track.note(start, BAR - STEP, 1, root, 84)
            elif style == "pop":
                for s, pitch in zip((0, 3, 6, 8, 11, 14), (root, root, root + 12, root, fifth, root)):
                    track.note(start + s * STEP, 2 * STEP - 10, 1, pitch, 96 if s % 8 == 0 else 80)
            elif style == "synth":
                for s in range(0, 16, 2):
                    track.note(start + s * STEP, STEP + 30, 1, root + (12 if s in (6, 14) else 0),
                               98 if s % 4 == 0 else 76)
            elif style == "chill":
                next_root = nearest(root, [following.root])
                approach = next_root + rng.choice((-1, 1, -2))
                for beat, pitch, beats in ((0, root, 2), (2, fifth, 1), (3, approach, 1)):
                    track.note(start + beat * TPQ, beats * TPQ - 20, 1, pitch, 88 if beat == 0 else 72)
            else:  # fast
                for s, pitch in zip((0, 2, 3, 6, 8, 10, 11, 14), (root, root, root + 12, root, root, fifth,
                                                                   root + 12, root)):
                    track.note(start + s * STEP, STEP + 20, 1, pitch, 100 if s in (0, 8) else 78)
            bar += 1


def voicing(chord, center):
    """The chord's tones placed closest around center, lowest first."""
    return sorted(nearest(center, [pc]) for pc in chord.tones)


def add_harmony(track, arp, style, sections, progression, center, rng):
    bar = 0
    for name, length in sections:
        for i in range(length):
            start = bar * BAR
            notes = voicing(chord_at(progression, bar), center)
            if style == "chill" and name not in ("intro", "outro"):
                # Electric piano comping: a long chord, pushes on the "and" of two and four.
                for s, hold, velocity in ((0, 6, 70), (6, 2, 58), (10, 4, 64), (14, 2, 54)):
                    for pitch in notes:
                        track.note(start + s * STEP, hold * STEP - 15, 2, pitch, velocity + rng.randint(-4, 4))
            elif style == "fast" and name in ("A", "B", "break"):
                # Sixteenth-note arpeggio up and down the chord.
                order = notes + [notes[0] + 12] + list(reversed(notes[1:]))
                for s in range(16):
                    arp.note(start + s * STEP, STEP - 10, 3, order[s % len(order)] + 12, 72 if s % 4 == 0 else 54)
                for pitch in notes:
                    track.note(start, BAR - 10, 2, pitch - 12, 50)
            else:
                for pitch in notes:
                    track.note(start, BAR - 10, 2, pitch, 62 if name in ("intro", "outro") else 56)
            bar += 1


RHYTHM_CELLS = {
    # One beat of melody: (offset, length) in sixteenths.
    "sparse": [[(0, 4)], [(0, 8)], [(0, 6), (6, 2)], [], [(2, 2)]],
    "normal": [[(0, 2), (2, 2)], [(0, 4)], [(0, 3), (3, 1)], [(0, 6)], [(2, 2)], [(0, 2), (2, 2)]],
    "busy": [[(0, 1), (1, 1), (2, 2)], [(0, 2), (2, 2)], [(0, 2), (2, 1), (3, 1)], [(0, 4)], [(0, 3), (3, 1)]],
}
STEPS = [-2, -1, -1, -1, 1, 1, 1, 2, 0, 3, -3]


def make_motif(rng, density, beats=8):
    """A two-bar motif: notes as (start, length) in sixteenths and a scale step before each."""
    notes = []
    beat = 0
    while beat < beats:
        cell = rng.choice(RHYTHM_CELLS[density])
        span = max([4] + [offset + length for offset, length in cell])
        span = (span + 3) // 4 * 4
        if beat * 4 + span > beats * 4:
            cell, span = [(0, 4)], 4
        for offset, length in cell:
            notes.append((beat * 4 + offset, length, rng.choice(STEPS)))
        beat += span // 4
    if not notes or notes[0][0] != 0:
        notes.insert(0, (0, 2, 0))
    return notes


def play_motif(track, motif, first_bar, progression, pitch, low, high, velocity, rng, cadence=False):
    """Plays a motif from first_bar; returns the last pitch so phrases run on from it."""
    for n, (start, length, step) in enumerate(motif):
        bar = first_bar + start // 16
        chord = chord_at(progression, bar)
        moved = scale_step(pitch, step, chord.scale) if step else nearest(pitch, chord.scale)
        if not low <= moved <= high:  # turn back at the edges of the range
            moved = scale_step(pitch, -step, chord.scale) if step else moved
        pitch = nearest(max(low, min(high, moved)), chord.scale)
        if start % 8 == 0:  # beats one and three sit on a chord tone
            pitch = nearest(pitch, chord.tones)
        if cadence and n == len(motif) - 1:
            pitch = nearest(pitch, [chord.root])
            length = 32 - start % 32 if start % 32 else length
        accent = 12 if start % 16 == 0 else (6 if start % 4 == 0 else 0)
        track.note(first_bar * BAR + start * STEP, length * STEP - 12, 0, pitch,
                   velocity + accent + rng.randint(-5, 5))
    return pitch


def add_melody(track, sections, progression, low, high, density, rng):
    motifs = {"A": make_motif(rng, density), "B": make_motif(rng, density)}
    answer = {"A": make_motif(rng, density), "B": make_motif(rng, density)}
    counter = make_motif(rng, "sparse")
    bar = 0
    pitch = (low + high) // 2
    for name, length in sections:
        if name in ("A", "B"):
            shift = 0 if name == "A" else 3
            for phrase in range(0, length, 8):
                first = bar + phrase
                pitch = play_motif(track, motifs[name], first, progression, pitch + shift, low, high, 86, rng)
                pitch = play_motif(track, motifs[name], first + 2, progression, pitch, low, high, 82, rng)
                pitch = play_motif(track, answer[name], first + 4, progression, pitch, low, high, 84, rng)
                pitch = play_motif(track, answer[name][: max(1, len(answer[name]) // 2)], first + 6,
                                   progression, pitch, low, high, 80, rng, cadence=True)
        elif name == "break":
            for phrase in range(0, length, 2):
                pitch = play_motif(track, counter, bar + phrase, progression, pitch, low - 5, high - 5, 66, rng)
        bar += length


# ---------------------------------------------------------------------------------------------
# The tracks

SONGS = [
    {
        "file": "track1.mid", "title": "Rolling Start", "seed": 11, "bpm": 126, "key": "C", "scale": "major",
        "chords": [(0, "maj"), (7, "maj"), (9, "min"), (5, "maj")],  # I V vi IV
        "sections": [("intro", 4), ("A", 8), ("B", 8), ("A", 8), ("break", 8), ("B", 8), ("A", 8), ("outro", 4)],
        "style": "pop", "density": "normal",
        "programs": {"lead": 80, "bass": 33, "pad": 89, "arp": 0},
        "lead_range": (67, 84), "bass_low": 36, "pad_center": 62,
    },
    {
        "file": "track2.mid", "title": "Night Grid", "seed": 23, "bpm": 108, "key": "A", "scale": "minor",
        "chords": [(0, "min"), (8, "maj"), (3, "maj"), (10, "maj")],  # i VI III VII
        "sections": [("intro", 8), ("A", 8), ("B", 8), ("break", 8), ("A", 8), ("B", 8), ("outro", 4)],
        "style": "synth", "density": "sparse",
        "programs": {"lead": 81, "bass": 38, "pad": 90, "arp": 0},
        "lead_range": (64, 81), "bass_low": 33, "pad_center": 60,
    },
    {
        "file": "track3.mid", "title": "Calm Board", "seed": 37, "bpm": 84, "key": "F", "scale": "major",
        "chords": [(0, "maj7"), (9, "min7"), (2, "min7"), (7, "dom7")],  # Imaj7 vi7 ii7 V7
        "sections": [("intro", 4), ("A", 8), ("B", 8), ("break", 8), ("A", 8), ("outro", 4)],
        "style": "chill", "density": "sparse",
        "programs": {"lead": 11, "bass": 32, "pad": 4, "arp": 0},
        "lead_range": (65, 82), "bass_low": 31, "pad_center": 60,
    },
    {
        "file": "track4.mid", "title": "Last Ball", "seed": 41, "bpm": 148, "key": "D", "scale": "minor",
        "chords": [(0, "min"), (5, "min"), (10, "maj"), (7, "maj")],  # i iv VI V
        "sections": [("intro", 4), ("A", 8), ("B", 8), ("A", 8), ("break", 8), ("B", 8), ("A", 8), ("B", 8),
                     ("outro", 4)],
        "style": "fast", "density": "busy",
        "programs": {"lead": 30, "bass": 38, "pad": 48, "arp": 81},
        "lead_range": (62, 79), "bass_low": 33, "pad_center": 60,
    },
]


def compose(song):
    rng = random.Random(song["seed"])
    key_pc = PITCH_CLASS[song["key"]]
    scale = SCALES[song["scale"]]
    progression = [Chord(key_pc, root, quality, scale) for root, quality in song["chords"]]
    sections = song["sections"]
    bars = sum(length for _, length in sections)
    assert bars % len(progression) == 0, "the last bar must lead back to the opening chord"
    end_tick = bars * BAR

    conductor = Track(song["title"])
    conductor.meta(0, 0x51, (60_000_000 // song["bpm"]).to_bytes(3, "big"))
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))

    parts = []
    for name, channel, volume, pan, reverb in (("lead", 0, 96, 70, 50), ("bass", 1, 104, 64, 20),
                                               ("pad", 2, 72, 54, 70), ("arp", 3, 58, 84, 60)):
        track = Track(name)
        track.program(channel, song["programs"][name])
        track.control(0, channel, 7, volume)
        track.control(0, channel, 10, pan)
        track.control(0, channel, 91, reverb)
        parts.append(track)
    lead, bass, pad, arp = parts
    drums = Track("drums")
    drums.control(0, 9, 7, 100)
    drums.control(0, 9, 91, 40)

    low, high = song["lead_range"]
    add_melody(lead, sections, progression, low, high, song["density"], rng)
    add_bass(bass, song["style"], sections, progression, song["bass_low"], rng)
    add_harmony(pad, arp, song["style"], sections, progression, song["pad_center"], rng)
    add_drums(drums, song["style"], sections, rng)

    tracks = [conductor, lead, bass, pad, drums] + ([arp] if song["style"] == "fast" else [])
    seconds = bars * 4 * 60 / song["bpm"]
    return tracks, end_tick, bars, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(Path(__file__).resolve().parent.parent / "assets" / "music"))
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for song in SONGS:
        tracks, end_tick, bars, seconds = compose(song)
        write_smf(out / song["file"], tracks, end_tick)
        print(f"{song['file']}: {song['title']}, {song['bpm']} bpm, {bars} bars, {seconds:.1f} s")


if __name__ == "__main__":
    main()
