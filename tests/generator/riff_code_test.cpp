#include "generator/riff_code.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"
#include "generator/riff_shape.h"
#include "generator/tuning.h"
#include "support/hand_made_code.h"

namespace riff {
namespace {

// ---- Codes made by hand, from the format riff_code.h describes

using test::handCrc32;

// The code of a payload written as '0' and '1' (spaces are for reading only), with its length
// byte and a checksum that matches, behind `prefix`.
std::string craft(const std::string& payloadBits, std::string_view prefix = "rg1-") {
  std::string bits;
  for (const char c : payloadBits)
    if (c != ' ') bits += c;
  while (bits.size() % 8 != 0) bits += '0';
  std::vector<std::uint8_t> payload;
  for (std::size_t i = 0; i < bits.size(); i += 8)
    payload.push_back(static_cast<std::uint8_t>(std::stoul(bits.substr(i, 8), nullptr, 2)));
  return test::handFramedCode(payload, prefix);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// In the payload: a chug is "0", an eighth "0", a quarter "11 000", a sixteenth "10".
const std::string kChugQuarter = "0 11000 ";

Riff quarters(int n, Code code = kChug) {
  return Riff{std::vector<NoteEvent>(static_cast<std::size_t>(n), {code, kQuarter})};
}

TEST(RiffCode, KeepsItsFormat) {
  EXPECT_EQ(handCrc32({'1', '2', '3', '4', '5', '6', '7', '8', '9'}),
            0xCBF43926u);  // the standard check value

  // Codes pasted somewhere keep reading as the riffs they were made of.
  const Riff chugs = quarters(kBeats);
  EXPECT_EQ(riffCode(chugs), craft("0 0 00010000 " + repeat(kChugQuarter, kBeats)));
  EXPECT_EQ(riffCode(chugs), "rg1-DgQYYYYYYYYYYYYYYYYAE8BM7Q");

  // Every tier of codes and durations, the closing triplet, tempo 180, repeats and bars.
  Riff rich{{{64, kQuarter},
             {kChug, kEighth},
             {kMuted, kEighth},
             {152, kSixteenth},
             {259, kSixteenth},
             {366, kSixteenth},
             {488, kSixteenth},
             {kRest, kEighthTripletShort},
             {55, kEighthTripletShort},
             {88, kEighthTripletLong}},
            180,
            2,
            8};
  for (int i = 0; i < 5; ++i) rich.events.push_back({kChug, kSextuplet});
  rich.events.push_back({kChug, kSextupletLast});
  for (int beat = 6; beat < kClosingTripletBeat; ++beat) rich.events.push_back({kChug, kQuarter});
  for (const Hundredths d : kClosingTriplet) rich.events.push_back({255, d});
  const std::string code = riffCode(rich);
  EXPECT_EQ(code, "rg1-IsAQHHI3BAsBay-N7qA7CdpfMsssstMMMMMMMMMajeo3qOADFN8G");
  const RiffCodeResult read = readRiffCode(code);
  ASSERT_TRUE(read) << read.problem;
  EXPECT_EQ(*read.riff, rich);
}

// The tuning a code carries: E standard's codes stay version 1 as they were; every other tuning,
// named or given by its notes, comes back from a version 2 code with the riff.
TEST(RiffCode, CarriesItsTuning) {
  Random sliders(3), rng(4);
  Generator generator(rng);
  std::vector<Tuning> tunings(namedTunings().begin(), namedTunings().end());
  for (const char* notes :
       {"D A D G A D", "G#1 D#2 G#2 C#3 F#3 A#3 D#4", "E A D G C F A D", "F1 C2 G2 D3 A3 E4"})
    tunings.push_back(*parseTuning(notes).tuning);
  for (int n = 0; n < 20; ++n) {
    const Riff& riff = generator.createNotes(anySliders(sliders), 1 + n);
    const std::string plain = riffCode(riff);
    for (const Tuning& tuning : tunings) {
      const std::string code = riffCode(riff, tuning);
      const RiffCodeResult read = readRiffCode(code);
      ASSERT_TRUE(read) << tuning.name() << " " << code << ": " << read.problem;
      EXPECT_EQ(*read.riff, riff) << code;
      EXPECT_EQ(read.tuning, tuning) << code;
      if (tuning.isEStandard()) {
        EXPECT_EQ(code, plain);
        continue;
      }
      EXPECT_TRUE(code.starts_with("rg2-")) << code;
      // A named tuning costs six bits (at most two characters), one given by its notes eight more a
      // string.
      const bool named = tuning.name().find(' ') == std::string::npos;
      EXPECT_LE(code.size(), plain.size() + (named ? 2 : 2 + 11 * tuning.strings() / 8)) << tuning.name();
    }
  }
  // A tuning named otherwise but with a named tuning's strings reads back as that one.
  const Riff chugs = quarters(kBeats);
  const RiffCodeResult renamed = readRiffCode(riffCode(chugs, Tuning("my-drop-c", {36, 43, 48, 53, 57, 62})));
  ASSERT_TRUE(renamed) << renamed.problem;
  EXPECT_EQ(renamed.tuning.name(), "drop-c");
  // An old code is a riff in E standard.
  const RiffCodeResult old = readRiffCode("rg1-DgQYYYYYYYYYYYYYYYYAE8BM7Q");
  ASSERT_TRUE(old) << old.problem;
  EXPECT_TRUE(old.tuning.isEStandard());
  EXPECT_EQ(old.tuning.name(), "e-standard");
}

TEST(RiffCode, KeepsItsTunedFormat) {
  const Riff chugs = quarters(kBeats);
  const std::string riffBits = "0 0 00010000 " + repeat(kChugQuarter, kBeats);
  const auto crafted = [&](const std::string& tuningBits) { return craft(tuningBits + riffBits, "rg2-"); };
  // drop-c is the ninth name of the code's table (place 8); "D A D G A D" goes by its keys.
  EXPECT_EQ(riffCode(chugs, *parseTuning("drop-c").tuning), crafted("0 01000"));
  EXPECT_EQ(riffCode(chugs, *parseTuning("8-string").tuning), crafted("0 01101"));
  EXPECT_EQ(riffCode(chugs, *parseTuning("D A D G A D").tuning),
            crafted("1 00 00100110 00101101 00110010 00110111 00111001 00111110"));
  EXPECT_EQ(riffCode(chugs, *parseTuning("drop-c").tuning), "rg2-DiAQYYYYYYYYYYYYYYYYephdCg");
}

TEST(RiffCode, RefusesADamagedTunedCode) {
  const Riff chugs = quarters(kBeats);
  const std::string dropC = riffCode(chugs, *parseTuning("drop-c").tuning);
  const std::string plain = riffCode(chugs);
  const std::string riffBits = "0 0 00010000 " + repeat(kChugQuarter, kBeats);
  const auto crafted = [&](const std::string& tuningBits) { return craft(tuningBits + riffBits, "rg2-"); };
  struct Case {
    std::string text;
    std::string problem;  // the start of the line
  };
  const Case cases[] = {
      // A code's version is under its checksum: relabelled, it does not match.
      {"rg1-" + dropC.substr(4), "a damaged riff code: its checksum does not match"},
      {"rg2-" + plain.substr(4), "a damaged riff code: its checksum does not match"},
      {dropC.substr(0, dropC.size() - 2), "a cut-short riff code: it has"},
      {dropC.substr(0, 12) + "%" + dropC.substr(13), "a damaged riff code: it holds '%' (character 13)"},
      // Checksums that match around tunings riffCode never writes.
      {crafted("0 00000"), "a damaged riff code: it does not hold a tuning"},  // E standard
      {crafted("0 01110"), "a damaged riff code: it does not hold a tuning"},  // no name there
      {crafted("0 11111"), "a damaged riff code: it does not hold a tuning"},
      {crafted("1 00 00100100 00101011 00110000 00110101 00111001 00111110"),  // drop-c by its keys
       "a damaged riff code: it does not hold a tuning"},
      {crafted("1 00 00100110 00101101 00110010 00110010 00111001 00111110"),  // a string not rising
       "a damaged riff code: it does not hold a tuning"},
      {crafted("1 00 00011100 00101101 00110010 00110111 00111001 00111110"),  // under F1
       "a damaged riff code: it does not hold a tuning"},
      {crafted("1 11 00100110 00101101 00110010 00110111 00111001 00111110"),  // nine strings
       "a damaged riff code: it does not hold a tuning"},
      {crafted("1 00 00100110"), "a damaged riff code: it does not hold a tuning"},
      {crafted("0 01000 1"), "a damaged riff code: it does not hold a riff"},
  };
  for (const Case& c : cases) {
    const RiffCodeResult read = readRiffCode(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << c.text << " gave: " << read.problem;
    EXPECT_TRUE(read.tuning.isEStandard());
  }
}

TEST(RiffCode, EveryCodeDurationAndCountRoundTrips) {
  // Every known code, four sixteenths a beat, as many riffs as it takes.
  std::vector<Riff> riffs;
  for (int c = kMuted; c <= kBassChug + kHighestPitch; ++c) {
    if (!isKnownCode(static_cast<Code>(c))) continue;
    if (riffs.empty() || riffs.back().events.size() == 4 * kBeats) riffs.emplace_back();
    riffs.back().events.push_back({static_cast<Code>(c), kSixteenth});
  }
  while (riffs.back().events.size() < 4 * kBeats) riffs.back().events.push_back({kChug, kSixteenth});
  // The most events a riff may hold: sextuplets on every beat.
  Riff sextuplets;
  for (int beat = 0; beat < kBeats; ++beat) {
    for (int i = 0; i < 5; ++i) sextuplets.events.push_back({static_cast<Code>(488 - beat), kSextuplet});
    sextuplets.events.push_back({kMuted, kSextupletLast});
  }
  riffs.push_back(sextuplets);
  for (const auto& [tempo, repeats, bars] :
       {std::array{120, 1, 4}, std::array{180, 1000, 1000}, std::array{120, 1, 1}, std::array{180, 2, 4},
        std::array{120, 1, 5}}) {
    for (Riff riff : riffs) {
      riff.tempo = tempo;
      riff.repeats = repeats;
      riff.bars = bars;
      ASSERT_EQ(riffShapeProblem(riff.events), "");
      const std::string code = riffCode(riff);
      const RiffCodeResult read = readRiffCode(code);
      ASSERT_TRUE(read) << code << ": " << read.problem;
      EXPECT_EQ(*read.riff, riff) << code;
    }
  }
  EXPECT_LT(riffCode(sextuplets).size(), 240u);
}

TEST(RiffCode, GeneratedRiffsRoundTripInShortCodes) {
  Random sliders(1), rng(2);
  Generator generator(rng);
  std::size_t total = 0;
  constexpr int kRiffs = 4000;
  for (int i = 0; i < kRiffs; ++i) {
    const Riff& riff = generator.createNotes(anySliders(sliders), 1 + i % 30);
    const std::string code = riffCode(riff);
    const RiffCodeResult read = readRiffCode(" \n" + code + "\r\n\t");
    ASSERT_TRUE(read) << code << ": " << read.problem;
    ASSERT_EQ(*read.riff, riff) << code;
    ASSERT_EQ(riffCode(*read.riff), code);
    total += code.size();
  }
  // A generated riff's code fits a line of a chat: about 58 characters on average.
  EXPECT_LT(total / kRiffs, 64u);
}

TEST(RiffCode, ReadsACodeAsAChatOrAPageHandsItOver) {
  Random sliders(3), rng(4);
  Generator generator(rng);
  std::vector<Riff> riffs{quarters(kBeats, 64)};
  for (int i = 0; i < 5; ++i) riffs.push_back(generator.createNotes(anySliders(sliders), 1 + i));
  // Each way a code reaches a user, as a change of the code's text.
  using Dress = std::string (*)(const std::string&);
  const std::pair<const char*, Dress> dressings[] = {
      {"spaces around", [](const std::string& c) { return "  " + c + " \n"; }},
      {"quotes", [](const std::string& c) { return "\"" + c + "\""; }},
      {"single quotes and a full stop", [](const std::string& c) { return "'" + c + "'."; }},
      {"curly quotes", [](const std::string& c) { return "\xE2\x80\x9C" + c + "\xE2\x80\x9D"; }},
      {"guillemets and no-break spaces",
       [](const std::string& c) { return "\xC2\xAB\xC2\xA0" + c + "\xC2\xA0\xC2\xBB"; }},
      {"backticks", [](const std::string& c) { return "`" + c + "`"; }},
      {"a code block", [](const std::string& c) { return "```\n" + c + "\n```\n"; }},
      {"brackets and a comma", [](const std::string& c) { return "(" + c + "),"; }},
      {"final punctuation", [](const std::string& c) { return c + "!?;:"; }},
      {"an ellipsis", [](const std::string& c) { return c + "\xE2\x80\xA6"; }},
      {"a capital R", [](const std::string& c) { return "R" + c.substr(1); }},
      {"capitals RG", [](const std::string& c) { return "RG" + c.substr(2); }},
      {"a space inside", [](const std::string& c) { return c.substr(0, 9) + " " + c.substr(9); }},
      {"spaces and a no-break space inside",
       [](const std::string& c) {
         return c.substr(0, 4) + "  " + c.substr(4, 8) + "\xC2\xA0" + c.substr(12);
       }},
      {"line breaks inside",
       [](const std::string& c) { return c.substr(0, 7) + "\r\n" + c.substr(7, 13) + "\n" + c.substr(20); }},
      {"an address", [](const std::string& c) { return "https://example.com/riffs/" + c; }},
      {"an address with a closing slash, in angle brackets",
       [](const std::string& c) { return "<https://example.com/r/" + c + "/>"; }},
      {"a quoted address", [](const std::string& c) { return "\"https://example.com/r/" + c + "\"."; }},
      {"all at once",
       [](const std::string& c) { return " \"Rg" + c.substr(2, 10) + "\n" + c.substr(12) + "\". "; }},
  };
  for (const Riff& riff : riffs) {
    const std::string code = riffCode(riff);
    for (const auto& [name, dress] : dressings) {
      const std::string text = dress(code);
      const std::optional<std::string> found = findRiffCode(text);
      EXPECT_EQ(found, code) << name << ": " << text;
      const RiffCodeResult read = readRiffCode(text);
      ASSERT_TRUE(read) << name << ": " << text << " gave: " << read.problem;
      EXPECT_EQ(*read.riff, riff) << name;
    }
  }
  // Found as codes, and then read as such: the reader says what is wrong with them.
  EXPECT_EQ(findRiffCode(" 'RG9-abc'. "), "rg9-abc");
  EXPECT_EQ(readRiffCode("RG9-abc").problem, "a riff code of version 9, which this riffgen does not read");
  EXPECT_EQ(findRiffCode("rg1-hello.json"), "rg1-hello.json");
  for (const char* text :
       {"", "hello", "\"\"", "rg1", "rg-abc", "g1-abc", "my riff rg1-abc", "rg1234567-abc"})
    EXPECT_EQ(findRiffCode(text), std::nullopt) << text;
}

// A payload ends within its last byte: after the riff's bits come fewer than eight 0 bits,
// never a whole spare byte, not even a zero one.
TEST(RiffCode, APayloadWithASpareByteAtItsEndIsRefused) {
  // Riffs of k quarters of the muted note (13 bits each) and 16 - k beats of two chug eighths
  // (4 bits), after the 10 bits of the head: 74 + 9k bits, so k = 0 to 7 ends the riff at every
  // place in a byte, and k = 6 on a byte boundary.
  for (int k = 0; k < 8; ++k) {
    const int events = k + 2 * (kBeats - k);
    const std::string plain = "00" + std::bitset<8>(static_cast<unsigned long>(events)).to_string() +
                              repeat(
                                  "10000001"
                                  "11000",
                                  k) +
                              repeat(
                                  "00"
                                  "00",
                                  kBeats - k);
    ASSERT_EQ(plain.size(), 74u + 9u * static_cast<std::size_t>(k));
    const RiffCodeResult whole = readRiffCode(craft(plain));
    ASSERT_TRUE(whole) << k << ": " << whole.problem;
    EXPECT_EQ(whole.riff->events.size(), static_cast<std::size_t>(events));

    std::string padded = plain;
    while (padded.size() % 8 != 0) padded += '0';
    for (const char* spare : {"00000000", "00000001", "10000000"}) {
      const RiffCodeResult read = readRiffCode(craft(padded + spare));
      EXPECT_EQ(read.problem, "a damaged riff code: it does not hold a riff")
          << k << ", spare byte " << spare;
    }
  }
}

TEST(RiffCode, RefusesWhatIsNotAnUndamagedCodeOfARiff) {
  const std::string good = riffCode(quarters(kBeats, 64));
  ASSERT_TRUE(readRiffCode(good));
  const std::string body = good.substr(4);
  const std::string head = "0 0 ";
  struct Case {
    std::string text;
    std::string problem;  // the start of the line
  };
  const Case cases[] = {
      {"", "not a riff code: the text is empty"},
      {" \n\t ", "not a riff code: the text is empty"},
      {"hello", "not a riff code: a riff code starts with rg1-"},
      {"my riff: " + good, "not a riff code: a riff code starts with rg1-"},
      {"https://example.com/" + good + "/more", "not a riff code: a riff code starts with rg1-"},
      {"rg1-" + good, "a cut-short riff code: it has"},
      {"rg1" + body, "not a riff code"},
      {"rg-" + body, "not a riff code"},
      {"rg9-" + body, "a riff code of version 9, which this riffgen does not read"},
      {"rg12-" + body, "a riff code of version 12, which this riffgen does not read"},
      {"rg1-", "a cut-short riff code"},
      {"rg1-D", "a cut-short riff code"},
      {good.substr(0, good.size() - 1), "a cut-short riff code: it has " + std::to_string(good.size() - 1) +
                                            " of its " + std::to_string(good.size()) + " characters"},
      {good.substr(0, 12), "a cut-short riff code: it has 12 of its " + std::to_string(good.size())},
      {good + "A", "a damaged riff code: it has " + std::to_string(good.size() + 1) +
                       " characters where it should have " + std::to_string(good.size())},
      {good + good, "a damaged riff code: it has " + std::to_string(2 * good.size()) + " characters"},
      {good.substr(0, 10) + "%" + good.substr(10),
       "a damaged riff code: it holds '%' (character 11), which no"},
      {good.substr(0, 10) + "." + good.substr(10), "a damaged riff code: it holds '.' (character 11)"},
      {"\"" + good.substr(0, 10) + ". " + good.substr(10) + "\"",
       "a damaged riff code: it holds '.' (character 11)"},
      {good + "x.", "a damaged riff code: it has " + std::to_string(good.size() + 1) + " characters"},
      {good.substr(0, 10) + "\xC3\xA9" + good.substr(10), "a damaged riff code: it holds the byte 0xC3"},
      {good.substr(0, 10) + "+" + good.substr(11), "a damaged riff code: it holds '+'"},
      {good.substr(0, 20) + good[21] + good[20] + good.substr(22),
       "a damaged riff code: its checksum does not match"},
      {"`RG1-" + body.substr(0, 15) + "\n" + body[16] + body[15] + body.substr(17) + "`.",
       "a damaged riff code: its checksum does not match"},
      // The last character's bits past the checksum are not 0.
      {good.substr(0, good.size() - 1) + "B", "a damaged riff code: its checksum does not match"},
      // Codes whose checksum matches, but whose payload does not hold a riff.
      {craft(head + "00010000" + repeat(kChugQuarter, 14)), "a damaged riff code: it does not hold a riff"},
      {craft(head + "00010000" + repeat(kChugQuarter, 16) + "00000000"),
       "a damaged riff code: it does not hold a riff"},
      {craft(head + "00010000" + repeat(kChugQuarter, 16) + "1"),
       "a damaged riff code: it does not hold a riff"},
      {craft("0 1 0000000000 0000000011 00010000" + repeat(kChugQuarter, 16)),
       "a damaged riff code: it does not hold a riff"},
      {craft(head + "00000001 10 111111 11000"), "a damaged riff code: it does not hold a riff"},
      {craft(head + "00000001 0 11111"), "a damaged riff code: it does not hold a riff"},
      // Riffs that the reader refuses.
      {craft(head + "00001111" + repeat(kChugQuarter, 15)),
       "a riff code of a riff that is not valid: the durations add up to 15 beats, not the 16"},
      {craft(head + "00000000"), "a riff code of a riff that is not valid: the riff has no events"},
      {craft(head + "11001000" + repeat("0 0 ", 200)),
       "a riff code of a riff that is not valid: the riff has too many"},
      {craft("0 1 1111101000 0000000011 00010000" + repeat(kChugQuarter, 16)),
       "a riff code of a riff that is not valid: event 1: repeats 1001 is not from 1 to 1000"},
      {craft(head + "00010000 0 11011" + repeat(kChugQuarter, 15)),
       "a riff code of a riff that is not valid: event 1"},
  };
  for (const Case& c : cases) {
    const RiffCodeResult read = readRiffCode(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << c.text << " gave: " << read.problem;
  }
}

// Every line a refusal gives starts with one of these.
bool refusedClearly(const RiffCodeResult& read) {
  if (read || read.problem.find('\n') != std::string::npos) return false;
  for (const char* start : {"not a riff code: ", "a riff code of version ", "a cut-short riff code",
                            "a damaged riff code: ", "a riff code of a riff that is not valid: "}) {
    if (read.problem.rfind(start, 0) == 0) return true;
  }
  return false;
}

TEST(RiffCode, EverySingleChangedCharacterIsRefused) {
  Random sliders(5), rng(6);
  Generator generator(rng);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::span<const Tuning> tunings = namedTunings();
  const Tuning custom = *parseTuning("D A D G A D").tuning;
  for (int n = 0; n < 30; ++n) {
    // E standard, then each named tuning in turn, and one by its notes.
    const Tuning& tuning = n % 3 == 0 ? eStandard() : n % 3 == 1 ? tunings[(n / 3) % tunings.size()] : custom;
    const std::string code = riffCode(generator.createNotes(anySliders(sliders), 1 + n), tuning);
    for (std::size_t i = 0; i < code.size(); ++i) {
      for (const std::size_t step : {1u, 17u, 40u}) {
        std::string changed = code;
        changed[i] = alphabet[(alphabet.find(code[i]) + step) % alphabet.size()];
        if (i < 4) changed[i] = static_cast<char>(code[i] + step % 3 + 1);
        const RiffCodeResult read = readRiffCode(changed);
        ASSERT_TRUE(refusedClearly(read)) << changed << " gave: " << read.problem;
      }
    }
  }
}

TEST(RiffCode, RandomDamageNeverCrashesAndWhatReadsIsARiff) {
  Random sliders(9), rng(10);
  Generator generator(rng);
  std::mt19937 damage(11);
  int accepted = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text = riffCode(generator.createNotes(anySliders(sliders), 1 + n % 30));
    const int changes = 1 + static_cast<int>(damage() % 4);
    for (int k = 0; k < changes && !text.empty(); ++k) {
      const std::size_t at = damage() % text.size();
      const char byte = static_cast<char>(damage() % 256);
      switch (damage() % 4) {
        case 0: text[at] = byte; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
        case 2: text.erase(at, 1 + damage() % 3); break;
        default: text.resize(at); break;
      }
    }
    const RiffCodeResult read = readRiffCode(text);
    if (read) {
      // Damage that kept a code whole: what a chat may add (whitespace anywhere, quotes,
      // brackets or final punctuation at the ends), or a riff's code exactly.
      ++accepted;
      EXPECT_EQ(readRiffCode(riffCode(*read.riff)).riff, read.riff);
    } else {
      ASSERT_TRUE(refusedClearly(read)) << text << " gave: " << read.problem;
    }
  }
  EXPECT_LT(accepted, 200);
}

TEST(RiffCode, RefusesToEncodeWhatIsNotARiff) {
  Riff shortRiff = quarters(15);
  EXPECT_THROW(riffCode(shortRiff), std::invalid_argument);
  Riff unknown = quarters(kBeats);
  unknown.events[3].note = 1000;
  EXPECT_THROW(riffCode(unknown), std::invalid_argument);
  Riff tempo = quarters(kBeats);
  tempo.tempo = 100;
  EXPECT_THROW(riffCode(tempo), std::invalid_argument);
}

}  // namespace
}  // namespace riff
