#!/usr/bin/env python3
"""Writes the small test clips in assets/sounds (run from the repo root).

beep:       0.2 s, 880 Hz tone, mono 16-bit PCM at 22050 Hz
shot:       0.1 s, decaying noise burst, mono 8-bit PCM at 22050 Hz
music_loop: 1.0 s, two-note pattern that loops cleanly, stereo 16-bit PCM at 11025 Hz
"""
import math
import random
import struct
import wave
from pathlib import Path

out = Path("assets/sounds")
out.mkdir(parents=True, exist_ok=True)


def write(name, rate, channels, width, frames):
    with wave.open(str(out / f"{name}.wav"), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames)


def pcm16(samples):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)


rate = 22050
n = int(0.2 * rate)
beep = [0.5 * math.sin(2 * math.pi * 880 * i / rate) * min(1, (n - i) / 200, i / 200 + 0.01) for i in range(n)]
write("beep", rate, 1, 2, pcm16(beep))

rng = random.Random(7)
n = int(0.1 * rate)
shot = bytes(max(0, min(255, int(128 + 127 * rng.uniform(-1, 1) * math.exp(-6 * i / n)))) for i in range(n))
write("shot", rate, 1, 1, shot)

rate = 11025
n = rate  # one second
music = []
for i in range(n):
    f = 220 if i < n // 2 else 330  # whole cycles per half second: no click at the loop point
    s = 0.3 * math.sin(2 * math.pi * f * i / rate)
    music += [s, s * 0.8]
write("music_loop", rate, 2, 2, pcm16(music))
