// The riff as a MusicXML 4.0 score for notation programs: one part, "Electric Guitar", on two
// staves, a standard staff and a tablature staff with a line a string, four measures of 4/4,
// played on a tuning (E standard unless told).
//
//  - kMusicXmlDivisions to a quarter: every riff duration is a whole number of them (sixteenths
//    3, sextuplets 2, eighth-note triplets 4, the closing triplet 8); an event lasts from its
//    start to the next one's, each start rounded to the nearest division from its beat group's
//    start, so that every measure holds exactly four quarters on each staff;
//  - the key signature of the riff's minor key: E minor, or on another tuning the minor key of
//    its lowest open string (keyName), its notes spelt with flats in a key with flats;
//  - staff 1: treble clef an octave down (guitar music is written an octave above its sound),
//    so each pitch is written where the riff's code puts it, moved down by the tuning's distance
//    (and, for the one-finger power chord, with its octave); voice 1;
//  - staff 2: TAB, a line a string tuned as the tuning's open strings (E standard: E2 A2 D3 G3
//    B3 E4, line 1 the lowest), every note with the string and fret the on-screen tab shows it at
//    (layoutTableFor) moved onto the tuning (onTuning, powerChordOn, harmonicOn, mutedStringsOn);
//    voice 5, after a backup of the whole measure;
//  - rests on both staves; sixteenths, eighths and quarters as such; sextuplets as sixteenths
//    6 in the time of 4, eighth-note triplets 3 in 2, the closing triplet as quarters 3 in 2;
//    beams over the eighths and shorter of a beat;
//  - a power chord as its root and, as chord notes, the fifth one string higher and, in the
//    one-finger shape of a drop tuning, the octave at the same fret; a bend with a
//    bend-alter of 0.5; the hammer figure as hammer-on "H" from its first note to the second and
//    pull-off "P" from the second to the third, each under a slur, all three on the picked
//    note's string; a natural harmonic at its string and fret (the touching pitch) with a
//    diamond head; a muted hit as an x head on the open low string; "P.M." below staff 1 over
//    each run of chugs (and bass chugs) within a measure;
//  - the tempo as a metronome mark and a sound tempo in the first measure.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

inline constexpr int kMusicXmlDivisions = 12;

// The whole document (XML declaration, the 4.0 partwise DOCTYPE, the score), the same bytes for
// the same riff and title. The title is escaped. Never fails: the riff's beats are those
// riffBeats finds (a riff whose shape has a problem is written up to its first fault and rests
// fill its remaining beats), a code isKnownCode does not hold is a rest, and a tempo outside 20
// to 1000 beats a minute is written as 120. Repeats are not written out. E standard gives the
// same bytes as ever.
std::string musicXml(const Riff& riff, const Tuning& tuning, std::string_view title = "riffgen riff");
// On E standard.
std::string musicXml(const Riff& riff, std::string_view title = "riffgen riff");

// Writes musicXml(riff, tuning, title) to `path` whole (temporary file, then rename); false, with
// no file left behind, when it cannot be written. The tuning may come before or after the title.
bool writeMusicXml(const Riff& riff, const std::filesystem::path& path,
                   std::string_view title = "riffgen riff", const Tuning& tuning = eStandard());
bool writeMusicXml(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning,
                   std::string_view title = "riffgen riff");

}  // namespace riff
