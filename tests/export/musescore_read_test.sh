#!/usr/bin/env bash
# MuseScore 3 reads the MusicXML scores: a riff with every figure, and a few generated riffs, in E
# standard and on drop C and a seven-string guitar. It converts each to its own format, and what
# it read is compared with what was written: four measures on each staff, the second staff a
# tablature with a line a string, its strings tuned as the tuning's (and as written), the same
# notes and rests at the same pitches with the same values, the tuplets, the x and diamond heads,
# the slurs under the hammer figure, the "P.M." marks and the tempo. Where this MuseScore keeps the
# strings and frets given (3.2 places tablature notes itself), those are compared too.
#
#   musescore_read_test.sh WRITE_MUSICXML RIFFGEN WORK_DIR
# Exits 77 (skipped) when mscore3 is not installed.
set -euo pipefail

write=$1
riffgen=$2
dir=$3

if ! command -v mscore3 >/dev/null 2>&1; then
  echo "mscore3 is not installed (Debian package musescore3): the MusicXML reader test skips"
  exit 77
fi

rm -rf "$dir"
mkdir -p "$dir/home" "$dir/run"
chmod 700 "$dir/run"
cd "$dir"

# MuseScore without a display, keeping its settings and caches in the work folder.
read_score() {
  local in=$1 out=$2
  if ! HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config" \
    XDG_DATA_HOME="$dir/home/.local/share" XDG_CACHE_HOME="$dir/home/.cache" QT_QPA_PLATFORM=offscreen \
    timeout 120 mscore3 -o "$out" "$in" >"$out.log" 2>&1; then
    echo "mscore3 failed on $in:"
    cat "$out.log"
    return 1
  fi
  if ! grep -q 'success' "$out.log" || grep -qiE 'error|fail|invalid|cannot|corrupt' "$out.log"; then
    echo "mscore3 reported a problem reading $in:"
    cat "$out.log"
    return 1
  fi
  [ -s "$out" ] || { echo "mscore3 wrote no $out"; return 1; }
}

"$write" every-figure.musicxml
read_score every-figure.musicxml every-figure.mscx
files=(every-figure)
# Three riffs as they come and four hard, thick ones (seeds that give sextuplets, the closing
# triplet, bends, hammer-ons, harmonics, muted hits and power chords).
for seed in 1 2 3; do
  "$riffgen" --seed "$seed" --counter $((seed * 4)) --json >"seed$seed.json"
done
for seed in 9 17 25 27; do
  "$riffgen" --seed "$seed" --counter 20 --difficulty 100 --texture 90 --json >"seed$seed.json"
done
for seed in 1 2 3 9 17 25 27; do
  "$write" "seed$seed.musicxml" "seed$seed.json"
  read_score "seed$seed.musicxml" "seed$seed.mscx"
  files+=("seed$seed")
done
# On a drop tuning and on seven strings: the riff with every figure and two thick riffs.
for tuning in drop-c 7-string; do
  "$write" --tuning "$tuning" "$tuning-every-figure.musicxml"
  read_score "$tuning-every-figure.musicxml" "$tuning-every-figure.mscx"
  files+=("$tuning-every-figure")
  for seed in 9 27; do
    "$write" --tuning "$tuning" "$tuning-seed$seed.musicxml" "seed$seed.json"
    read_score "$tuning-seed$seed.musicxml" "$tuning-seed$seed.mscx"
    files+=("$tuning-seed$seed")
  done
done

/usr/bin/python3 - "${files[@]}" <<'EOF'
import sys
import xml.etree.ElementTree as ET

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
# The open strings of each tuning, lowest first, as sounding MIDI keys.
TUNINGS = {"e-standard": [40, 45, 50, 55, 59, 64], "drop-c": [36, 43, 48, 53, 57, 62],
           "7-string": [35, 40, 45, 50, 55, 59, 64]}
failures = []


def fail(name, what):
    failures.append(f"{name}: {what}")


