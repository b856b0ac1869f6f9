#include "generator/riff.h"

#include <gtest/gtest.h>

#include "generator/generator.h"

namespace riff {
namespace {

TEST(RiffJson, GeneratedRiffsRoundTripThroughTheSavedForm) {
  Random rng(8);
  Generator generator(rng);
  for (int i = 0; i < 2000; ++i) {
    const Riff& riff = generator.createNotes(Sliders{}, 1 + i % 20);
    const nlohmann::json saved = nlohmann::json::parse(toJson(riff).dump());
    ASSERT_EQ(riffFromJson(saved), riff);
  }
}

TEST(RiffJson, RejectsWhatIsNotARiffWithAMessageThatSaysWhy) {
  const std::string quarters =
      R"({"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},)"
      R"({"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},)"
      R"({"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1},)"
      R"({"note":64,"sleep":1},{"note":64,"sleep":1},{"note":64,"sleep":1})";
  const auto riff = [&](const std::string& first) { return "[" + first + "," + quarters + "]"; };
  struct Case {
    std::string json;
    std::string message;
  };
  const Case cases[] = {
      {R"({"note":52})", "a riff is a list of note events"},
      {"[]", "the riff has no events"},
      {riff(R"({"note":64,"sleep":1})"), "tempo missing"},
      {riff(R"({"note":64,"sleep":1,"tempo":100})"), "tempo must be 120 or 180"},
      {riff(R"({"note":64,"sleep":1,"tempo":4294967416})"), "tempo must be 120 or 180"},
      {riff(R"({"note":64,"sleep":1e300,"tempo":120})"), "is not a riff duration"},
      {riff(R"({"note":64,"sleep":1,"tempo":120,"bars":0})"), "bars must be a whole number"},
      {riff(R"({"note":64,"sleep":0.3,"tempo":120})"), "event 1: sleep 0.3 is not a riff duration"},
      {riff(R"({"note":89,"sleep":1,"tempo":120})"), "event 1: no pitch code 89"},
      {riff(R"({"note":"x","sleep":1,"tempo":120})"), "event 1: note must be a pitch code"},
      {riff(R"({"sleep":1,"tempo":120})"), "event 1: an event has a note and a sleep"},
      {R"([{"note":64,"sleep":1,"tempo":120}])", "the durations add up to 1"},
      {riff(R"({"note":64,"sleep":0.5,"tempo":120},{"note":64,"sleep":1})"),
       "event 2 crosses the boundary of beat 1"},
  };
  for (const Case& c : cases) {
    try {
      riffFromJson(nlohmann::json::parse(c.json));
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const RiffFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RiffJson, AcceptsEveryKnownCodeAndTheClosingTriplet) {
  nlohmann::json list = nlohmann::json::array();
  const nlohmann::json codes[] = {52, 88, 152, 188, 252, 288, 355, 360, 366, 452, 488, -1, "m", 60};
  for (const auto& c : codes) list.push_back({{"note", c}, {"sleep", 1}});
  list.push_back({{"note", 60}, {"sleep", 0.66}});
  list.push_back({{"note", 62}, {"sleep", 0.66}});
  list.push_back({{"note", 64}, {"sleep", 0.68}});
  list[0]["tempo"] = 180;
  list[0]["repeats"] = 2;
  const Riff riff = riffFromJson(list);
  EXPECT_EQ(riff.tempo, 180);
  EXPECT_EQ(riff.repeats, 2);  // kept as saved
  EXPECT_EQ(riff.bars, 4);
  EXPECT_EQ(riff.events.size(), 17u);
  EXPECT_EQ(riff.events[12].note, kMuted);
  for (int bad : {51, 89, 151, 189, 352, 400, 452 + 37, 500})
    EXPECT_FALSE(isKnownCode(static_cast<Code>(bad))) << bad;
}

}  // namespace
}  // namespace riff
