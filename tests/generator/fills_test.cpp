#include "generator/data_fills.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace riff {
namespace {

using PitchSet = std::set<int>;

const PitchSet kPentatonic = {52, 55, 57, 59, 62, 64, 67, 69, 71};
const PitchSet kNaturalMinor = {52, 54, 55, 57, 59, 60, 62, 64, 66, 67, 69, 71, 72};
const PitchSet kPhrygian = {52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72};
const PitchSet kPhrygianDominant = {52, 53, 56, 57, 59, 60, 62, 64, 65, 68, 69, 71, 72};
const PitchSet kDim7 = {52, 53, 56, 59, 62, 65, 68, 71};

// The two-string runs and the triplets may take either mode, but one cell never mixes them.
const std::vector<PitchSet> kMinorOrPhrygian = {kNaturalMinor, kPhrygian};

const std::vector<int> kSextuplets = {17, 17, 17, 17, 17, 15};
const std::vector<int> kQuarterTriplets = {66, 66, 68};

struct LibraryCase {
  FillLibraryId id;
  std::string name;
  int cellLength;
  int minCells;
  bool exactCount;               // the library holds exactly minCells cells
  std::vector<int> rhythm;       // the durations every cell must have; empty: any one-beat mix
  std::vector<PitchSet> scales;  // each cell fits one of these; empty: any pitch
};

const std::vector<LibraryCase>& libraryCases() {
  static const std::vector<LibraryCase> cases = {
      {FillLibraryId::pentFills, "pentFills", 100, 25, false, {}, {kPentatonic}},
      {FillLibraryId::highNatMinFills, "highNatMinFills", 100, 12, true, {}, {kNaturalMinor}},
      {FillLibraryId::natMinFills, "natMinFills", 100, 12, false, {}, {kNaturalMinor}},
      {FillLibraryId::phrFills, "phrFills", 100, 12, false, {}, {kPhrygian}},
      {FillLibraryId::phrDomFills, "phrDomFills", 100, 12, false, {}, {kPhrygianDominant}},
      {FillLibraryId::fDim7Fills, "fDim7Fills", 100, 8, true, {}, {kDim7}},
      {FillLibraryId::chromFills, "chromFills", 100, 12, false, {}, {}},
      {FillLibraryId::threeNPSFills, "threeNPSFills", 100, 12, false, kSextuplets, kMinorOrPhrygian},
      {FillLibraryId::tripletFills, "tripletFills", 200, 12, false, kQuarterTriplets, kMinorOrPhrygian},
  };
  return cases;
}

bool allowedCode(int c) {
  return (c >= 52 && c <= 72) || c == 355 || c == 360 || c == 366 || c == kRest || c == kMuted;
}

bool allowedDuration(int d) {
  static const std::set<int> durations = {100, 50, 25, 17, 15, 66, 68};
  return durations.count(d) > 0;
}

std::vector<int> codesOf(const FillCell& c) { return {c.notes.begin(), c.notes.begin() + c.tot}; }
std::vector<int> durationsOf(const FillCell& c) { return {c.sleep.begin(), c.sleep.begin() + c.tot}; }
std::vector<int> linksOf(const FillCell& c) { return {c.links.begin(), c.links.begin() + c.linkTot}; }

TEST(FillLibraries, EachIdGivesItsNamedLibraryWithEnoughCells) {
  ASSERT_EQ(static_cast<int>(libraryCases().size()), kFillLibraryCount);
  for (const LibraryCase& lc : libraryCases()) {
    const FillLibrary& lib = fillLibrary(lc.id);
    EXPECT_EQ(lib.name, lc.name);
    EXPECT_EQ(lib.cellLength, lc.cellLength) << lc.name;
    int existing = 0;
    for (int k = 1; k <= lib.tot(); ++k) existing += lib.has(k);
    if (lc.exactCount) {
      EXPECT_EQ(existing, lc.minCells) << lc.name;
    } else {
      EXPECT_GE(existing, lc.minCells) << lc.name;
    }
  }
}

TEST(FillLibraries, CellsFillTheirLengthWithAllowedCodesAndLinkOnlyToExistingCells) {
  for (const LibraryCase& lc : libraryCases()) {
    const FillLibrary& lib = fillLibrary(lc.id);
    for (int k = 1; k <= lib.tot(); ++k) {
      if (!lib.has(k)) continue;
      const FillCell& c = lib.at(k);
      SCOPED_TRACE(lc.name + " cell " + std::to_string(k));
      ASSERT_LE(c.tot, kMaxCellEvents);
      ASSERT_LE(c.linkTot, kMaxCellLinks);
      EXPECT_EQ(c.length(), lc.cellLength);
      if (!lc.rhythm.empty()) {
        EXPECT_EQ(durationsOf(c), lc.rhythm);
      }
      for (int d : durationsOf(c)) EXPECT_TRUE(allowedDuration(d)) << "duration " << d;
      for (int code : codesOf(c)) EXPECT_TRUE(allowedCode(code)) << "code " << code;
      // The chain always draws a successor, so a cell without links would stall it.
      EXPECT_GE(c.linkTot, 1);
      for (int link : linksOf(c)) EXPECT_TRUE(lib.has(link)) << "link " << link;
    }
  }
}

TEST(FillLibraries, PitchesStayInTheLibraryScale) {
  for (const LibraryCase& lc : libraryCases()) {
    if (lc.scales.empty()) continue;
    const FillLibrary& lib = fillLibrary(lc.id);
    for (int k = 1; k <= lib.tot(); ++k) {
      if (!lib.has(k)) continue;
      const std::vector<int> codes = codesOf(lib.at(k));
      bool fits = false;
      for (const PitchSet& scale : lc.scales) {
        bool all = true;
        for (int code : codes) {
          if (isPlain(static_cast<Code>(code)) && scale.count(code) == 0) all = false;
        }
        fits = fits || all;
      }
      EXPECT_TRUE(fits) << lc.name << " cell " << k << " leaves the scale";
    }
  }
}

TEST(FillLibraries, FixedCells) {
  struct Fixed {
    std::vector<int> notes;
    std::vector<int> links;
  };
  const Fixed dim7[] = {
      {{53, 56, 59, 62}, {2, 6}},    {{56, 59, 62, 65}, {3, 5}}, {{59, 62, 65, 68}, {4, 8}},
      {{62, 65, 68, 71}, {7}},       {{62, 59, 56, 53}, {2}},    {{65, 62, 59, 56}, {1, 3, 5}},
      {{68, 65, 62, 59}, {6, 5, 2}}, {{71, 68, 65, 62}, {7, 3}},
  };
  const FillLibrary& d = fillLibrary(FillLibraryId::fDim7Fills);
  ASSERT_EQ(d.tot(), 8);
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("fDim7Fills cell " + std::to_string(k));
    ASSERT_TRUE(d.has(k));
    EXPECT_EQ(codesOf(d.at(k)), dim7[k - 1].notes);
    EXPECT_EQ(durationsOf(d.at(k)), (std::vector<int>{25, 25, 25, 25}));
    EXPECT_EQ(linksOf(d.at(k)), dim7[k - 1].links);
  }

  const FillLibrary& h = fillLibrary(FillLibraryId::highNatMinFills);
  ASSERT_TRUE(h.has(1));
  ASSERT_TRUE(h.has(2));
  EXPECT_EQ(codesOf(h.at(1)), (std::vector<int>{64, 66, 67, 69}));
  EXPECT_EQ(durationsOf(h.at(1)), (std::vector<int>{25, 25, 25, 25}));
  EXPECT_EQ(linksOf(h.at(1)), (std::vector<int>{2, 3, 4, 5, 7, 8, 12}));
  const FillCell& second = h.at(2);
  ASSERT_GE(second.tot, 4);
  EXPECT_EQ(std::vector<int>(second.notes.begin(), second.notes.begin() + 4),
            (std::vector<int>{71, 72, 71, 69}));
  EXPECT_EQ(std::vector<int>(second.sleep.begin(), second.sleep.begin() + 4),
            (std::vector<int>{25, 25, 25, 25}));
}

}  // namespace
}  // namespace riff
