#include "generator/data_fills.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "generator/riff_shape.h"

namespace riff {
namespace {

// Written guitar pitches: 52 open low E, 57 open A, 62 open D, 67 open G, 71 open B.
// Harmonics are 300 + the pitch where they are touched (kHarmonics): 355, 360 and 366.
// Each cell's links are the cells that continue its line: a cell ending high leads to cells
// that start near there, a cell ending on the low E leads back to pedal figures or climbs.

// E minor pentatonic.
constexpr FillCell pentCells[] = {
    cell({52, 55, 57, 59}, {25, 25, 25, 25}, {2, 3, 13, 18, 20}),          // 1 climb off the root
    cell({59, 57, 55, 52}, {25, 25, 25, 25}, {1, 9, 10, 14, 24}),          // 2 back down to the root
    cell({57, 59, 62, 64}, {25, 25, 25, 25}, {4, 5, 12, 17, 19}),          // 3
    cell({64, 62, 59, 57}, {25, 25, 25, 25}, {3, 13, 16, 21, 26}),         // 4
    cell({62, 64, 67, 69}, {25, 25, 25, 25}, {6, 7, 8, 25}),               // 5
    cell({69, 67, 64, 62}, {25, 25, 25, 25}, {4, 5, 17, 20}),              // 6
    cell({67, 69, 71, 69}, {25, 25, 25, 25}, {6, 8, 22, 25}),              // 7 turn at the top
    cell({71, 69, 67, 64}, {25, 25, 25, 25}, {4, 12, 17, 19, 20}),         // 8
    cell({52, 59, 52, 62}, {25, 25, 25, 25}, {4, 5, 12, 20}),              // 9 pedal
    cell({52, 57, 52, 59}, {25, 25, 25, 25}, {2, 3, 13, 18}),              // 10 pedal
    cell({52, 55, 52, 57}, {25, 25, 25, 25}, {3, 16, 18, 26}),             // 11 pedal
    cell({64, 64, 62, 64}, {25, 25, 25, 25}, {4, 5, 17, 19}),              // 12 repeated picking
    cell({59, 59, 57, 59}, {25, 25, 25, 25}, {2, 3, 18, 20}),              // 13 repeated picking
    cell({52, 52, kMuted, 52}, {25, 25, 25, 25}, {1, 9, 11, 15, 23, 24}),  // 14 chugs
    cell({52, 62, 55, 64}, {25, 25, 25, 25}, {4, 12, 17, 19}),             // 15 string skipping
    cell({57, 64, 59, 67}, {25, 25, 25, 25}, {6, 7, 19, 25}),              // 16 string skipping
    cell({64, 64, 62, 59}, {25, 25, 25, 25}, {2, 3, 13, 18}),              // 17
    cell({59, 59, 57, 55}, {25, 25, 25, 25}, {1, 11, 21, 23, 26}),         // 18
    cell({67, 64, 62, 64}, {25, 25, 25, 25}, {4, 12, 17, 20}),             // 19
    cell({62, 59, 62, 64}, {25, 25, 25, 25}, {5, 12, 17, 19}),             // 20
    cell({55, 57, 55, 52}, {25, 25, 25, 25}, {1, 10, 14, 15, 24}),         // 21
    cell({71, 69, kRest, kRest}, {25, 25, 25, 25}, {6, 7, 9, 14, 25}),     // 22 stab and stop
    cell({355, 355, 52, 52}, {25, 25, 25, 25}, {1, 9, 11, 14, 24}),        // 23 harmonic, chugs
    cell({52, 52, 55, 57}, {25, 25, 25, 25}, {3, 16, 21, 26}),             // 24
    cell({69, 71, 69, 67}, {25, 25, 25, 25}, {6, 7, 8, 19}),               // 25
    cell({57, 55, 52, kMuted}, {25, 25, 25, 25}, {1, 9, 10, 14, 23}),      // 26 down into a mute
};

// E natural minor, high register.
constexpr FillCell highNatMinCells[] = {
    cell({64, 66, 67, 69}, {25, 25, 25, 25}, {2, 3, 4, 5, 7, 8, 12}),  // 1
    cell({71, 72, 71, 69}, {25, 25, 25, 25}, {3, 7, 8, 10, 11}),       // 2
    cell({69, 67, 66, 64}, {25, 25, 25, 25}, {1, 6, 9, 10, 12}),       // 3
    cell({67, 69, 71, 72}, {25, 25, 25, 25}, {2, 5, 7, 8}),            // 4 climb to the top
    cell({72, 71, 69, 67}, {25, 25, 25, 25}, {3, 4, 10, 11, 12}),      // 5
    cell({62, 64, 66, 67}, {25, 25, 25, 25}, {4, 7, 10, 11, 12}),      // 6
    cell({69, 71, 69, 67}, {25, 25, 25, 25}, {1, 4, 6, 10, 12}),       // 7
    cell({71, 69, 67, 66}, {25, 25, 25, 25}, {1, 4, 9, 10, 12}),       // 8
    cell({64, 71, 64, 72}, {25, 25, 25, 25}, {2, 5, 7, 8}),            // 9 pedal on the E
    cell({67, 67, 66, 64}, {25, 25, 25, 25}, {1, 6, 9, 12}),           // 10
    cell({69, 69, 67, 69}, {25, 25, 25, 25}, {2, 3, 5, 7, 8}),         // 11 repeated picking
    cell({66, 67, 69, 71}, {25, 25, 25, 25}, {2, 3, 5, 8, 11}),        // 12
};

// E natural minor, low to middle register.
constexpr FillCell natMinCells[] = {
    cell({52, 54, 55, 57}, {25, 25, 25, 25}, {2, 3, 5, 10, 16}),       // 1 climb off the root
    cell({57, 55, 54, 52}, {25, 25, 25, 25}, {1, 7, 8, 9, 12}),        // 2 back down to the root
    cell({55, 57, 59, 60}, {25, 25, 25, 25}, {4, 5, 13, 14}),          // 3
    cell({60, 59, 57, 55}, {25, 25, 25, 25}, {2, 3, 8, 10, 16}),       // 4
    cell({59, 60, 62, 64}, {25, 25, 25, 25}, {6, 11, 14, 15}),         // 5
    cell({64, 62, 60, 59}, {25, 25, 25, 25}, {2, 4, 5, 7, 13}),        // 6
    cell({52, 60, 52, 59}, {25, 25, 25, 25}, {3, 4, 5, 13}),           // 7 pedal
    cell({52, 55, 52, 54}, {25, 25, 25, 25}, {1, 3, 10, 16}),          // 8 pedal
    cell({52, 62, 52, 60}, {25, 25, 25, 25}, {4, 5, 13, 14}),          // 9 pedal
    cell({55, 55, 54, 55}, {25, 25, 25, 25}, {1, 2, 3, 12, 16}),       // 10 repeated picking
    cell({64, 64, 62, 60}, {25, 25, 25, 25}, {4, 5, 6, 13}),           // 11
    cell({52, kMuted, 52, 55}, {25, 25, 25, 25}, {2, 3, 10, 16}),      // 12 chugs
    cell({360, 360, 59, 57}, {25, 25, 25, 25}, {2, 3, 5, 9, 10, 16}),  // 13 harmonic, then down
    cell({62, 64, 66, 67}, {25, 25, 25, 25}, {6, 11, 15}),             // 14
    cell({67, 66, 64, 62}, {25, 25, 25, 25}, {4, 5, 11, 14}),          // 15
    cell({55, 60, 57, 62}, {25, 25, 25, 25}, {5, 6, 14, 15}),          // 16 string skipping
};

// E Phrygian: the F a half step over the root gives the dark pull.
constexpr FillCell phrCells[] = {
    cell({52, 53, 52, 53}, {25, 25, 25, 25}, {2, 4, 10, 14, 16}),    // 1 root and flat second
    cell({52, 53, 55, 57}, {25, 25, 25, 25}, {3, 6, 9, 15, 16}),     // 2
    cell({57, 55, 53, 52}, {25, 25, 25, 25}, {1, 2, 4, 5, 10}),      // 3
    cell({52, 60, 52, 59}, {25, 25, 25, 25}, {3, 6, 9, 15}),         // 4 pedal
    cell({52, 65, 52, 64}, {25, 25, 25, 25}, {7, 8, 11}),            // 5 pedal, string skipping
    cell({59, 60, 62, 64}, {25, 25, 25, 25}, {7, 8, 11, 12}),        // 6
    cell({64, 65, 64, 62}, {25, 25, 25, 25}, {6, 8, 9, 11}),         // 7
    cell({65, 64, 62, 60}, {25, 25, 25, 25}, {4, 6, 9, 15}),         // 8
    cell({60, 59, 57, 55}, {25, 25, 25, 25}, {2, 3, 14, 16}),        // 9
    cell({53, 53, 52, kMuted}, {25, 25, 25, 25}, {1, 2, 4, 5, 14}),  // 10
    cell({64, 65, 67, 69}, {25, 25, 25, 25}, {8, 12, 13}),           // 11
    cell({69, 67, 65, 64}, {25, 25, 25, 25}, {7, 8, 11}),            // 12
    cell({71, 72, 71, 67}, {25, 25, 25, 25}, {8, 11, 12}),           // 13
    cell({355, 355, 53, 52}, {25, 25, 25, 25}, {1, 2, 4, 5, 10}),    // 14 harmonic, then down
    cell({59, 59, 60, 59}, {25, 25, 25, 25}, {3, 6, 8, 9}),          // 15 repeated picking
    cell({55, 53, 52, kRest}, {25, 25, 25, 25}, {1, 4, 5, 10, 14}),  // 16 down and stop
};

// E Phrygian dominant: G# and the augmented second F to G#.
constexpr FillCell phrDomCells[] = {
    cell({52, 53, 56, 57}, {25, 25, 25, 25}, {2, 5, 6, 13}),          // 1 climb off the root
    cell({57, 56, 53, 52}, {25, 25, 25, 25}, {1, 3, 4, 11, 14}),      // 2 back down to the root
    cell({52, 56, 52, 57}, {25, 25, 25, 25}, {2, 5, 7, 13}),          // 3 pedal
    cell({52, 60, 52, 59}, {25, 25, 25, 25}, {5, 6, 7, 13}),          // 4 pedal
    cell({56, 57, 59, 60}, {25, 25, 25, 25}, {4, 6, 7, 15}),          // 5
    cell({60, 59, 57, 56}, {25, 25, 25, 25}, {2, 5, 11, 13}),         // 6
    cell({59, 60, 62, 64}, {25, 25, 25, 25}, {8, 12, 15}),            // 7
    cell({64, 65, 68, 69}, {25, 25, 25, 25}, {9, 10, 16}),            // 8
    cell({69, 68, 65, 64}, {25, 25, 25, 25}, {7, 8, 12, 15}),         // 9
    cell({72, 71, 69, 68}, {25, 25, 25, 25}, {9, 15, 16}),            // 10
    cell({53, 56, 53, 52}, {25, 25, 25, 25}, {1, 3, 4, 14}),          // 11
    cell({64, 64, 65, 64}, {25, 25, 25, 25}, {7, 8, 15}),             // 12
    cell({56, 56, 57, 56}, {25, 25, 25, 25}, {1, 2, 5, 11}),          // 13 repeated picking
    cell({52, kMuted, 52, 53}, {25, 25, 25, 25}, {1, 3, 5, 11, 13}),  // 14 chugs
    cell({65, 64, 62, 60}, {25, 25, 25, 25}, {4, 5, 6, 7}),           // 15
    cell({68, 64, 59, 56}, {25, 25, 25, 25}, {2, 5, 11, 13}),         // 16 E major arpeggio down
};

// Diminished-seventh runs on F G# B D, up and down.
constexpr FillCell dim7Cells[] = {
    cell({53, 56, 59, 62}, {25, 25, 25, 25}, {2, 6}),     // 1
    cell({56, 59, 62, 65}, {25, 25, 25, 25}, {3, 5}),     // 2
    cell({59, 62, 65, 68}, {25, 25, 25, 25}, {4, 8}),     // 3
    cell({62, 65, 68, 71}, {25, 25, 25, 25}, {7}),        // 4
    cell({62, 59, 56, 53}, {25, 25, 25, 25}, {2}),        // 5
    cell({65, 62, 59, 56}, {25, 25, 25, 25}, {1, 3, 5}),  // 6
    cell({68, 65, 62, 59}, {25, 25, 25, 25}, {6, 5, 2}),  // 7
    cell({71, 68, 65, 62}, {25, 25, 25, 25}, {7, 3}),     // 8
};

// Chromatic runs, climbs from the low E, and enclosures (above, below, then the target).
constexpr FillCell chromCells[] = {
    cell({52, 53, 54, 55}, {25, 25, 25, 25}, {2, 7, 8, 13}),           // 1 climb from the low E
    cell({56, 57, 58, 59}, {25, 25, 25, 25}, {3, 7, 11, 15}),          // 2
    cell({60, 61, 62, 63}, {25, 25, 25, 25}, {4, 6, 11, 12}),          // 3
    cell({64, 65, 66, 67}, {25, 25, 25, 25}, {5, 12, 16}),             // 4
    cell({67, 66, 65, 64}, {25, 25, 25, 25}, {6, 12, 15}),             // 5
    cell({63, 62, 61, 60}, {25, 25, 25, 25}, {3, 7, 11}),              // 6
    cell({59, 58, 57, 56}, {25, 25, 25, 25}, {2, 8, 11, 13}),          // 7
    cell({55, 54, 53, 52}, {25, 25, 25, 25}, {1, 9, 10, 14}),          // 8
    cell({52, 53, 52, 54}, {25, 25, 25, 25}, {1, 2, 8}),               // 9 pedal creeping up
    cell({52, 58, 52, 59}, {25, 25, 25, 25}, {3, 7, 11}),              // 10 pedal
    cell({60, 58, 59, 59}, {25, 25, 25, 25}, {3, 7, 15}),              // 11 enclosing the B
    cell({65, 63, 64, 64}, {25, 25, 25, 25}, {4, 5, 6}),               // 12 enclosing the E
    cell({57, 58, 57, 56}, {25, 25, 25, 25}, {1, 2, 7, 8}),            // 13
    cell({52, kMuted, 53, kMuted}, {25, 25, 25, 25}, {1, 9, 10, 13}),  // 14 chugs
    cell({62, 61, 60, 59}, {25, 25, 25, 25}, {3, 7, 11}),              // 15
    cell({68, 69, 70, 71}, {25, 25, 25, 25}, {5, 17, 18}),             // 16
    cell({72, 71, 70, 69}, {25, 25, 25, 25}, {5, 16, 18}),             // 17
    cell({71, 70, 69, 68}, {25, 25, 25, 25}, {4, 5, 16}),              // 18
};

// Three notes per string as sextuplets: cells 1 to 8 in E natural minor, 9 to 14 in E Phrygian.
constexpr FillCell threeNpsCells[] = {
    cell({52, 54, 55, 57, 59, 60}, {17, 17, 17, 17, 17, 15}, {2, 3, 6}),       // 1 up from the low E
    cell({57, 59, 60, 62, 64, 66}, {17, 17, 17, 17, 17, 15}, {3, 5, 7}),       // 2
    cell({62, 64, 66, 67, 69, 71}, {17, 17, 17, 17, 17, 15}, {4, 8, 12}),      // 3
    cell({71, 69, 67, 66, 64, 62}, {17, 17, 17, 17, 17, 15}, {3, 6, 14}),      // 4 down from the B
    cell({66, 64, 62, 60, 59, 57}, {17, 17, 17, 17, 17, 15}, {1, 6, 9}),       // 5
    cell({60, 59, 57, 55, 54, 52}, {17, 17, 17, 17, 17, 15}, {1, 2, 9, 10}),   // 6
    cell({64, 66, 67, 69, 71, 72}, {17, 17, 17, 17, 17, 15}, {4, 8, 12}),      // 7
    cell({72, 71, 69, 67, 66, 64}, {17, 17, 17, 17, 17, 15}, {5, 6, 13}),      // 8
    cell({52, 53, 55, 57, 59, 60}, {17, 17, 17, 17, 17, 15}, {10, 11, 14}),    // 9
    cell({57, 59, 60, 62, 64, 65}, {17, 17, 17, 17, 17, 15}, {11, 12, 13}),    // 10
    cell({62, 64, 65, 67, 69, 71}, {17, 17, 17, 17, 17, 15}, {4, 8, 12}),      // 11
    cell({71, 69, 67, 65, 64, 62}, {17, 17, 17, 17, 17, 15}, {6, 13, 14}),     // 12
    cell({65, 64, 62, 60, 59, 57}, {17, 17, 17, 17, 17, 15}, {1, 9, 10, 14}),  // 13
    cell({60, 59, 57, 55, 53, 52}, {17, 17, 17, 17, 17, 15}, {1, 9, 10}),      // 14
};

// Quarter-note triplets across two beats, in E natural minor or E Phrygian.
constexpr FillCell tripletCells[] = {
    cell({64, 62, 59}, {66, 66, 68}, {4, 6, 14, 15}),    // 1
    cell({52, 64, 52}, {66, 66, 68}, {3, 5, 7, 9}),      // 2 octaves on E
    cell({355, 360, 366}, {66, 66, 68}, {1, 12, 13}),    // 3 harmonics
    cell({59, 62, 64}, {66, 66, 68}, {1, 8, 12}),        // 4
    cell({52, 55, 57}, {66, 66, 68}, {6, 7, 14, 15}),    // 5
    cell({57, 55, 52}, {66, 66, 68}, {2, 5, 9, 10}),     // 6
    cell({55, 67, 55}, {66, 66, 68}, {5, 6, 14}),        // 7 octaves on G
    cell({69, 67, 64}, {66, 66, 68}, {1, 4, 12}),        // 8
    cell({53, 52, 53}, {66, 66, 68}, {2, 5, 10}),        // 9 flat second against the root
    cell({52, kMuted, 52}, {66, 66, 68}, {2, 3, 5, 9}),  // 10 chugs
    cell({71, 67, 64}, {66, 66, 68}, {1, 8, 12}),        // 11 E minor arpeggio down
    cell({62, 64, 67}, {66, 66, 68}, {3, 8, 11, 13}),    // 12
    cell({67, 69, 71}, {66, 66, 68}, {1, 8, 11}),        // 13
    cell({59, 71, 59}, {66, 66, 68}, {1, 4, 6, 15}),     // 14 octaves on B
    cell({60, 59, 57}, {66, 66, 68}, {5, 6, 7, 14}),     // 15
};

// Compile-time checks of the tables.

constexpr bool allowedCode(Code c) {
  return (c >= 52 && c <= 72) || isHarmonic(c) || c == kRest || c == kMuted;
}

constexpr bool allowedDuration(int d) {
  for (int k : {100, 50, 25, 17, 15, 66, 68}) {
    if (d == k) return true;
  }
  return false;
}

// Every cell exists, fills `length`, uses allowed codes and durations, and links only to
// cells of its own table (at least one, since the chain always draws a successor).
template <std::size_t N>
constexpr bool wellFormed(const FillCell (&cells)[N], int length) {
  for (const FillCell& c : cells) {
    if (!c.exists() || c.length() != length || c.linkTot == 0) return false;
    for (int i = 0; i < c.tot; ++i) {
      if (!allowedCode(c.notes[i]) || !allowedDuration(c.sleep[i])) return false;
    }
    for (int i = 0; i < c.linkTot; ++i) {
      if (c.links[i] < 1 || c.links[i] > N || !cells[c.links[i] - 1].exists()) return false;
    }
  }
  return true;
}

// Every cell plays exactly this rhythm.
template <std::size_t N>
constexpr bool timedAs(const FillCell (&cells)[N], std::initializer_list<int> rhythm) {
  for (const FillCell& c : cells) {
    if (c.tot != static_cast<int>(rhythm.size())) return false;
    int i = 0;
    for (int d : rhythm) {
      if (c.sleep[i++] != d) return false;
    }
  }
  return true;
}

// A set of plain pitches 52..72 as a bit mask.
constexpr std::uint32_t pitchSet(std::initializer_list<int> pitches) {
  std::uint32_t mask = 0;
  for (int p : pitches) mask |= std::uint32_t{1} << (p - 52);
  return mask;
}

constexpr std::uint32_t kPentatonic = pitchSet({52, 55, 57, 59, 62, 64, 67, 69, 71});
constexpr std::uint32_t kNaturalMinor = pitchSet({52, 54, 55, 57, 59, 60, 62, 64, 66, 67, 69, 71, 72});
constexpr std::uint32_t kPhrygian = pitchSet({52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72});
constexpr std::uint32_t kPhrygianDominant = pitchSet({52, 53, 56, 57, 59, 60, 62, 64, 65, 68, 69, 71, 72});
constexpr std::uint32_t kDim7 = pitchSet({52, 53, 56, 59, 62, 65, 68, 71});

// Every cell keeps its plain pitches inside one of the scales (a cell never mixes two).
template <std::size_t N>
constexpr bool inScales(const FillCell (&cells)[N], std::initializer_list<std::uint32_t> scales) {
  for (const FillCell& c : cells) {
    bool fits = false;
    for (std::uint32_t scale : scales) {
      bool all = true;
      for (int i = 0; i < c.tot; ++i) {
        if (isPlain(c.notes[i]) && !(scale & (std::uint32_t{1} << (c.notes[i] - 52)))) all = false;
      }
      fits = fits || all;
    }
    if (!fits) return false;
  }
  return true;
}

// Ordinary fill cells are one beat of four sixteenths; only the sextuplet and triplet libraries
// have rhythms of their own.
constexpr std::initializer_list<int> kSixteenths = {kSixteenth, kSixteenth, kSixteenth, kSixteenth};
static_assert(timedAs(pentCells, kSixteenths) && timedAs(highNatMinCells, kSixteenths) &&
              timedAs(natMinCells, kSixteenths) && timedAs(phrCells, kSixteenths) &&
              timedAs(phrDomCells, kSixteenths) && timedAs(dim7Cells, kSixteenths) &&
              timedAs(chromCells, kSixteenths));
static_assert(kSixteenths.size() * kSixteenth == kBeatLength);

static_assert(wellFormed(pentCells, kBeatLength) && inScales(pentCells, {kPentatonic}));
static_assert(wellFormed(highNatMinCells, kBeatLength) && inScales(highNatMinCells, {kNaturalMinor}));
static_assert(wellFormed(natMinCells, kBeatLength) && inScales(natMinCells, {kNaturalMinor}));
static_assert(wellFormed(phrCells, kBeatLength) && inScales(phrCells, {kPhrygian}));
static_assert(wellFormed(phrDomCells, kBeatLength) && inScales(phrDomCells, {kPhrygianDominant}));
static_assert(wellFormed(dim7Cells, kBeatLength) && inScales(dim7Cells, {kDim7}));
static_assert(wellFormed(chromCells, kBeatLength));
static_assert(wellFormed(threeNpsCells, kBeatLength) && inScales(threeNpsCells, {kNaturalMinor, kPhrygian}));
static_assert(timedAs(threeNpsCells, {17, 17, 17, 17, 17, 15}));
static_assert(wellFormed(tripletCells, 2 * kBeatLength) &&
              inScales(tripletCells, {kNaturalMinor, kPhrygian}));
static_assert(timedAs(tripletCells, {kClosingTriplet[0], kClosingTriplet[1], kClosingTriplet[2]}));

static_assert(std::size(pentCells) >= 25);
static_assert(std::size(highNatMinCells) == 12);
static_assert(std::size(dim7Cells) == 8);
static_assert(std::size(natMinCells) >= 12 && std::size(phrCells) >= 12 && std::size(phrDomCells) >= 12 &&
              std::size(chromCells) >= 12 && std::size(threeNpsCells) >= 12 && std::size(tripletCells) >= 12);

constexpr FillLibrary kPent{"pentFills", pentCells, kBeatLength};
constexpr FillLibrary kHighNatMin{"highNatMinFills", highNatMinCells, kBeatLength};
constexpr FillLibrary kNatMin{"natMinFills", natMinCells, kBeatLength};
constexpr FillLibrary kPhr{"phrFills", phrCells, kBeatLength};
constexpr FillLibrary kPhrDom{"phrDomFills", phrDomCells, kBeatLength};
constexpr FillLibrary kDim7Library{"fDim7Fills", dim7Cells, kBeatLength};
constexpr FillLibrary kChrom{"chromFills", chromCells, kBeatLength};
constexpr FillLibrary kThreeNps{"threeNPSFills", threeNpsCells, kBeatLength};
constexpr FillLibrary kTriplet{"tripletFills", tripletCells, 2 * kBeatLength};

}  // namespace

const FillLibrary& fillLibrary(FillLibraryId id) {
  switch (id) {
    case FillLibraryId::pentFills: return kPent;
    case FillLibraryId::highNatMinFills: return kHighNatMin;
    case FillLibraryId::natMinFills: return kNatMin;
    case FillLibraryId::phrFills: return kPhr;
    case FillLibraryId::phrDomFills: return kPhrDom;
    case FillLibraryId::fDim7Fills: return kDim7Library;
    case FillLibraryId::chromFills: return kChrom;
    case FillLibraryId::threeNPSFills: return kThreeNps;
    case FillLibraryId::tripletFills: return kTriplet;
  }
  return kPent;  // not reached for a valid id
}

}  // namespace riff
