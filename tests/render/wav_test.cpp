/*
 * Checks the path from a riff's events to WAV bytes. A riff is cut into named segments by
 * `segmentPlan`, a `SegmentSource` supplies the frames of each name and take, and `renderWav`
 * joins them behind a header as two equal passes. The rendering tests use a fake source whose
 * samples encode segment, take and side, so a test can read back from the bytes what was played
 * where. The later tests run the real `SampleSet` on temporary folders, where a set folder, a
 * cache folder and an optional SoundFont decide whether a take is read, recorded or replaced by
 * silence. The last one covers the fingerprint that ties a cache to its instrument.
 */
#include "render/wav.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/random.h"
#include "instrument/amp.h"
#include "instrument/instrument.h"
#include "instrument/segment.h"
#include "render/sample_set.h"

#include "support/temp_folder.h"

namespace riff {
namespace {

// A riff of sixteen beats of two eighths 64, 66 with `beat` (1 to 16) replaced.
Riff riffWith(int tempo, std::map<int, std::vector<NoteEvent>> beats) {
  Riff riff;
  riff.tempo = tempo;
  // Beats count from 1, so a key outside 1 to 16 is silently left out. The replacement's durations
  // are not checked; a caller who wants a riff of full length must give beats that add up to 100.
  for (int b = 1; b <= kBeats; ++b) {
    if (beats.contains(b)) {
      riff.events.insert(riff.events.end(), beats[b].begin(), beats[b].end());
    } else {
      riff.events.push_back({64, 50});
      riff.events.push_back({66, 50});
    }
  }
  return riff;
}

// Keeps plan order and repeats, so an index into the result is an index into the plan. It equals
// beat - 1 only while no earlier beat has split.
std::vector<std::string> namesOf(const std::vector<SegmentUse>& plan) {
  std::vector<std::string> names;
  for (const SegmentUse& u : plan) names.push_back(u.name);
  return names;
}

TEST(SegmentPlan, NamesBeatsAndSplitsThemAsTheRulesSay) {
  struct Case {
    const char* what;
    int beat;
    std::vector<NoteEvent> events;
    std::vector<std::string> segments;  // what the beat becomes
  };
  // Each row replaces one beat of the filler riff. On intervals, the rows put the limit between 4
  // semitones (64 to 68 stays whole) and 6 (60 to 66 splits). The number at the end of a chug name
  // is the beat's place in its bar of four: beat 3 gives 3, beat 8 gives (8 - 1) % 4 + 1 = 4.
  const Case cases[] = {
      {"two close notes", 5, {{64, 50}, {66, 50}}, {"180_64_50_66_50"}},
      {"a wide interval splits", 5, {{64, 50}, {71, 50}}, {"180_64_50", "180_71_50"}},
      {"a fourth apart does not", 5, {{64, 50}, {68, 50}}, {"180_64_50_68_50"}},
      {"the third event of a split beat is not heard",
       5,
       {{60, 50}, {66, 25}, {67, 25}},
       {"180_60_50", "180_66_50"}},
      {"chugs carry the beat position",
       3,
       {{52, 25}, {52, 25}, {52, 25}, {52, 25}},
       {"180_52_25_52_25_52_25_52_25_3"}},
      {"a rest and a chug in eighths too", 2, {{kRest, 50}, {52, 50}}, {"180_r_50_52_50_2"}},
      {"but not in sixteenths",
       2,
       {{kRest, 25}, {52, 25}, {52, 25}, {52, 25}},
       {"180_r_25_52_25_52_25_52_25"}},
      {"two chugs first, whatever follows", 8, {{52, 25}, {52, 25}, {64, 50}}, {"180_52_25_52_25_64_50_4"}},
      {"a bend", 9, {{164, 100}}, {"180_164_100"}},
      {"a bass chug under a note", 6, {{455, 50}, {64, 50}}, {"180_455_50", "180_64_50"}},
      {"a note over a bass chug", 6, {{64, 50}, {453, 50}}, {"180_64_50", "180_453_50"}},
      {"a rest keeps a bass beat whole", 6, {{kRest, 50}, {455, 50}}, {"180_r_50_455_50"}},
      {"a power chord and a chug", 7, {{264, 50}, {52, 50}}, {"180_264_50_52_50"}},
      {"a muted note and a rest never split", 7, {{kMuted, 50}, {72, 50}}, {"180_m_50_72_50"}},
      {"a split on the last beat gives both halves", 16, {{57, 50}, {69, 50}}, {"180_57_50", "180_69_50"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> names = namesOf(segmentPlan(riffWith(180, {{c.beat, c.events}})));
    // Every other beat is the filler's single segment, so the beat's segments start at its index.
    std::vector<std::string> got(names.begin() + (c.beat - 1),
                                 names.begin() + (c.beat - 1) + c.segments.size());
    // Comparing whole names also checks the durations. In the split of 50, 25, 25 the second half
    // is named 66_50, so the note heard there fills the time of the dropped one.
    EXPECT_EQ(got, c.segments) << c.what;
    // The other fifteen beats give one segment each, so a total of 15 plus the row's own shows
    // that the replaced beat left its neighbours alone.
    EXPECT_EQ(names.size(), 15 + c.segments.size()) << c.what;
  }
}

TEST(SegmentPlan, ASingleChugTakesThePositionOnlyAfterABeatThatTookOne) {
  const auto names =
      namesOf(segmentPlan(riffWith(120, {{1, {{52, 50}, {52, 50}}}, {2, {{52, 100}}}, {4, {{52, 100}}}})));
  // Beat 1 takes position 1, so the single chug on beat 2 takes position 2. Beat 3 is filler
  // without a position, so the same chug on beat 4 gets a bare name. No beat here splits, which is
  // why beat 4 is at index 3.
  EXPECT_EQ(names[0], "120_52_50_52_50_1");
  EXPECT_EQ(names[1], "120_52_100_2");
  EXPECT_EQ(names[3], "120_52_100");
}

TEST(SegmentPlan, TheTripletFillEndsTheRiffWithItsTail) {
  Riff riff = riffWith(180, {});
  // Two eighths a beat make 28 events for fourteen beats. The triplet's 66 + 66 + 68 = 200 then
  // fills beats 15 and 16 exactly.
  riff.events.resize(28);  // beats 1 to 14
  riff.events.insert(riff.events.end(), {{60, 66}, {62, 66}, {64, 68}});
  const auto plan = segmentPlan(riff);
  ASSERT_EQ(plan.size(), 16u);
  // The triplet becomes two segments that do not meet on a beat line: the first note alone for 66,
  // then the other two joined for 66 + 68 = 134. Code that assumes a segment starts on a beat
  // would misplace the last one.
  EXPECT_EQ(plan[14], (SegmentUse{"180_60_66", 66}));
  EXPECT_EQ(plan[15], (SegmentUse{"180_62_66_64_68", 134}));
  int total = 0;
  for (const SegmentUse& u : plan) total += u.length;
  EXPECT_EQ(total, kRiffLength);
}

// Measured in hundredths of a beat, the unit of the events, so a plan without gaps or overlaps
// gives sixteen times 100.
int planLength(const Riff& riff) {
  int total = 0;
  for (const SegmentUse& u : segmentPlan(riff)) total += u.length;
  return total;
}

// The reader and the renderer agree: every riff the reader accepts plays its sixteen beats,
// however odd its beats, and what the renderer could not place the reader refuses.
TEST(SegmentPlan, EveryRiffTheReaderAcceptsPlaysSixteenBeats) {
  using Events = std::vector<NoteEvent>;
  // Counts events, not beats: `eighths(30)` is fifteen beats and leaves one beat free for the
  // case, `eighths(28)` leaves two for a triplet.
  const auto eighths = [](int n) { return Events(static_cast<std::size_t>(n), NoteEvent{64, kEighth}); };
  // Takes `a` by value, so it appends to a copy and the calls can be nested.
  const auto join = [](Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    Events events;
    bool accepted;
  };
  const Case cases[] = {
      {"0.66 and 0.34 as a beat", join({{64, 66}, {64, 34}}, eighths(30)), false},
      {"0.34 and 0.66 as the last beat", join(eighths(30), {{64, 34}, {64, 66}}), false},
      {"the triplet on beats 14 and 15", join(join(eighths(26), {{64, 66}, {62, 66}, {59, 68}}), eighths(2)),
       false},
      {"the closing triplet", join(eighths(28), {{64, 66}, {62, 66}, {59, 68}}), true},
      {"a wide three-note last beat, split in halves", join(eighths(30), {{60, 25}, {71, 25}, {60, 50}}),
       true},
      {"eighth-note triplets", join(eighths(30), {{64, 33}, {72, 33}, {64, 34}}), true},
      {"sextuplets with a wide first step",
       join({{52, 17}, {64, 17}, {55, 17}, {57, 17}, {59, 17}, {60, 15}}, eighths(30)), true},
      {"rests and mutes only", Events(64, NoteEvent{kMuted, kSixteenth}), true},
      {"a wide leap in sixteenths", join(eighths(30), {{60, 25}, {72, 25}, {60, 25}, {72, 25}}), true},
      {"bass chugs under the triplet", join(eighths(28), {{455, 66}, {64, 66}, {455, 68}}), true},
      {"a beat of one bass chug", join(eighths(30), {{455, 100}}), true},
  };
  for (const Case& c : cases) {
    Riff riff;
    riff.events = c.events;
    bool accepted = true;
    try {
      // The riff goes through JSON text and back, so the reader works on parsed text as it would
      // from a file. An accepted riff must also come back equal to the one written.
      EXPECT_EQ(riffFromJson(nlohmann::json::parse(toJson(riff).dump())), riff) << c.what;
    } catch (const RiffFormatError& e) {
      // Reports the reader's own reason for an unexpected refusal. The comparison below catches
      // the opposite case as well, a riff accepted that should have been refused.
      if (c.accepted) ADD_FAILURE() << c.what << ": " << e.what();
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.what;
    // The plan of a refused riff is not looked at: the promise of sixteen beats holds for accepted
    // riffs alone.
    if (accepted) {
      EXPECT_EQ(planLength(riff), kRiffLength) << c.what;
    }
  }

  // Random riffs of beats in every rhythm a beat may have, a tenth of them broken somewhere
  // (a beat of random durations, a triplet in a random place): the reader takes a riff only
  // when the renderer plays all of it.
  const std::vector<std::vector<Hundredths>> rhythms = {
      {100}, {50, 50}, {25, 25, 50}, {50, 25, 25}, {25, 25, 25, 25}, {17, 17, 17, 17, 17, 15}, {33, 33, 34}};
  // The draw below uses the indexes 0 to 6 inclusive, so its upper bound must change together with
  // the size of this array.
  const std::array<Code, 7> codes = {52, 64, 71, 455, kRest, kMuted, 264};
  Random rng(21);
  int accepted = 0;
  constexpr int kRiffs = 10000;
  for (int n = 0; n < kRiffs; ++n) {
    Riff riff;
    const auto push = [&](Hundredths d) { riff.events.push_back({codes[rng.between(0, 6)], d}); };
    const bool triplet = rng.between(1, 3) == 1;
    // One draw in thirty puts the triplet on a random beat, the others on its closing place. The
    // random range ends at 15 because a triplet covers two beats and from 15 it still ends with
    // beat 16.
    const int tripletAt = rng.between(1, 30) == 1 ? rng.between(1, 15) : kClosingTripletBeat;
    for (int beat = 1; beat <= kBeats; ++beat) {
      if (triplet && beat == tripletAt) {
        for (Hundredths d : kClosingTriplet) push(d);
        // Skips the second beat the triplet covers; the loop's own increment then moves on to the
        // beat after it.
        ++beat;
      } else if (rng.between(1, 30) == 1) {
        // Adds steps until the beat is at least full. The last step may carry the sum past
        // `kBeatLength`, and the excess is kept, which shifts the beats that follow and gives the
        // reader something to refuse.
        for (int sum = 0; sum < kBeatLength;) {
          const Hundredths d = kDurations[rng.between(0, static_cast<int>(std::size(kDurations)) - 1)];
          push(d);
          sum += d;
        }
      } else {
        for (Hundredths d : rhythms[rng.between(0, static_cast<int>(rhythms.size()) - 1)]) push(d);
      }
    }
    try {
      riffFromJson(nlohmann::json::parse(toJson(riff).dump()));
    } catch (const RiffFormatError&) {
      continue;
    }
    ++accepted;
    // Stops at the first riff that falls short and prints it as JSON, so that it can be turned
    // into a case of its own in the table above.
    ASSERT_EQ(planLength(riff), kRiffLength) << toJson(riff).dump();
  }
  // These two bounds keep the loop from passing emptily: with nearly all riffs refused no plan
  // would be measured, with nearly all accepted the refusals would go untried. A riff without a
  // triplet escapes the random-duration branch on all sixteen beats with a chance of (29/30)^16,
  // about 0.58, which leaves room above one half.
  EXPECT_GT(accepted, kRiffs / 2);
  EXPECT_GT(kRiffs - accepted, kRiffs / 10);
}

// Segments whose every sample says what it is: the name's number (in the order first asked),
// the take and the side, as id * 16 + take * 2 + channel.
class FixtureSource final : public SegmentSource {
 public:
  std::string segment(const std::string& name, int take) override {
    // Logged before anything else and without removing repeats, so a test can count how often a
    // take was fetched.
    requested.push_back({name, take});
    // The recipe is used unchecked below, so names given to this source must parse.
    const auto recipe = parseSegmentName(name);
    // A known name keeps its number; a new one gets the map's size plus one, so numbering starts
    // at 1. The bytes therefore depend on the order in which names are first asked for, and two
    // sources agree only when asked in the same order.
    const auto [it, added] = ids.try_emplace(name, static_cast<int>(ids.size()) + 1);
    std::vector<std::int16_t> frames(static_cast<std::size_t>(recipe->samples()) * kChannels);
    // Segment 3, take 2, right side gives 3 * 16 + 2 * 2 + 1 = 53. Takes must stay below 8, or
    // take * 2 + channel would spill into the id; ids must stay below 2048 to fit 16 bits.
    for (std::size_t i = 0; i < frames.size(); ++i)
      frames[i] = static_cast<std::int16_t>(it->second * 16 + take * 2 + static_cast<int>(i % 2));
    return segmentBytes(frames);
  }
  std::vector<std::pair<std::string, int>> requested;
  std::map<std::string, int> ids;
};

// Here `i` counts 16-bit samples, not bytes or frames. The bytes are joined low byte first, and
// the unsigned casts keep a byte above 127 from spreading its sign over the other one.
std::int16_t sampleAt(const std::string& bytes, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
}

// What the fixture's frame says: the segment's id and the performance on each side.
struct HeardFrame {
  // The fixture's number for the name, from 1 in the order of first request.
  int id;
  Performance left, right;
  // Compares the id and both sides, so one check can tell that two frames play the same segment
  // with the same two performances.
  bool operator==(const HeardFrame&) const = default;
};
HeardFrame heardAt(const std::string& data, std::size_t frame) {
  const int l = sampleAt(data, 2 * frame), r = sampleAt(data, 2 * frame + 1);
  EXPECT_EQ(l / 16, r / 16) << "both sides of a frame play the same segment";
  // Undoes the fixture's formula: for 53, 53 / 16 = 3 is the segment, 53 % 16 = 5, and from that 5
  // / 2 = 2 is the take and 5 % 2 = 1 the right side.
  return {l / 16, {l % 16 / 2, l % 2}, {r % 16 / 2, r % 2}};
}

// Two passes of a riff whose eight chug beats are one segment: each use of it plays the next
// pair of performances, both sides changing, beginning with the first take as recorded.
TEST(RenderWav, RepeatedSegmentsRotateThroughThePerformancesOfTheirTakes) {
  std::map<int, std::vector<NoteEvent>> beats;
  for (int b : {2, 4, 6, 8, 10, 12, 14, 16}) beats[b] = {{52, 25}, {52, 25}, {52, 25}, {52, 25}};
  const Riff riff = riffWith(120, beats);
  FixtureSource source;
  const std::string wav = renderWav(riff, genericHeader(), source, HeaderSizes::exact);
  const std::string data = wav.substr(kHeaderSize);
  // At 120 a beat is 22050 frames, so a pass is 16 * 22050 = 352800 frames and the data below 2 *
  // 352800 * 2 * 2 = 2822400 bytes.
  const std::size_t passFrames = static_cast<std::size_t>(samplesFor(120, kRiffLength));
  ASSERT_EQ(data.size(), 2 * passFrames * kChannels * 2);
  EXPECT_EQ(data.substr(0, data.size() / 2), data.substr(data.size() / 2)) << "the two passes are alike";

  // The chug beat sounds on beats 2, 4, ... 16 in positions 2 and 4 of the bar: two names, each
  // four times a pass. Its first frame on each beat says which performances play it.
  const std::size_t beat = passFrames / kBeats;
  // Takes a beat counted from 1 and reads the first frame of that beat in the first pass.
  const auto at = [&](int b) { return heardAt(data, (static_cast<std::size_t>(b) - 1) * beat); };
  const Performance l1{1, 0}, r1{1, 1}, l2{2, 0}, r2{2, 1};
  // The performances form a ring of l1, r1, l2, r2. Each use moves one step along it, so the right
  // side of one use is the left side of the next, and a fifth use would start over.
  const std::pair<Performance, Performance> expected[] = {{l1, r1}, {r1, l2}, {l2, r2}, {r2, l1}};
  for (int b : {2, 4, 6, 8, 10, 12, 14, 16}) {
    const int use = (b - 2) / 4;  // beats 2, 6, 10, 14 are position 2; 4, 8, 12, 16 position 4
    const HeardFrame heard = at(b);
    EXPECT_EQ(heard.left, expected[use].first) << "beat " << b;
    EXPECT_EQ(heard.right, expected[use].second) << "beat " << b;
    // The whole beat plays the same two performances.
    EXPECT_EQ(heardAt(data, static_cast<std::size_t>(b) * beat - 1), heard) << "beat " << b;
  }
  // A segment with one take swaps its two sides at every use, beginning as recorded.
  for (int b : {1, 3, 5, 15}) {
    // The filler sounds on the odd beats, so (b - 1) / 2 is the number of its earlier uses. Beat 5
    // has two before it and plays as recorded; beat 15 has seven and plays swapped.
    const bool asRecorded = (b - 1) / 2 % 2 == 0;
    EXPECT_EQ(at(b).left, asRecorded ? l1 : r1) << b;
    EXPECT_EQ(at(b).right, asRecorded ? r1 : l1) << b;
  }
  // Every take is fetched once, and only the chug segments' second takes are asked for.
  std::map<std::pair<std::string, int>, int> asked;
  for (const auto& r : source.requested) ++asked[r];
  for (const auto& [what, times] : asked) {
    EXPECT_EQ(times, 1) << what.first << " take " << what.second;
    EXPECT_TRUE(what.second == 1 || what.first.find("_52_") != std::string::npos) << what.first;
  }
  EXPECT_EQ(asked.size(), 1 + 2 * 2u) << "the filler beat, and two takes of each chug beat";
  // The same source is used again, so its ids are unchanged and a difference could only come from
  // the renderer. The rotation has to begin anew with each rendering.
  EXPECT_EQ(renderWav(riff, genericHeader(), source, HeaderSizes::exact), wav)
      << "the same riff, the same bytes";
}

TEST(RenderWav, IsTheHeaderAndTwoCopiesOfTheSegmentsInOrder) {
  const Riff riff = riffWith(120, {{3, {{64, 50}, {71, 50}}}, {16, {{kRest, 50}, {52, 50}}}});
  FixtureSource source;
  const std::string header = genericHeader();
  // Called without the exact sizes, so the header must come out byte for byte as it went in.
  const std::string wav = renderWav(riff, header, source);
  std::vector<std::string> names;
  // Keeping the first takes alone leaves one entry for a name whose further takes were fetched
  // too.
  for (const auto& r : source.requested)
    if (r.second == 1) names.push_back(r.first);
  // Distinct names in the order of their first use. A sorted container would lose the order that
  // is compared here.
  std::vector<std::string> planned;
  for (const std::string& name : namesOf(segmentPlan(riff)))
    if (std::find(planned.begin(), planned.end(), name) == planned.end()) planned.push_back(name);
  EXPECT_EQ(names, planned);
  std::string data;
  // A fresh source numbers the names from 1 again. It is asked in plan order, as the renderer
  // asked its own, so the bytes can match.
  FixtureSource again;
  PassPerformances pass(again);
  // `next` depends on the earlier calls for the same name, so it is called for each use in plan
  // order, and repeats must not be skipped.
  for (const SegmentUse& use : segmentPlan(riff)) data += pass.next(use.name);
  EXPECT_EQ(data.size(), static_cast<std::size_t>(samplesFor(120, kRiffLength)) * kChannels * 2);
  EXPECT_EQ(wav, header + data + data);
}

TEST(RenderWav, TheHeaderDeclaresPcmAndRoomForTheLongestRiff) {
  const std::string h = genericHeader();
  ASSERT_EQ(h.size(), 44u);
  // Each byte is widened to 32 unsigned bits before the shift, because moving a high byte by 24 in
  // a signed int could reach the sign bit.
  const auto u32 = [&h](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(h[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 3])) << 24;
  };
  const auto u16 = [&h](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(h[at]) | static_cast<unsigned char>(h[at + 1])
                                                                         << 8);
  };
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 2u);  // stereo
  EXPECT_EQ(u32(24), 44100u);
  // 44100 frames a second at 4 bytes a frame, two 16-bit samples, make 176400 bytes a second.
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(h.substr(36, 4), "data");
  EXPECT_TRUE(isStereoSetHeader(h));
  // Two passes of sixteen beats at 120, in frames of two 16-bit samples.
  const std::uint32_t longest = 2u * static_cast<std::uint32_t>(samplesFor(120, kRiffLength)) * 4u;
  // The longest riff has 2 * 352800 * 4 = 2822400 bytes of data. The declared size must be above
  // that, yet less than a tenth above it, that is below 3104640.
  EXPECT_GT(u32(40), longest);
  EXPECT_LT(u32(40), longest + longest / 10);
  // The outer size leaves out its own first 8 bytes, so the 44-byte header adds 36 to the data.
  EXPECT_EQ(u32(4), 36 + u32(40));
}

// Starts at the highest byte, at + 3, and shifts it up as the lower ones join, so the byte at `at`
// ends up lowest.
std::uint32_t u32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

class WavFiles : public test::TempFolderTest {};

// Players take a file's length from its header: an exported file declares its own sizes, so a
// riff at 180 reports its 10.67 s, not the 17 s of the fixed header.
TEST_F(WavFiles, AnExportDeclaresItsTrueSizesAndTempWavKeepsTheFixedHeader) {
  for (int tempo : {120, 180}) {
    const Riff riff = riffWith(tempo, {{3, {{64, 50}, {71, 50}}}});
    // Both files are made from this one source, so a name has the same id in each and their sound
    // can be compared byte for byte.
    FixtureSource source;
    const auto exported = dir / ("riff" + std::to_string(tempo) + ".wav");
    const auto temp = dir / "temp.wav";
    ASSERT_TRUE(exportWav(riff, genericHeader(), source, exported));
    ASSERT_TRUE(createWav(riff, genericHeader(), source, temp));
    const std::string file = *readWholeFile(exported);
    const std::uint32_t frames = 2u * static_cast<std::uint32_t>(samplesFor(tempo, kRiffLength));
    // At 180 the two passes are 2 * 16 * 14700 = 470400 frames, so the file has 44 + 4 * 470400 =
    // 1881644 bytes.
    EXPECT_EQ(file.size(), kHeaderSize + 4 * frames);
    EXPECT_EQ(u32At(file, 4), file.size() - 8) << tempo;
    EXPECT_EQ(u32At(file, 40), file.size() - kHeaderSize) << tempo;
    const std::string scratch = *readWholeFile(temp);
    EXPECT_EQ(scratch.substr(0, kHeaderSize), genericHeader());
    // Only the two sizes differ.
    EXPECT_EQ(scratch.substr(kHeaderSize), file.substr(kHeaderSize));
    // Bytes 8 to 39 lie between the two size fields, at 4 and 40, and hold the format.
    EXPECT_EQ(scratch.substr(8, 32), file.substr(8, 32));
  }
}

TEST(RenderWav, ExactSizesGoIntoTheSetsHeaderOrIntoTheGenericOneWhenItIsNotCanonical) {
  const Riff riff = riffWith(120, {});
  FixtureSource source;
  std::string own = genericHeader();
  own[34] = 8;  // a header of the set's own: 8-bit, say
  const std::string kept = renderWav(riff, own, source, HeaderSizes::exact);
  // The odd sample width survives: the set's header is kept as it is and just the sizes are
  // written into it.
  EXPECT_EQ(kept[34], 8);
  EXPECT_EQ(u32At(kept, 40), kept.size() - kHeaderSize);
  // Right in length but without the tags of a WAV header, so the generic header has to take its
  // place.
  const std::string odd(kHeaderSize, 'x');
  const std::string replaced = renderWav(riff, odd, source, HeaderSizes::exact);
  EXPECT_EQ(replaced.substr(8, 32), genericHeader().substr(8, 32));
  EXPECT_EQ(u32At(replaced, 4), replaced.size() - 8);
}

class SampleSetFolder : public test::TempFolderTest {
 protected:
  void SetUp() override {
    // The base class runs first because `dir` belongs to it. Only the set folder is made here; a
    // test that needs something in the cache beforehand creates that folder itself.
    TempFolderTest::SetUp();
    std::filesystem::create_directories(dir / "set");
  }
};

TEST_F(SampleSetFolder, ReadsTakesAndStandsInStereoSilenceForMissingOnesWithoutASoundFont) {
  // An eighth at 180 is 7350 frames of 4 bytes, and the two eighths of the chug segment at 120 are
  // 22050. A file of this size is accepted whatever its content, so plain letters do as sound.
  const std::string good(7350 * 4, 'x');
  const std::string chugs = "120_52_50_52_50_1";
  const std::string first(22050 * 4, '1'), second(22050 * 4, '2');
  ASSERT_TRUE(writeWholeFile(dir / "set" / "180_64_50.wav", good));
  ASSERT_TRUE(writeWholeFile(dir / "set" / "180_71_50.wav", std::string(7350 * 2, 'm')));  // mono
  ASSERT_TRUE(writeWholeFile(dir / "set" / (chugs + ".wav"), first));
  ASSERT_TRUE(writeWholeFile(dir / "set" / (chugs + "~2.wav"), second));
  ASSERT_TRUE(writeWholeFile(dir / "set" / "genericheader.wav", std::string(kHeaderSize, 'h')));
  RecordingConsole console;
  SampleSet set(dir / "set", dir / "cache", std::nullopt, console);
  EXPECT_EQ(set.segment("180_64_50"), good);
  EXPECT_EQ(set.segment(chugs, 1), first);
  EXPECT_EQ(set.segment(chugs, 2), second);
  EXPECT_EQ(set.segment(chugs, 3), first) << "a take past the segment's takes is its first";
  EXPECT_EQ(set.segment("180_64_50", 2), good) << "a segment of one take";
  // Falling back to the first take is normal and must not be reported as a missing segment.
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(set.segment("180_71_50"), std::string(7350 * 4, '\0'));  // wrong size: missing
  // Take 2 is asked for before take 1 of the same absent segment: both give silence of full
  // length, so the rendering keeps its timing, but they share one message.
  EXPECT_EQ(set.segment("120_52_50_52_50_2", 2), std::string(22050 * 4, '\0'));
  EXPECT_EQ(set.segment("120_52_50_52_50_2", 1), std::string(22050 * 4, '\0'));
  ASSERT_EQ(console.lines.size(), 3u) << "no SoundFont, then each missing segment once";
  EXPECT_NE(console.lines[1].find("180_71_50"), std::string::npos);
  EXPECT_NE(console.lines[2].find("120_52_50_52_50_2"), std::string::npos);
  EXPECT_EQ(set.header(), genericHeader()) << "the folder's header is no stereo PCM header";
  std::string stereo = genericHeader();
  stereo[40] = 7;  // a header of the set's own, other sizes
  ASSERT_TRUE(writeWholeFile(dir / "set" / "genericheader.wav", stereo));
  // The same `SampleSet` returns the file written a moment ago, so the header must be read anew on
  // each call and not remembered. Its sizes may differ from the generic ones, but its channel
  // count may not, as the mono header below shows.
  EXPECT_EQ(set.header(), stereo);
  std::string mono = genericHeader();
  mono[22] = 1;
  ASSERT_TRUE(writeWholeFile(dir / "set" / "genericheader.wav", mono));
  EXPECT_EQ(set.header(), genericHeader()) << "an older set's mono header";
}

TEST_F(SampleSetFolder, RecordsAMissingTakeIntoTheCacheOnDemand) {
  const std::filesystem::path soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(soundFont)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  RecordingConsole console;
  const std::string name = "120_52_50_52_50_1";
  const std::size_t bytes = 22050u * 4;
  // Declared outside the block so that the recordings outlive the first `SampleSet` and can be
  // compared with what the second one returns.
  std::string takes[2];
  {
    SampleSet set(dir / "set", dir / "cache", soundFont, console);
    for (int take : {1, 2}) {
      SCOPED_TRACE(take);
      const std::string& recorded = takes[take - 1] = set.segment(name, take);
      EXPECT_EQ(recorded.size(), bytes);
      EXPECT_NE(recorded, std::string(recorded.size(), '\0'));
      // One message for each recording made: after take 1 there is one line, after take 2 there
      // are two.
      ASSERT_EQ(console.lines.size(), static_cast<std::size_t>(take));
      EXPECT_NE(console.lines.back().find("recorded missing segment " + name), std::string::npos);
      EXPECT_EQ(readWholeFile(dir / "cache" / segmentFileName(name, take)), recorded);
    }
  }
  // The next run finds them in the cache without recording again.
  console.lines.clear();
  // Without a SoundFont this set cannot record, so equal bytes and an empty console show that both
  // takes came from the cache.
  SampleSet set(dir / "set", dir / "cache", std::nullopt, console);
  EXPECT_EQ(set.segment(name, 1), takes[0]);
  EXPECT_EQ(set.segment(name, 2), takes[1]);
  EXPECT_TRUE(console.lines.empty());
}

// Recordings cached by another instrument (other code, plugins or SoundFont) are not played for
// this one: the cache is emptied of them and the segment recorded afresh.
TEST_F(SampleSetFolder, RecordsAgainWhatAnotherInstrumentCached) {
  const std::filesystem::path soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(soundFont)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  const std::string name = "120_64_50_66_50";
  // Has exactly the size the segment should have, so a size check alone would accept it; the stamp
  // is what gives it away.
  const std::string stale(22050 * 4, 's');
  std::filesystem::create_directories(dir / "cache");
  ASSERT_TRUE(writeWholeFile(dir / "cache" / (name + ".wav"), stale));
  ASSERT_TRUE(writeWholeFile(dir / "cache" / kCacheStampFile, "code 0000\n"));
  RecordingConsole console;
  SampleSet set(dir / "set", dir / "cache", soundFont, console);
  const std::string recorded = set.segment(name);
  EXPECT_EQ(recorded.size(), stale.size());
  EXPECT_NE(recorded, stale);
  // The stamp now names this instrument. Were the old one left in place, the next run would throw
  // the new recording away again.
  EXPECT_EQ(readWholeFile(dir / "cache" / kCacheStampFile), instrumentFingerprint(soundFont));
}

// The fingerprint names what makes the sound: the code's hash, every plugin's library, the
// SoundFont; another SoundFont gives another fingerprint.
TEST(InstrumentFingerprint, NamesTheCodeThePluginsAndTheSoundFont) {
  const std::filesystem::path small = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(small)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  const std::string print = instrumentFingerprint(small);
  EXPECT_EQ(print.rfind("code ", 0), 0u) << print;
  // The five characters of "code " and 64 hex digits put the end of the first line at index 69.
  EXPECT_EQ(print.find('\n'), 5u + 64u) << "a SHA-256 in hex: " << print;
  for (const AmpStage& stage : defaultAmpStages()) {
    // The slash after the space asks for an absolute path behind the plugin's URI, so a plugin
    // named without its library does not pass.
    const std::size_t at = print.find(stage.uri + " /");
    EXPECT_NE(at, std::string::npos) << stage.uri << " and its library in " << print;
  }
  EXPECT_NE(print.find(std::filesystem::absolute(small).string() + " "), std::string::npos) << print;
  EXPECT_EQ(instrumentFingerprint(small), print);
  // A font that does not exist must still give a fingerprint, a different one, and not an
  // exception.
  EXPECT_NE(instrumentFingerprint("/no/such/font.sf2"), print);
}

}  // namespace
}  // namespace riff