def written(path):
    """Per staff: the notes and rests written, the tuplets started, the heads, slurs and P.M."""
    part = ET.parse(path).getroot().find("part")
    staves = {1: [], 2: []}
    places = []  # (string, fret) of each TAB note, chord notes included
    tuplets = {1: 0, 2: 0}
    heads = {1: [], 2: []}
    slurs = {1: 0, 2: 0}
    measures = len(part.findall("measure"))
    for note in part.iter("note"):
        staff = int(note.findtext("staff"))
        kind = note.findtext("type")
        if note.find("rest") is not None:
            entry = ("rest", kind, ())
        else:
            p = note.find("pitch")
            key = STEPS[p.findtext("step")] + int(p.findtext("alter") or 0) + 12 * (int(p.findtext("octave")) + 1)
            entry = ("chord", kind, (key,))
        if note.find("chord") is not None:
            last = staves[staff][-1]
            staves[staff][-1] = (last[0], last[1], tuple(sorted(last[2] + entry[2])))
        else:
            staves[staff].append(entry)
        tuplets[staff] += len(note.findall("notations/tuplet[@type='start']"))
        slurs[staff] += len(note.findall("notations/slur[@type='start']"))
        if note.findtext("notehead"):
            heads[staff].append(note.findtext("notehead"))
        if staff == 2 and entry[0] == "chord":
            places.append((int(note.findtext("notations/technical/string")),
                           int(note.findtext("notations/technical/fret"))))
    pm = sum(1 for w in part.iter("words") if w.text == "P.M.")
    tempo = part.find("measure/direction/sound").get("tempo")
    details = part.find("measure/attributes/staff-details")
    lines = details.findtext("staff-lines")
    tuning = sorted((int(t.get("line")), STEPS[t.findtext("tuning-step")] + int(t.findtext("tuning-alter") or 0)
                     + 12 * (int(t.findtext("tuning-octave")) + 1)) for t in details.findall("staff-tuning"))
    return dict(measures=measures, staves=staves, tuplets=tuplets, heads=heads, slurs=slurs, places=places,
                pm=pm, tempo=tempo, lines=lines, tuning=[key for _, key in tuning])


HEADS = {"cross": "x", "diamond": "diamond"}


def read(path):
    score = ET.parse(path).getroot().find("Score")
    part = score.find("Part")
    kinds = [s.find("StaffType").get("group") for s in part.findall("Staff")]
    lines = [s.findtext("StaffType/lines") for s in part.findall("Staff")]
    tuning = [int(s.text) for s in part.findall("Instrument/StringData/string")]
    staves, measures, tuplets, heads, slurs, places = {}, {}, {}, {}, {}, []
    pm = 0
    tempo = None
    for number, staff in enumerate(score.findall("Staff"), start=1):
        events = []
        measures[number] = len(staff.findall("Measure"))
        tuplets[number] = len(staff.findall("Measure/voice/Tuplet"))
        heads[number] = [HEADS.get(h.text, h.text) for h in staff.iter("head")]
        slurs[number] = sum(1 for s in staff.iter("Spanner") if s.get("type") == "Slur" and s.find("Slur") is not None)
        pm += sum(1 for t in staff.iter("StaffText") if t.findtext("text") == "P.M.")
        for t in staff.iter("Tempo"):
            # Beats a second, and the mark's text ("<sym>...</sym> = 180").
            bps = float(t.findtext("tempo"))
            tempo = "".join(t.find("text").itertext()).split("=")[-1].strip()
            if abs(bps * 60 - float(tempo)) > 1e-6:
                tempo = f"{tempo} (but {bps} beats a second)"
        for voice in staff.findall("Measure/voice"):
            for e in voice:
                if e.tag == "Rest":
                    events.append(("rest", e.findtext("durationType"), ()))
                elif e.tag == "Chord":
                    notes = e.findall("Note")
                    events.append(("chord", e.findtext("durationType"),
                                   tuple(sorted(int(n.findtext("pitch")) for n in notes))))
                    if number == 2:
                        # MuseScore counts strings from 0 at the top: string 1 is its 0.
                        places.extend((int(n.findtext("string")) + 1, int(n.findtext("fret"))) for n in notes)
        staves[number] = events
    return dict(kinds=kinds, lines=lines, tuning=tuning, staves=staves, measures=measures, tuplets=tuplets,
                heads=heads, slurs=slurs, places=places, pm=pm, tempo=tempo)


