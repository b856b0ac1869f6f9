#!/usr/bin/python3
"""Reads MIDI files with mido and prints what each holds, as one JSON object a line.

Usage: midi_full_read.py FILE.mid...

Each line, for one file in the order given:
  {"file": path, "type": format, "ticks_per_beat": n,
   "tracks": [{"name": name or null, "end": absolute tick of its end of track or null}],
   "tempos": [[tick, microseconds a beat]], "time_signatures": [[tick, numerator, denominator]],
   "programs": [[track, channel, tick, program]],
   "controls": [[track, channel, tick, controller, value]],
   "pitch_bends": [[track, channel, tick, bend from -8192 to 8191]],
   "notes": [[track, channel, start, end, key, velocity]],
   "unmatched": [[track, channel, tick, key, "on" or "off"]]}
Times are absolute ticks. A note is a note on (velocity above 0) closed by the next note off, or
note on at velocity 0, of its key on its channel and track; ons still open at the end of their
track and offs with no open note are listed under "unmatched". Notes are in the order they start.

Exits 77 when mido cannot be imported (so a caller can skip), 1 when a file cannot be read, 2 on
bad arguments.
"""

import json
import sys

try:
    import mido
except ImportError:
    print("midi_full_read: python3-mido is not installed", file=sys.stderr)
    sys.exit(77)


def summary(path):
    mid = mido.MidiFile(path)
    out = {"file": path, "type": mid.type, "ticks_per_beat": mid.ticks_per_beat, "tracks": [],
           "tempos": [], "time_signatures": [], "programs": [], "controls": [], "pitch_bends": [],
           "notes": [], "unmatched": []}
    for index, track in enumerate(mid.tracks):
        name = None
        end = None
        tick = 0
        open_notes = {}  # (channel, key) -> list of (start, velocity), oldest first
        notes = []
        for message in track:
            tick += message.time
            kind = message.type
            if kind == "track_name" and name is None:
                name = message.name
            elif kind == "end_of_track":
                end = tick
            elif kind == "set_tempo":
                out["tempos"].append([tick, message.tempo])
            elif kind == "time_signature":
                out["time_signatures"].append([tick, message.numerator, message.denominator])
            elif kind == "program_change":
                out["programs"].append([index, message.channel, tick, message.program])
            elif kind == "control_change":
                out["controls"].append([index, message.channel, tick, message.control, message.value])
            elif kind == "pitchwheel":
                out["pitch_bends"].append([index, message.channel, tick, message.pitch])
            elif kind == "note_on" and message.velocity > 0:
                open_notes.setdefault((message.channel, message.note), []).append(
                    (tick, message.velocity))
            elif kind in ("note_on", "note_off"):
                waiting = open_notes.get((message.channel, message.note))
                if waiting:
                    start, velocity = waiting.pop(0)
                    notes.append([index, message.channel, start, tick, message.note, velocity])
                else:
                    out["unmatched"].append([index, message.channel, tick, message.note, "off"])
        for (channel, key), waiting in open_notes.items():
            for start, _ in waiting:
                out["unmatched"].append([index, channel, start, key, "on"])
        notes.sort(key=lambda n: (n[2], n[4]))
        out["notes"].extend(notes)
        out["tracks"].append({"name": name, "end": end})
    return out


def main(argv):
    if len(argv) < 2:
        print("usage: midi_full_read.py FILE.mid...", file=sys.stderr)
        return 2
    for path in argv[1:]:
        try:
            line = summary(path)
        except Exception as error:  # mido raises several kinds on malformed files
            print(f"midi_full_read: cannot read {path}: {type(error).__name__} {error}", file=sys.stderr)
            return 1
        print(json.dumps(line))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
