#!/usr/bin/env python3
"""Writes the program's three sampled sounds ('snd ' resources 1, 5 and 6): short tones of our own,
8-bit unsigned mono at 11,025 Hz, each in the sampled-sound layout the player reads (a big-endian
header of 42 bytes, then the samples). Standard library only.

    1  done     two rising notes
    5  error    two short low buzzes
    6  no data  one falling note

    python3 tools/sounds/make_sounds.py           # writes resources/sounds/
    python3 tools/sounds/make_sounds.py --check   # exit 1 when a file differs
"""
import math
import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(TOP, "resources", "sounds")
RATE = 11025


def tone(start_hz, end_hz, ms, volume=0.6, square=False):
    """Samples (floats in -1..1) of a tone gliding from start_hz to end_hz, faded in and out."""
    count = RATE * ms // 1000
    fade = max(1, RATE * 8 // 1000)  # 8 ms, so that no click is heard
    out = []
    phase = 0.0
    for i in range(count):
        hz = start_hz + (end_hz - start_hz) * i / count
        phase += 2 * math.pi * hz / RATE
        value = math.sin(phase)
        if square:
            value = 1.0 if value >= 0 else -1.0
            value *= 0.5
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        out.append(value * volume * envelope)
    return out


def silence(ms):
    return [0.0] * (RATE * ms // 1000)


def sampled_sound(samples):
    """The resource bytes: header (format 1, one data format, sampled sound 5, one buffer command
    0x8051 pointing at the sound header at offset 20), sound header, unsigned 8-bit samples."""
    data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    header = struct.pack(">HHHIHHHI", 1, 1, 5, 0x80, 1, 0x8051, 0, 20)
    sound_header = struct.pack(">IIIIIBB", 0, len(data), RATE << 16, 0, 0, 0, 60)
    assert len(header) == 20 and len(header + sound_header) == 42
    return header + sound_header + data


SOUNDS = {
    "done.snd": tone(784, 784, 110) + tone(1046, 1046, 170),
    "error.snd": tone(220, 220, 120, 0.5, square=True) + silence(60) + tone(220, 220, 120, 0.5, square=True),
    "nodata.snd": tone(660, 330, 300),
}


def main():
    check = "--check" in sys.argv[1:]
    differ = []
    os.makedirs(OUT, exist_ok=True)
    for name, samples in SOUNDS.items():
        path = os.path.join(OUT, name)
        data = sampled_sound(samples)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        differ.append(name)
            except OSError:
                differ.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if differ:
        print("differ from what make_sounds.py writes: " + ", ".join(differ), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