honours = False  # whether this MuseScore keeps the strings and frets given
for name in sys.argv[1:]:
    w = written(f"{name}.musicxml")
    r = read(f"{name}.mscx")
    tuning = next((t for t in TUNINGS if name.startswith(t + "-")), "e-standard")
    strings = TUNINGS[tuning]
    if w["tuning"] != strings or w["lines"] != str(len(strings)):
        fail(name, f"written with {w['lines']} TAB lines tuned {w['tuning']}, not {tuning}")
    if r["kinds"] != ["pitched", "tablature"] or r["lines"][1] != str(len(strings)):
        fail(name, f"staves read as {r['kinds']} with {r['lines']} lines")
    if r["tuning"] != strings:
        fail(name, f"tablature tuned {r['tuning']}, not {tuning}")
    if r["tempo"] != w["tempo"]:
        fail(name, f"tempo {r['tempo']}, written {w['tempo']}")
    if r["pm"] != w["pm"]:
        fail(name, f"{r['pm']} P.M. marks read, {w['pm']} written")
    for staff in (1, 2):
        if w["measures"] != 4 or r["measures"][staff] != 4:
            fail(name, f"staff {staff}: {r['measures'][staff]} measures read, {w['measures']} written")
        if r["staves"][staff] != w["staves"][staff]:
            diff = next(i for i, (a, b) in enumerate(zip(r["staves"][staff] + [None] * 99, w["staves"][staff] + [None] * 99)) if a != b)
            fail(name, f"staff {staff}: event {diff} read as {r['staves'][staff][diff:diff + 3]}, "
                       f"written {w['staves'][staff][diff:diff + 3]}")
        if r["tuplets"][staff] != w["tuplets"][staff]:
            fail(name, f"staff {staff}: {r['tuplets'][staff]} tuplets read, {w['tuplets'][staff]} written")
        if sorted(r["heads"][staff]) != sorted(w["heads"][staff]):
            fail(name, f"staff {staff}: heads read {r['heads'][staff]}, written {w['heads'][staff]}")
        if r["slurs"][staff] != w["slurs"][staff]:
            fail(name, f"staff {staff}: {r['slurs'][staff]} slurs read, {w['slurs'][staff]} written")
    agree = sum(a == b for a, b in zip(r["places"], w["places"]))
    print(f"{name}: {len(r['staves'][1])} events a staff, {w['tuplets'][1]} tuplets, {w['slurs'][1]} slurs, "
          f"{w['pm']} P.M.; strings and frets as written for {agree} of {len(w['places'])} TAB notes")
    if name.endswith("every-figure"):
        want = {"x": 1, "diamond": 1}
        for staff in (1, 2):
            for head, n in want.items():
                if r["heads"][staff].count(head) != n:
                    fail(name, f"staff {staff}: {r['heads'][staff].count(head)} {head} heads read")
            if r["slurs"][staff] != 2:
                fail(name, f"staff {staff}: {r['slurs'][staff]} slurs read under the hammer figure, not 2")
        if w["tuplets"][1] != 3:
            fail(name, f"{w['tuplets'][1]} tuplets written, not the sextuplet and two triplets")
    if name == "every-figure":
        # Its first sextuplet note A2 (written 57) is on the low string at fret 5: a reader that
        # keeps the given placement keeps it there, one that places notes itself moves it to the
        # open A string.
        honours = (6, 5) in r["places"]
        if not honours:
            print("this MuseScore places tablature notes itself (3.2 reads no <string> and <fret>, nor "
                  "<bend>, <hammer-on>, <pull-off> and <harmonic>): placements are not compared")
    if honours and r["places"] != w["places"]:
        fail(name, "strings and frets read differ from those written")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
EOF
