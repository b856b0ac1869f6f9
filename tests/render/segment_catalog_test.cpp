#include "render/segment_catalog.h"

#include <set>

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "instrument/segment.h"
#include "render/wav.h"

namespace riff {
namespace {

// The catalog is what the sample set records, so every name that generated riffs use must be
// in it. (The sample-set builder's own check runs a million riffs; this one a smaller count.)
TEST(SegmentCatalog, HoldsEveryNameGeneratedRiffsUse) {
  const std::vector<std::string> all = fullSegmentCatalog();
  const std::set<std::string> catalog(all.begin(), all.end());
  ASSERT_EQ(catalog.size(), all.size());
  Random sliders(3);
  Random rng(4);
  Generator generator(rng);
  std::set<std::string> used;
  for (int i = 0; i < 30000; ++i) {
    const Sliders s = anySliders(sliders);
    for (const SegmentUse& u : segmentPlan(generator.createNotes(s, 1 + i % 30))) {
      ASSERT_TRUE(catalog.contains(u.name)) << u.name << " in riff " << i;
      used.insert(u.name);
    }
  }
  // Most of the catalog is in use: it is not padded with names riffs never need.
  EXPECT_GT(used.size(), catalog.size() * 9 / 10);
}

TEST(SegmentCatalog, NamesParseAndLastWhatASegmentCanLast) {
  for (int tempo : {120, 180}) {
    for (const std::string& name : segmentCatalog(tempo)) {
      const auto recipe = parseSegmentName(name);
      ASSERT_TRUE(recipe.has_value()) << name;
      EXPECT_EQ(recipe->tempo, tempo);
      EXPECT_EQ(segmentName(*recipe), name);
      const int length = recipe->length();
      EXPECT_TRUE(length == 100 || length == 50 || length == 66 || length == 134) << name;
    }
  }
}

}  // namespace
}  // namespace riff
