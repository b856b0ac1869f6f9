// Which scale of the scale table a riff's notes belong to, found from the notes themselves, so
// that a riff read from a code or a favourite is named as a riff just made.
#pragma once

#include "generator/riff.h"
#include "style/scales.h"

namespace riff {

// The first scale of the table, in its order from the plainest to the most exotic but with
// Chromatic no maj3 and Chromatic taken last, that holds the pitch class of every note the riff
// plays: plain and bent notes and the roots of its power chords. Chugs (the root E, in every
// scale), the bass line on the low string, harmonics, muted hits and rests do not count. A riff
// of chugs alone is in Minor Pentatonic; Chromatic holds every riff. A riff whose notes fit a
// plainer scale than the one it was composed in is named by the plainer one; so Pentatonic add9
// and Dim7 on F, whose notes Natural Minor and Phrygian Dominant hold, never name a riff.
ScaleId scaleOfRiff(const Riff& riff);

}  // namespace riff
