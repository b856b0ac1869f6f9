// Bytes as a riff note list, parsed as the readers of riff files parse them, with a bound on the
// nesting. A riff the reader accepts says what its JSON says, reads back the same from its own
// saved form, and goes through every consumer a riff from a file reaches (the MIDI writer, the
// WAV segment plan and rendering, the text tab and the drawn tab) keeping what each promises; a
// riff it refuses is refused in one short line. A broken promise aborts, which libFuzzer reports
// as a crash.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tab_drawing.h"
#include "base/json_text.h"
#include "engine/scene.h"
#include "export/midi.h"
#include "generator/ascii_tab.h"
#include "generator/riff.h"
#include "instrument/segment.h"
#include "render/wav.h"

namespace {

using nlohmann::json;

// The nesting bound of the parse: deeper than any reader of riff files allows (a riff note list
// nests 2 deep, a line of riffgen --json 3), so that riffFromJson meets every depth a reader may
// hand it.
constexpr std::size_t kMaxDepth = 16;

// The longest refusal: the reader's words and at most 60 characters of the bad value.
constexpr std::size_t kLongestProblem = 160;

[[noreturn]] void broken(const std::string& promise) {
  std::fprintf(stderr, "riff_reader_fuzz: broken promise: %s\n", promise.c_str());
  std::abort();
}

// A promise the rest of the checks depend on: broken, the input stops here.
void require(bool holds, const std::string& promise) {
  if (!holds) broken(promise);
}

// The promises the current input broke; all of them are reported before it stops.
std::vector<std::string> failures;
void expect(bool holds, const std::string& promise) {
  if (!holds) failures.push_back(promise);
}

// A JSON number that is exactly the whole number `expected`: written as one, or with a zero
// fraction part (120.0), but never a big value wrapped round to a small one.
bool isExactly(const json& value, long long expected) {
  if (value.is_number_unsigned()) {
    return expected >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(expected);
  }
  if (value.is_number_float()) return value.get<double>() == static_cast<double>(expected);
  return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

// The riff is the one the JSON describes.
void checkAgainstJson(const json& list, const riff::Riff& r) {
  expect(list.size() == r.events.size(), "one event per list entry");
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const json& e = list[i];
    const riff::NoteEvent& event = r.events[i];
    const std::string at = "event " + std::to_string(i + 1) + ": ";
    if (e["note"].is_string()) {
      expect(event.note == riff::kMuted, at + "\"m\" reads as the muted note");
    } else {
      expect(isExactly(e["note"], event.note), at + "the code read is the number written");
    }
    expect(e["sleep"].is_number(), at + "the sleep is a number");
    const double written = e["sleep"].get<double>() * 100;
    expect(written > event.sleep - 0.01 && written < event.sleep + 0.01,
           at + "the duration read is the one written");
    expect(riff::isKnownCode(event.note), at + "a known code");
    expect(riff::isKnownDuration(event.sleep), at + "a riff duration");
  }
  const json& first = list[0];
  expect(isExactly(first["tempo"], r.tempo), "the tempo read is the one written");
  expect(r.tempo == 120 || r.tempo == 180, "tempo 120 or 180");
  expect(first.contains("repeats") ? isExactly(first["repeats"], r.repeats) : r.repeats == 1,
         "repeats as written");
  expect(first.contains("bars") ? isExactly(first["bars"], r.bars) : r.bars == riff::kBars,
         "bars as written");
}

// The riff's length in hundredths.
int lengthOf(const riff::Riff& r) {
  int total = 0;
  for (const riff::NoteEvent& e : r.events) total += e.sleep;
  return total;
}

// A variable-length quantity at `p` (at most four bytes); advances `p`.
std::uint32_t readTicks(const std::vector<std::uint8_t>& bytes, std::size_t& p) {
  std::uint32_t value = 0;
  for (int n = 0; n < 4; ++n) {
    require(p < bytes.size(), "MIDI: a delta time inside the track");
    const std::uint8_t b = bytes[p++];
    value = (value << 7) | (b & 0x7Fu);
    if ((b & 0x80) == 0) return value;
  }
  broken("MIDI: a delta time of at most four bytes");
}

// The file is one well-formed track of two note-on events per riff event (sounding and ending)
// behind its meta events, and lasts the riff's sixteen beats at 128 ticks a beat.
void checkMidi(const riff::Riff& r) {
  const std::vector<std::uint8_t> bytes = riff::midiBytes(r);
  const std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 22));
  require(bytes.size() > 26 && head.compare(0, 4, "MThd") == 0 && head.compare(14, 4, "MTrk") == 0,
          "MIDI: header chunk then one track chunk");
  const std::uint32_t length = std::uint32_t{bytes[18]} << 24 | std::uint32_t{bytes[19]} << 16 |
                               std::uint32_t{bytes[20]} << 8 | bytes[21];
  require(length == bytes.size() - 22, "MIDI: the track length is what follows it");

  std::size_t p = 22;
  std::uint64_t ticks = 0;
  std::size_t noteOns = 0;
  bool ended = false;
  while (p < bytes.size()) {
    require(!ended, "MIDI: nothing after the end of the track");
    ticks += readTicks(bytes, p);
    require(p < bytes.size(), "MIDI: an event after its delta time");
    const std::uint8_t status = bytes[p++];
    if (status == 0xFF) {
      require(p + 1 < bytes.size(), "MIDI: a meta event's type and length");
      const std::uint8_t type = bytes[p];
      const std::size_t size = bytes[p + 1];
      p += 2 + size;
      require(p <= bytes.size(), "MIDI: a meta event inside the track");
      ended = type == 0x2F;
    } else if (status == 0xC0) {
      require(p < bytes.size() && bytes[p] < 0x80, "MIDI: a program number");
      p += 1;
    } else {
      require(status == 0x90, "MIDI: every other event is a note-on with its status byte");
      require(p + 1 < bytes.size() && bytes[p] < 0x80 && bytes[p + 1] < 0x80, "MIDI: key and velocity");
      p += 2;
      ++noteOns;
    }
  }
  require(ended, "MIDI: the track ends with its end-of-track event");
  expect(noteOns == 2 * r.events.size(), "MIDI: two note-on events per riff event");
  expect(ticks == static_cast<std::uint64_t>(riff::kBeats) * 128,
         "MIDI: sixteen beats of 128 ticks, not " + std::to_string(ticks));
}

