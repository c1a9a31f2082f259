"""sounds.py: the two sounds, synthesised: a soft click for a join and a short fanfare for the finish.

Both are 8-bit mono PCM with exact sample counts. Tones are sums of a few
harmonics under shaped envelopes; a little triangular dither (seeded, so the
bytes never change) keeps the quiet tails from turning into quantisation
buzz, and the last samples are exact silence.
"""

import math
import random

CLICK_RATE = 11025
CLICK_SAMPLES = 1777
FANFARE_RATE = 22050
FANFARE_SAMPLES = 24529


def _to_bytes(signal, seed):
    """Floats in −1 … 1 to unsigned 8-bit samples with triangular dither."""
    rng = random.Random(seed)
    out = []
    for v in signal:
        dither = (rng.random() - rng.random()) * 0.6
        out.append(max(0, min(255, round(128 + 127 * v + dither))))
    # End on exact silence so that a cut-off never clicks.
    tail = 24
    for i in range(1, tail + 1):
        out[-i] = 128
    return out


def _fade_edges(signal, rate, fade_in, fade_out):
    n = len(signal)
    a = max(1, int(fade_in * rate))
    b = max(1, int(fade_out * rate))
    for i in range(min(a, n)):
        signal[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, n)):
        signal[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    return signal


def click():
    """A soft wooden 'tock': two damped partials, a gentle pitch drop and a tiny filtered noise burst."""
    rate, n = CLICK_RATE, CLICK_SAMPLES
    rng = random.Random(146)
    signal = []
    low = 0.0
    for i in range(n):
        t = i / rate
        pitch = 1 + 0.06 * math.exp(-t / 0.012)  # the strike bends the note down a little
        body = math.exp(-t / 0.022) * math.sin(2 * math.pi * 740 * pitch * t)
        ring = 0.45 * math.exp(-t / 0.011) * math.sin(2 * math.pi * 1870 * pitch * t + 0.7)
        knock = 0.25 * math.exp(-t / 0.035) * math.sin(2 * math.pi * 310 * t)
        # The noise of the contact, low-passed so it is a thud and not a hiss.
        low += 0.35 * ((rng.random() * 2 - 1) - low)
        noise = 0.5 * math.exp(-t / 0.0025) * low
        signal.append(0.4 * (body + ring + knock + noise))
    signal = _fade_edges(signal, rate, 0.0012, 0.04)
    return _to_bytes(signal, 1460)


# Equal-tempered frequencies of the fanfare's notes.
def _note(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitones = names[name[0]] + 12 * (int(name[1:]) - 4)
    return 440.0 * 2 ** (semitones / 12)


# A bright brass-like tone: a rich series of harmonics whose upper partials
# open up during the attack and fade faster than the fundamental.
HARMONICS = [1.0, 0.62, 0.42, 0.28, 0.18, 0.11, 0.07]


def _tone(frequency, t, age, vibrato):
    if age < 0:
        return 0.0
    brightness = 0.55 + 0.45 * (1 - math.exp(-age / 0.02))
    value = 0.0
    phase = 2 * math.pi * frequency * (t + vibrato)
    for k, amp in enumerate(HARMONICS, start=1):
        if frequency * k > FANFARE_RATE * 0.45:
            break
        decay = math.exp(-age * 0.6 * (k - 1))
        value += amp * (brightness ** (k - 1)) * decay * math.sin(k * phase + 0.3 * k)
    return value / 2.2


def _envelope(age, attack, hold, release):
    """Attack, a short settle to 75 %, a hold, then an exponential release."""
    if age < 0:
        return 0.0
    if age < attack:
        return math.sin(0.5 * math.pi * age / attack)
    level = 0.75 + 0.25 * math.exp(-(age - attack) / 0.05)
    if age > hold:
        level *= math.exp(-(age - hold) / release)
    return level


def fanfare():
    """An ascending major arpeggio, C5 E5 G5, landing on a held C major chord."""
    rate, n = FANFARE_RATE, FANFARE_SAMPLES
    step = 0.105
    arpeggio = [(0.0, "C5"), (step, "E5"), (2 * step, "G5")]
    chord_at = 3 * step
    chord = ["C5", "E5", "G5", "C6"]
    signal = []
    for i in range(n):
        t = i / rate
        v = 0.0
        for start, name in arpeggio:
            age = t - start
            v += 0.8 * _envelope(age, 0.012, 0.09, 0.05) * _tone(_note(name), t, age, 0.0)
        age = t - chord_at
        if age >= 0:
            # A slow, shallow vibrato that grows in after the chord has sounded.
            depth = 0.0012 * min(1.0, age / 0.25)
            wobble = depth * math.sin(2 * math.pi * 5.2 * age) / (2 * math.pi * 5.2)
            env = _envelope(age, 0.018, 0.42, 0.16)
            for k, name in enumerate(chord):
                v += (0.5 if k < 3 else 0.42) * env * _tone(_note(name), t, age, wobble)
        signal.append(v)
    peak = max(abs(v) for v in signal)
    signal = [0.82 * v / peak for v in signal]
    signal = _fade_edges(signal, rate, 0.001, 0.06)
    return _to_bytes(signal, 1470)
