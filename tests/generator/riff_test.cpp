/*
 * Tests the saved JSON form of a riff and the rules a riff must meet. toJson writes a riff,
 * riffFromJson reads it back or throws RiffFormatError with a message, and riffProblem gives its
 * verdict on a Riff without any JSON. Generated riffs must survive the round trip, and
 * hand-written JSON must be refused with the right words. Randomly damaged riffs must get the same
 * text from both checks. The random sources have constant seeds, so a failing case can be
 * repeated.
 */
#include "generator/riff.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"

namespace riff {
namespace {

TEST(RiffJson, GeneratedRiffsRoundTripThroughTheSavedForm) {
  Random rng(8);
  Generator generator(rng);
  for (int i = 0; i < 2000; ++i) {
    const Riff& riff = generator.createNotes(Sliders{}, 1 + i % 20);
    // Going through text and not just the json value also tests the number format: a sleep held as
    // 66 hundredths is read from 0.66 and must come back as exactly 66.
    const nlohmann::json saved = nlohmann::json::parse(toJson(riff).dump());
    ASSERT_EQ(riffFromJson(saved), riff);
  }
}

TEST(RiffJson, RejectsWhatIsNotARiffWithAMessageThatSaysWhy) {
  // Fifteen quarters. With a first event of one beat in front they fill the sixteen beats, so a
  // case fails only for what its first event does wrong.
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
  // Several numbers are chosen to turn valid if they were narrowed before the check. 4294967416 is
  // 2^32 + 120 and would become tempo 120, 4294967360 is 2^32 + 64 and would become note 64, and
  // 18446744073709551615 is 2^64 - 1, which would wrap to -1, a valid note code. The messages
  // quote the number as it was written.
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
    // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still run.
    // Only RiffFormatError is caught; an exception of another type ends the test as a failure.
    try {
      riffFromJson(nlohmann::json::parse(c.json));
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const RiffFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RiffJson, QuotesAtMostSixtyCharactersOfABadValue) {
  const std::string rest = R"(,"sleep":1,"tempo":120})";
  const std::string longText(200, 'x');
  std::string wide = "[";
  // Each pass leaves a trailing comma, so a last 0 closes the list as valid JSON.
  for (int i = 0; i < 1000; ++i) wide += std::to_string(i) + ",";
  wide += "0]";
  struct Case {
    std::string first;    // the first event, alone in the list
    std::string message;  // exactly
  };
  // The sixty characters include the three dots. For the long text that is the opening quote, 56
  // letters and the dots: 1 + 56 + 3. For the object, {"a":" takes six characters, which leaves
  // room for 51 letters.
  const Case cases[] = {
      {R"({"note":")" + longText + "\"" + rest,
       "event 1: note \"" + std::string(56, 'x') + "... must be a pitch code, -1 or \"m\""},
      {R"({"note":)" + wide + rest,
       "event 1: note [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,... must be a pitch "
       "code, -1 or \"m\""},
      // Control characters come out as their escapes: no line break, no terminal sequence.
      {R"({"note":"a\nb\u001b[31mc")" + rest,
       R"(event 1: note "a\nb\u001b[31mc" must be a pitch code, -1 or "m")"},
      {R"({"note":52,"sleep":1,"tempo":")" + longText + "\"}",
       "event 1: tempo \"" + std::string(56, 'x') + "... is not a number"},
      {R"({"note":52,"sleep":1,"tempo":120,"bars":)" + wide + "}",
       "event 1: bars [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,... is not a number"},
      {R"({"note":52,"sleep":1,"tempo":120,"repeats":{"a":")" + longText + "\"}}",
       "event 1: repeats {\"a\":\"" + std::string(51, 'x') + "... is not a number"},
      {R"({"note":52,"sleep":0.123456789012345678901234567890123456789,"tempo":120})",
       "event 1: sleep 0.12345678901234568 is not a riff duration"},
  };
  for (const Case& c : cases) {
    try {
      // One event alone is also too short for a riff, yet the expected message is about the value,
      // so values must be checked before the durations are added up.
      riffFromJson(nlohmann::json::parse("[" + c.first + "]"));
      ADD_FAILURE() << "accepted " << c.first;
    } catch (const RiffFormatError& e) {
      // One side is a std::string, so this compares the text and not pointers. The whole message
      // must match, unlike the search for a part in the test above.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// What riffFromJson makes of a riff's saved form, written out and parsed: the route the riff
// code took before it checked riffs directly.
std::string problemThroughJson(const Riff& riff) {
  try {
    // A riff that parses but comes back changed gets a text of its own, so the loss shows up as a
    // disagreement with an empty result from riffProblem.
    return riffFromJson(nlohmann::json::parse(toJson(riff).dump())) == riff ? ""
                                                                            : "read back as another riff";
  } catch (const RiffFormatError& e) {
    return e.what();
  }
}

TEST(RiffJson, TheDirectCheckAgreesWithTheSavedFormOnEveryRiff) {
  Random sliders(21), rng(22);
  Generator generator(rng);
  // The damage has its own engine, so changing how it is drawn does not alter which riffs the
  // generator makes.
  std::mt19937 damage(23);
  const auto draw = [&](int lo, int hi) {
    // Both ends are included: draw(-5, 600) has 606 possible results. Taking the remainder of the
    // engine's output keeps the sequence the same with every standard library, which
    // std::uniform_int_distribution does not promise.
    return lo + static_cast<int>(damage() % static_cast<unsigned>(hi - lo + 1));
  };
  // 1 and 1000 are the limits still accepted; 0 and 1001 lie just outside them.
  const int counts[] = {
      0, 1, 4, 1000, 1001, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  const int tempos[] = {120, 180, 0, 119, 121, 179, 181, -120, 1 << 20};
  // Each way a riff can be refused, and how often the damage gave it.
  std::vector<std::pair<std::string, int>> kinds = {{"the riff has no events", 0},
                                                    {"the riff has too many events", 0},
                                                    {": no pitch code ", 0},
                                                    {" is not a riff duration", 0},
                                                    {"tempo must be 120 or 180", 0},
                                                    {"event 1: repeats ", 0},
                                                    {"event 1: bars ", 0},
                                                    {" crosses the boundary of beat ", 0},
                                                    {"the durations add up to ", 0},
                                                    {" comes after the sixteenth beat", 0},
                                                    {" belongs only to the closing triplet", 0}};
  int accepted = 0;
  for (int n = 0; n < 400; ++n) {
    Riff riff = generator.createNotes(anySliders(sliders), 1 + n % 30);
    // The untouched riff must pass both checks first, so that a refusal further down comes from
    // the damage.
    ASSERT_EQ(riffProblem(riff), "");
    ASSERT_EQ(problemThroughJson(riff), "");
    for (int d = 0; d < 3; ++d) {
      // Each round starts from the intact riff, so damage does not pile up.
      Riff damaged = riff;
      std::vector<NoteEvent>& events = damaged.events;
      // The remainder needs a list that is not empty, which holds because a riff without events
      // was refused above.
      const std::size_t at = damage() % events.size();
      switch (damage() % 10) {
        case 0: events[at].note = static_cast<Code>(draw(-5, 600)); break;
        case 1: events[at].note = static_cast<Code>(draw(-32768, 32767)); break;
        // A duration from the valid set in a place where it may not fit, which leads to crossed
        // beats and wrong totals rather than an unknown duration.
        case 2: events[at].sleep = kDurations[damage() % std::size(kDurations)]; break;
        // Mostly values outside the set, with zero and negative ones among them.
        case 3: events[at].sleep = static_cast<Hundredths>(draw(-150, 150)); break;
        case 4: events.erase(events.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 5: {
          const NoteEvent again = events[at];
          events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), again);
          break;
        }
        // The total stays the same, but events can now cross a beat. Both indices may be equal,
        // which leaves the riff unchanged and must still be accepted.
        case 6: std::swap(events[at], events[damage() % events.size()]); break;
        case 7: damaged.tempo = tempos[damage() % std::size(tempos)]; break;
        // Picks one of the two counts with equal chance and gives it a value at or beyond its
        // limits.
        case 8:
          (damage() % 2 == 0 ? damaged.repeats : damaged.bars) = counts[damage() % std::size(counts)];
          break;
        default:
          // Half the time the list is emptied; otherwise its length lands within two of
          // kMaxEvents, on either side of the limit, with sixteenth chugs filling any new places.
          events.resize(
              damage() % 2 == 0 ? 0 : static_cast<std::size_t>(draw(kMaxEvents - 2, kMaxEvents + 2)),
              {kChug, kSixteenth});
      }
      const std::string direct = riffProblem(damaged);
      // The texts must be equal word for word. When the damage causes several faults, both routes
      // must therefore report the same one first.
      ASSERT_EQ(direct, problemThroughJson(damaged)) << "damage " << d << " of riff " << n;
      accepted += direct.empty() ? 1 : 0;
      for (auto& [words, count] : kinds) count += direct.find(words) != std::string::npos ? 1 : 0;
    }
  }
  // Damage that left a riff, and every kind of refusal, were both compared.
  EXPECT_GT(accepted, 50);
  for (const auto& [words, count] : kinds) EXPECT_GT(count, 0) << words;
}

TEST(RiffJson, AcceptsEveryKnownCodeAndTheClosingTriplet) {
  nlohmann::json list = nlohmann::json::array();
  // The first and last code of each range, the three harmonics, the rest, the muted note and one
  // pitch from the middle: fourteen codes of one beat each. The closing triplet then fills beats
  // 15 and 16, for seventeen events in all.
  const nlohmann::json codes[] = {52, 88, 152, 188, 252, 288, 355, 360, 366, 452, 488, -1, "m", 60};
  // Both inner pairs begin with a string, so the json library builds an object from the braces and
  // not a nested array.
  for (const auto& c : codes) list.push_back({{"note", c}, {"sleep", 1}});
  list.push_back({{"note", 60}, {"sleep", 0.66}});
  list.push_back({{"note", 62}, {"sleep", 0.66}});
  list.push_back({{"note", 64}, {"sleep", 0.68}});
  // The riff's tempo and counts are stored on the first event, and the tempo is required there.
  list[0]["tempo"] = 180;
  list[0]["repeats"] = 2;
  Riff riff = riffFromJson(list);
  EXPECT_EQ(riff.tempo, 180);
  EXPECT_EQ(riff.repeats, 2);  // kept as saved
  // The list gives no bars, so this is the default.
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
  // Codes just outside the ranges and in the gaps between them; 452 + 37 is 489, one past the last
  // bass chug.
  for (int bad : {51, 89, 151, 189, 352, 400, 452 + 37, 500})
    EXPECT_FALSE(isKnownCode(static_cast<Code>(bad))) << bad;
}

}  // namespace
}  // namespace riff