// Segments that are silent and exactly as long as their names say.
class SilentSegments final : public riff::SegmentSource {
 public:
  SilentSegments(const std::vector<riff::SegmentUse>& plan, int tempo) {
    for (const riff::SegmentUse& use : plan) lengths_[use.name] = riff::samplesFor(tempo, use.length);
  }
  std::string segment(const std::string& name, int) override {
    const auto found = lengths_.find(name);
    require(found != lengths_.end(), "WAV: renders only segments of its plan");
    return std::string(static_cast<std::size_t>(found->second) * riff::kChannels * 2, '\0');
  }

 private:
  std::map<std::string, int> lengths_;
};

// The plan covers the sixteen beats with segments of the lengths wav.h lists, named by the
// riff's tempo, and the rendering fits the header's data size.
void checkWav(const riff::Riff& r) {
  const std::vector<riff::SegmentUse> plan = riff::segmentPlan(r);
  const std::string tempo = std::to_string(r.tempo) + "_";
  int total = 0;
  for (const riff::SegmentUse& use : plan) {
    expect(use.name.compare(0, tempo.size(), tempo) == 0, "WAV: segment " + use.name + " named by the tempo");
    expect(use.length == 100 || use.length == 50 || use.length == 66 || use.length == 134,
           "WAV: segment " + use.name + " lasts 100, 50, 66 or 134, not " + std::to_string(use.length));
    total += use.length;
  }
  expect(total == riff::kRiffLength, "WAV: the segment plan adds up to " + std::to_string(total) + ", not " +
                                         std::to_string(riff::kRiffLength) + " hundredths");

  SilentSegments segments(plan, r.tempo);
  const std::string header = riff::genericHeader();
  const std::string wav = riff::renderWav(r, header, segments);
  expect(wav.compare(0, header.size(), header) == 0, "WAV: the header comes first");
  const std::size_t data = wav.size() - header.size();
  expect(data % (riff::kChannels * 2) == 0 && data <= riff::kHeaderDataSize,
         "WAV: two passes of whole frames within the header's data size");
}

// The text tab has seven lines of one width; the drawn tab draws every event.
void checkTabs(const riff::Riff& r) {
  const auto lines = riff::asciiTab(r);
  for (const std::string& line : lines)
    expect(line.size() == lines[0].size(), "text tab: lines of one width");

  riff::engine::Group view;
  riff::TabObjects objects;
  riff::drawTab(view, r, riff::TabStyle{}, objects);
  expect(objects.events.size() == r.events.size() &&
             std::all_of(objects.events.begin(), objects.events.end(),
                         [](const riff::TabEvent& e) { return e.stem != nullptr; }),
         "drawn tab: one stem per event");

  // On another guitar (one of the named tunings, chosen by the riff's length): every number on
  // one of the tuning's string lines.
  const auto tunings = riff::namedTunings();
  const riff::Tuning& tuning = tunings[r.events.size() % tunings.size()];
  riff::engine::Group onTuning;
  riff::TabObjects drawn;
  riff::drawTab(onTuning, r, riff::TabStyle{}, drawn, tuning);
  const auto onALine = [&](const riff::engine::Text* t) {
    for (const auto& stave : drawn.horizontalLines) {
      for (int j = 0; j < drawn.strings; ++j) {
        if (stave[static_cast<std::size_t>(j)]->y1 == t->y) return true;
      }
    }
    return false;
  };
  const std::vector<riff::engine::Text*> numbers = drawn.numbers();
  expect(drawn.strings == tuning.strings() && drawn.events.size() == r.events.size() &&
             std::all_of(numbers.begin(), numbers.end(), onALine),
         "drawn tab on a tuning: every number on one of its string lines");
}

// ---- Mutations that keep the shape of a riff ----------------------------------------------
// Byte changes rarely keep sixteen beats on their boundaries, so most inputs would stop at the
// reader's first checks. These change a riff note list as a riff: a duration or a code from the
// sets a riff uses (and values just outside them), a beat's event split into a figure of the
// same length or two events merged, and the first event's fields.

