#!/usr/bin/python3
"""Reads a riff's MIDI file with mido and checks it against the riff's saved note list.

Usage: read_midi.py RIFF.mid RIFF.json

The JSON is the riff note list as the app saves it (or a line of riffgen --json, which holds it
under "riff"): [{"note": 52, "sleep": 0.5, "repeats": 1,
"bars": 4, "tempo": 120}, {"note": "m", "sleep": 0.25}, ...], sleep in beats. Prints one line per
mismatch and exits 1 when there is any, 2 when the arguments or the JSON are unusable; prints one
summary line and exits 0 when the file matches.
"""

import json
import sys

try:
    import mido
except ImportError:
    print("read_midi: python3-mido is not installed", file=sys.stderr)
    sys.exit(2)

TICKS_PER_BEAT = 128
RIFF_TICKS = 16 * TICKS_PER_BEAT
PROGRAM = 30  # distortion guitar
# Ticks for a duration in hundredths of a beat; any other duration plays as one beat.
TICKS = {100: 128, 50: 64, 25: 32, 17: 21, 15: 23, 66: 85, 68: 86, 33: 43, 34: 42}
MUTED_KEY = 52 - 12
REST_KEY = 60


def expected_note(event):
    """(key, velocity, ticks) the writer should give one saved event."""
    note = event["note"]
    ticks = TICKS.get(round(float(event["sleep"]) * 100), TICKS_PER_BEAT)
    if note == "m":
        return MUTED_KEY, 100, ticks
    code = int(note)
    if code < 0:
        return REST_KEY, 0, ticks
    for offset in (400, 300, 200, 100):
        if offset < code < offset + 100:
            code -= offset
            break
    return min(max(code - 12, 0), 127), 100, ticks


def check(midi_path, events):
    """Every mismatch between the file and the events, as lines."""
    problems = []
    try:
        mid = mido.MidiFile(midi_path)
    except Exception as error:  # mido raises several kinds on malformed files
        return [f"mido cannot read {midi_path}: {type(error).__name__} {error}".rstrip()]

    if mid.type != 1:
        problems.append(f"format {mid.type}, expected 1")
    if mid.ticks_per_beat != TICKS_PER_BEAT:
        problems.append(f"{mid.ticks_per_beat} ticks per beat, expected {TICKS_PER_BEAT}")
    if len(mid.tracks) != 1:
        return problems + [f"{len(mid.tracks)} tracks, expected 1"]

    tempo = events[0].get("tempo", 120)
    want_tempo = 333333 if tempo == 180 else 500000
    messages = list(mid.tracks[0])
    total = sum(m.time for m in messages)
    if total != RIFF_TICKS:
        problems.append(f"track lasts {total} ticks, expected {RIFF_TICKS}")

    tempos = [m.tempo for m in messages if m.type == "set_tempo"]
    if tempos != [want_tempo]:
        problems.append(f"tempo {tempos}, expected [{want_tempo}] for {tempo} bpm")
    meters = [(m.numerator, m.denominator) for m in messages if m.type == "time_signature"]
    if meters != [(4, 4)]:
        problems.append(f"time signature {meters}, expected [(4, 4)]")
    programs = [(m.channel, m.program) for m in messages if m.type == "program_change"]
    if programs != [(0, PROGRAM)]:
        problems.append(f"program changes {programs}, expected [(0, {PROGRAM})]")
    if not messages or messages[-1].type != "end_of_track":
        problems.append("track does not close with end of track")

    # A note is a note on followed by its note off (or note on at velocity 0) of the same key;
    # the gap between them is the event's length. Rests are sounded at velocity 0.
    notes = [m for m in messages if m.type in ("note_on", "note_off")]
    if len(notes) != 2 * len(events):
        problems.append(f"{len(notes)} note messages, expected {2 * len(events)} for {len(events)} events")
    for index, (event, on, off) in enumerate(zip(events, notes[0::2], notes[1::2]), start=1):
        key, velocity, ticks = expected_note(event)
        got = (on.type, on.channel, on.note, on.velocity, on.time)
        if got != ("note_on", 0, key, velocity, 0):
            problems.append(f"event {index} {event}: starts as {got}, expected "
                            f"note_on channel 0 key {key} velocity {velocity} at delta 0")
        ends = off.type == "note_off" or (off.type == "note_on" and off.velocity == 0)
        if not ends or off.channel != 0 or off.note != key or off.time != ticks:
            problems.append(f"event {index} {event}: ends as {off}, expected the end of "
                            f"key {key} on channel 0 after {ticks} ticks")
    return problems


def main(argv):
    if len(argv) != 3:
        print("usage: read_midi.py RIFF.mid RIFF.json", file=sys.stderr)
        return 2
    try:
        with open(argv[2], encoding="utf-8") as f:
            events = json.load(f)
        if isinstance(events, dict) and "riff" in events:  # a line of riffgen --json
            events = events["riff"]
        if not isinstance(events, list) or not events:
            raise ValueError("not a non-empty list of events")
        for event in events:
            expected_note(event)
    except (OSError, ValueError, KeyError, TypeError) as error:
        print(f"read_midi: cannot use {argv[2]}: {error}", file=sys.stderr)
        return 2

    problems = check(argv[1], events)
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    if problems:
        return 1
    print(f"{argv[1]}: {len(events)} notes, {RIFF_TICKS} ticks, as {argv[2]} says")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
