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
      {riff(R"({"note":64,"sleep":1,"tempo":120,"bars":0})"), "event 1: bars 0 is not from 1 to 1000"},
      {riff(R"({"note":64,"sleep":1,"tempo":120,"repeats":1.5})"),
       "event 1: repeats 1.5 is not a whole number"},
      {riff(R"({"note":64,"sleep":1,"tempo":120,"repeats":18446744073709551615})"),
       "event 1: repeats 18446744073709551615 is not from 1 to 1000"},
      {riff(R"({"note":64,"sleep":1,"tempo":120,"bars":"4"})"), "event 1: bars \"4\" is not a number"},
      {riff(R"({"note":64,"sleep":1,"tempo":120.5})"), "event 1: tempo must be 120 or 180, not 120.5"},
      {riff(R"({"note":64,"sleep":1,"tempo":"120"})"), "event 1: tempo \"120\" is not a number"},
      {riff(R"({"note":18446744073709551615,"sleep":1,"tempo":120})"),
       "event 1: no pitch code 18446744073709551615"},
      {riff(R"({"note":-9223372036854775808,"sleep":1,"tempo":120})"),
       "event 1: no pitch code -9223372036854775808"},
      {riff(R"({"note":4294967360,"sleep":1,"tempo":120})"), "event 1: no pitch code 4294967360"},
      {riff(R"({"note":64.5,"sleep":1,"tempo":120})"), "event 1: no pitch code 64.5"},
      {riff(R"({"note":1e300,"sleep":1,"tempo":120})"), "event 1: no pitch code 1e+300"},
      {riff(R"({"note":64,"sleep":-1,"tempo":120})"), "event 1: sleep -1 is not a riff duration"},
      {riff(R"({"note":64,"sleep":18446744073709551615,"tempo":120})"),
       "event 1: sleep 18446744073709551615 is not a riff duration"},
      {riff(R"({"note":64,"sleep":0.3,"tempo":120})"), "event 1: sleep 0.3 is not a riff duration"},
      {riff(R"({"note":89,"sleep":1,"tempo":120})"), "event 1: no pitch code 89"},
      {riff(R"({"note":"x","sleep":1,"tempo":120})"),
       "event 1: note \"x\" must be a pitch code, -1 or \"m\""},
      {riff(R"({"note":null,"sleep":1,"tempo":120})"), "event 1: note null must be a pitch code"},
      {riff(R"({"sleep":1,"tempo":120})"), "event 1: an event has a note and a sleep"},
      {R"([{"note":64,"sleep":1,"tempo":120}])", "the durations add up to 1"},
      {riff(R"({"note":64,"sleep":0.5,"tempo":120},{"note":64,"sleep":1})"),
       "event 2 crosses the boundary of beat 1"},
      // 0.66 and 0.68 belong to the closing triplet alone: the renderer could not place them.
      {riff(R"({"note":64,"sleep":0.66,"tempo":120},{"note":64,"sleep":0.34})"),
       "event 1: a sleep of 0.66 belongs only to the closing triplet 0.66, 0.66, 0.68 on beats 15 and 16"},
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
  Riff riff = riffFromJson(list);
  EXPECT_EQ(riff.tempo, 180);
  EXPECT_EQ(riff.repeats, 2);  // kept as saved
  EXPECT_EQ(riff.bars, 4);
  EXPECT_EQ(riff.events.size(), 17u);
  EXPECT_EQ(riff.events[12].note, kMuted);
  // Whole numbers may be written with a point.
  list[0]["tempo"] = 120.0;
  list[0]["bars"] = 8.0;
  list[1]["note"] = 88.0;
  riff = riffFromJson(list);
  EXPECT_EQ(riff.tempo, 120);
  EXPECT_EQ(riff.bars, 8);
  EXPECT_EQ(riff.events[1].note, 88);
  for (int bad : {51, 89, 151, 189, 352, 400, 452 + 37, 500})
    EXPECT_FALSE(isKnownCode(static_cast<Code>(bad))) << bad;
}

}  // namespace
}  // namespace riff