const json kSleeps[] = {1, 0.5, 0.25, 0.17, 0.15, 0.66, 0.68, 0.33, 0.34, 2, 0, -1, 0.3, 1e300};
const json kNotes[] = {52,
                       64,
                       88,
                       153,
                       259,
                       355,
                       360,
                       366,
                       452,
                       488,
                       -1,
                       "m",
                       51,
                       89,
                       300,
                       499,
                       1000,
                       -2,
                       1.5,
                       "64",
                       json(std::numeric_limits<std::uint64_t>::max()),
                       json(std::numeric_limits<std::int64_t>::min())};
const json kFirstFields[] = {120, 180, 1, 4, 1000, 0, 1001, 4294967416ULL, -1, 120.0, "120", nullptr};
// Figures of one event's length, in hundredths.
const std::vector<std::vector<int>> kFigures = {{50, 50},     {25, 25},     {66, 34},
                                                {34, 66},     {33, 33, 34}, {17, 17, 17, 17, 17, 15},
                                                {25, 25, 50}, {66, 66, 68}};

template <class T, std::size_t N>
const T& pick(const T (&options)[N], std::minstd_rand& rng) {
  return options[rng() % N];
}

int hundredthsOf(const json& event) {
  const auto sleep = event.find("sleep");
  if (sleep == event.end() || !sleep->is_number()) return 0;
  const double hundredths = sleep->get<double>() * 100;
  return std::isfinite(hundredths) && std::abs(hundredths) < 1e6 ? static_cast<int>(std::lround(hundredths))
                                                                 : 0;
}

void mutateRiff(json& list, std::minstd_rand& rng) {
  const std::size_t i = rng() % list.size();
  json& event = list[i];
  switch (rng() % 7) {
    case 0: event["sleep"] = pick(kSleeps, rng); break;
    case 1: event["note"] = pick(kNotes, rng); break;
    case 2: {  // a figure of the event's length in its place
      const int length = hundredthsOf(event);
      std::vector<const std::vector<int>*> fits;
      for (const auto& figure : kFigures) {
        int sum = 0;
        for (int d : figure) sum += d;
        if (sum == length || (length == 100 && sum == 200)) fits.push_back(&figure);
      }
      if (fits.empty()) break;
      const std::vector<int>& figure = *fits[rng() % fits.size()];
      json replaced = json::array();
      for (int d : figure) replaced.push_back(json{{"note", event["note"]}, {"sleep", d / 100.0}});
      for (const auto& [key, value] : event.items()) {
        if (key != "note" && key != "sleep") replaced[0][key] = value;
      }
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), replaced.begin(), replaced.end());
      break;
    }
    case 3:  // two events as one
      if (i + 1 < list.size()) {
        event["sleep"] = (hundredthsOf(event) + hundredthsOf(list[i + 1])) / 100.0;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 1));
      }
      break;
    case 4:
      if (i + 1 < list.size()) std::swap(list[i]["sleep"], list[i + 1]["sleep"]);
      break;
    case 5: {
      static const char* const keys[] = {"tempo", "repeats", "bars"};
      list[0][pick(keys, rng)] = pick(kFirstFields, rng);
      break;
    }
    default: list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); break;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Riff-shaped changes to most inputs that are lists of events; byte changes to the rest.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand rng(seed);
  riff::BoundedJson parsed =
      riff::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size), kMaxDepth);
  json& list = parsed.value;
  const bool events = parsed && list.is_array() && !list.empty() &&
                      std::all_of(list.begin(), list.end(), [](const json& e) { return e.is_object(); });
  if (!events || rng() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const unsigned int changes = 1 + rng() % 3;
  for (unsigned int n = 0; n < changes && !list.empty(); ++n) mutateRiff(list, rng);
  const std::string text = list.dump();
  if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::copy(text.begin(), text.end(), data);
  return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const riff::BoundedJson parsed =
      riff::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size), kMaxDepth);
  if (!parsed) return 0;
  const json& list = parsed.value;
  riff::Riff r;
  try {
    r = riff::riffFromJson(list);
  } catch (const riff::RiffFormatError& e) {
    const std::string problem = e.what();
    require(problem.find('\n') == std::string::npos && problem.size() <= kLongestProblem,
            "a refusal is one short line: " + problem.substr(0, 300));
    return 0;
  }

  failures.clear();
  checkAgainstJson(list, r);
  expect(lengthOf(r) == riff::kRiffLength, "sixteen beats");
  try {
    expect(riff::riffFromJson(json::parse(riff::toJson(r).dump())) == r,
           "the saved form reads back the same riff");
  } catch (const riff::RiffFormatError& e) {
    broken(std::string("the saved form reads back: ") + e.what());
  }
  checkMidi(r);
  checkWav(r);
  checkTabs(r);
  if (!failures.empty()) {
    for (const std::string& promise : failures)
      std::fprintf(stderr, "riff_reader_fuzz: broken promise: %s\n", promise.c_str());
    std::abort();
  }
  return 0;
}
