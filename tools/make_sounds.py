#!/usr/bin/env python3
"""Writes the sample sounds and the track list the game loads, plus the small sound the audio tests
use. Only Python's standard library; the output is the same on every run.

Run from the repository root:  python3 tools/make_sounds.py
"""
import json
import math
import os
import struct
import wave

RATE = 22050  # mono, 16-bit: keeps every file well under 100 KB
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def write_wav(relative_path, samples):
    path = os.path.join(ROOT, relative_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    print(f"{relative_path}: {os.path.getsize(path)} bytes")


def envelope(i, count, attack, release):
    """Linear fade in and out (in samples), so no note starts or ends with a click."""
    return min(1.0, i / attack if attack else 1.0, (count - 1 - i) / release if release else 1.0)


def sine(freq, seconds, volume, attack=0.005, release=0.02):
    count = int(RATE * seconds)
    a, r = int(RATE * attack), int(RATE * release)
    return [volume * envelope(i, count, a, r) * math.sin(2 * math.pi * freq * i / RATE) for i in range(count)]


def noise(seconds, volume, decay):
    """Decaying noise from a fixed linear congruential sequence (the same bytes every run)."""
    count = int(RATE * seconds)
    state = 12345
    out = []
    for i in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(volume * math.exp(-decay * i / RATE) * (state / 0x3FFFFFFF - 1.0))
    return out


def mix(*tracks):
    length = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(length)]


def tone():
    # A short rising blip: two notes a fifth apart.
    return sine(660, 0.12, 0.5) + sine(990, 0.16, 0.5)


def click():
    return noise(0.03, 0.6, 180.0)


def thud():
    count = int(RATE * 0.35)
    # A falling low tone under a burst of noise.
    body = [0.7 * math.exp(-9.0 * i / RATE) * math.sin(2 * math.pi * (110 - 60 * i / count) * i / RATE)
            for i in range(count)]
    return mix(body, noise(0.08, 0.4, 60.0))


def music_loop():
    # Two seconds of arpeggio over a bass note; every note ends at silence, so the loop joins cleanly.
    notes = [523.25, 659.25, 783.99, 659.25, 587.33, 698.46, 880.00, 698.46]
    step = 0.25
    melody = []
    for freq in notes:
        melody += sine(freq, step, 0.28, attack=0.01, release=0.08)
    bass = sine(130.81, 1.0, 0.25, attack=0.02, release=0.1) + sine(146.83, 1.0, 0.25, attack=0.02, release=0.1)
    return mix(melody, bass)


def beep():
    return sine(1000, 0.05, 0.4)


def main():
    write_wav("res/audio/sfx/tone.wav", tone())
    write_wav("res/audio/sfx/click.wav", click())
    write_wav("res/audio/sfx/thud.wav", thud())
    write_wav("res/audio/music/loop.wav", music_loop())
    write_wav("tests/data/audio/beep.wav", beep())

    tracks = [
        {"filename": "res/audio/music/loop.wav", "id": "sound_OST_mainmenu", "loop": True},
        {"filename": "res/audio/sfx/click.wav", "id": "sound_UI_click", "loop": False},
        {"filename": "res/audio/sfx/thud.wav", "id": "sound_INGAME_hammersmash", "loop": False},
        {"filename": "res/audio/sfx/tone.wav", "id": "sound_INGAME_droppinglure", "loop": False},
    ]
    track_list = {"NumberOfTracks": len(tracks), "Tracks": tracks}
    path = os.path.join(ROOT, "res/audio/data/tracklist.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(json.dumps(track_list, indent="\t", sort_keys=True) + "\n")
    print("res/audio/data/tracklist.json: %d tracks" % len(tracks))


if __name__ == "__main__":
    main()
