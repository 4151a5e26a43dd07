#!/usr/bin/env python3
"""Synthesises the low-poly arena's sounds into assets/sounds (mono, 16-bit, 22050 Hz).

Run from the repository root; the output is committed, so this is only needed
to change a sound.
"""
import math
import random
import struct
import wave

RATE = 22050
rng = random.Random(7)


def write(name, samples):
    with wave.open(f"assets/sounds/{name}.wav", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 30000)) for s in samples))


def noise_burst(seconds, decay, lowpass=0.5, gain=1.0):
    out, last = [], 0.0
    for i in range(int(seconds * RATE)):
        last += (rng.uniform(-1, 1) - last) * lowpass
        out.append(last * gain * math.exp(-decay * i / RATE))
    return out


def steps(period, count, lowpass):
    out = []
    for _ in range(count):
        out += noise_burst(0.08, 40, lowpass, 0.8)
        out += [0.0] * int((period - 0.08) * RATE)
    return out


def tone(seconds, f0, f1, decay=0.0, wobble=0.0):
    out, phase = [], 0.0
    n = int(seconds * RATE)
    for i in range(n):
        t = i / RATE
        f = f0 + (f1 - f0) * i / n + wobble * math.sin(2 * math.pi * 9 * t)
        phase += 2 * math.pi * f / RATE
        out.append(0.6 * math.sin(phase) * math.exp(-decay * t))
    return out


write("step_walk", steps(0.5, 2, 0.3))
write("step_run", steps(0.3, 2, 0.4))
write("step_side", steps(0.6, 2, 0.25))
write("step_duck", steps(0.7, 2, 0.15))
write("wood_break", noise_burst(0.6, 7, 0.25) )
write("glass_break", [s * math.sin(i * 0.9) for i, s in enumerate(noise_burst(0.7, 6, 0.9))])
write("explosion", noise_burst(1.6, 2.5, 0.08, 1.0))
write("impact", noise_burst(0.15, 30, 0.6, 0.7))
write("bunny_voice", tone(1.2, 900, 500, 1.0, 120) + tone(0.8, 700, 1100, 2.0, 80))
