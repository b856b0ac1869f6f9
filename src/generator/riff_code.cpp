#include "generator/riff_code.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace riff {

namespace {

// ---- The tables that turn codes and durations into short indexes

// A symbol's index is written as a tier, "0", "10" or "11", then its place in that tier in the
// tier's number of bits. The most frequent symbols go in the first tiers.
struct Tier {
  int bits;
  int count;
};
using Tiers = std::array<Tier, 3>;

constexpr int tierTotal(const Tiers& tiers) { return tiers[0].count + tiers[1].count + tiers[2].count; }

// Every code isKnownCode holds: the chug (nearly half of a riff's events), then the rest, the
// muted note and the other plain pitches, then the articulated codes.
constexpr int kKnownCodes =
    2 + 4 * (kHighestPitch - kLowestPitch + 1) + static_cast<int>(std::size(kHarmonics));
constexpr std::array<Code, kKnownCodes> makeCodeTable() {
  std::array<Code, kKnownCodes> table{};
  std::size_t n = 0;
  table[n++] = kChug;
  table[n++] = kRest;
  table[n++] = kMuted;
  for (int p = kLowestPitch + 1; p <= kHighestPitch; ++p) table[n++] = static_cast<Code>(p);
  for (const Code kind : {kBend, kPowerChord, kBassChug})
    for (int p = kLowestPitch; p <= kHighestPitch; ++p) table[n++] = static_cast<Code>(kind + p);
  for (const NaturalHarmonic& h : kHarmonics) table[n++] = h.code;
  return table;
}
constexpr std::array<Code, kKnownCodes> kCodeTable = makeCodeTable();
constexpr Tiers kCodeTiers = {{{0, 1}, {6, 38}, {7, 114}}};

// The riff durations, the eighth and the sixteenth (nine in ten events) first.
constexpr std::array<Hundredths, std::size(kDurations)> kDurationTable = {
    kEighth,      kSixteenth,          kQuarter,          kSextuplet, kSextupletLast, kTripletShort,
    kTripletLong, kEighthTripletShort, kEighthTripletLong};
constexpr Tiers kDurationTiers = {{{0, 1}, {0, 1}, {3, 7}}};

constexpr bool holdsExactly(std::span<const Code> table, int lowest, int highest) {
  int known = 0;
  for (int c = lowest; c <= highest; ++c) known += isKnownCode(static_cast<Code>(c)) ? 1 : 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!isKnownCode(table[i])) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (table[j] == table[i]) return false;
  }
  return known == static_cast<int>(table.size());
}
static_assert(holdsExactly(kCodeTable, kMuted, kBassChug + kHighestPitch),
              "the code table holds every known code once");
static_assert(tierTotal(kCodeTiers) == kKnownCodes && kCodeTiers[1].count <= 1 << kCodeTiers[1].bits &&
              kCodeTiers[2].count <= 1 << kCodeTiers[2].bits);
constexpr bool holdsEveryDuration() {
  for (const Hundredths d : kDurations) {
    if (std::count(kDurationTable.begin(), kDurationTable.end(), d) != 1) return false;
  }
  return true;
}
static_assert(holdsEveryDuration(), "the duration table holds every riff duration once");
static_assert(tierTotal(kDurationTiers) == static_cast<int>(kDurationTable.size()) &&
              kDurationTiers[2].count <= 1 << kDurationTiers[2].bits);

// The fields of the payload's head.
constexpr int kCountBits = 10;  // repeats - 1 and bars - 1, when they are not 1 and 4
constexpr int kEventCountBits = 8;
static_assert(kMaxEvents < 1 << kEventCountBits);
constexpr int kChecksumBytes = 4;

// The tunings a version 2 code names by their place here. A code keeps its meaning only while
// every name keeps its place: new names go at the end. E standard's place is never written (its
// riffs are version 1 codes).
constexpr std::string_view kCodeTunings[] = {
    "e-standard", "eb-standard", "d-standard", "c#-standard", "c-standard", "b-standard",      "drop-d",
    "drop-c#",    "drop-c",      "drop-b",     "drop-a",      "7-string",   "7-string-drop-a", "8-string",
};
constexpr int kTuningIndexBits = 5;
static_assert(std::size(kCodeTunings) <= 1u << kTuningIndexBits);
constexpr int kStringCountBits = 2;
constexpr int kOpenKeyBits = 8;
static_assert(kMostStrings - kFewestStrings < 1 << kStringCountBits);
static_assert(kTunedRiffCodePrefix.size() == kRiffCodePrefix.size(), "a character's place counts alike");

// ---- Bits

class BitWriter {
 public:
  BitWriter() { bytes_.reserve(256); }
  void put(std::uint32_t value, int bits) {
    // Whole bytes leave the held bits as soon as they fill; fewer than eight stay behind.
    held_ = held_ << bits | (value & ((std::uint64_t{1} << bits) - 1));
    heldBits_ += bits;
    while (heldBits_ >= 8) {
      heldBits_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(held_ >> heldBits_));
    }
  }
  void putSymbol(int index, const Tiers& tiers) {
    int tier = 0;
    while (index >= tiers[static_cast<std::size_t>(tier)].count)
      index -= tiers[static_cast<std::size_t>(tier++)].count;
    if (tier == 0) put(0, 1);
    if (tier > 0) put(tier == 1 ? 0b10u : 0b11u, 2);
    put(static_cast<std::uint32_t>(index), tiers[static_cast<std::size_t>(tier)].bits);
  }
  // The bytes written, the last padded with 0 bits.
  std::vector<std::uint8_t>& bytes() {
    if (heldBits_ > 0) put(0, 8 - heldBits_);
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t held_ = 0;
  int heldBits_ = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `bits` bits (at most 32); nothing when fewer are left.
  std::optional<std::uint32_t> get(int bits) {
    if (static_cast<std::size_t>(bits) > bytes_.size() * 8 - used_) return std::nullopt;
    std::uint32_t value = 0;
    while (bits > 0) {
      const int at = static_cast<int>(used_ % 8);
      const int take = std::min(bits, 8 - at);
      const std::uint32_t byte = bytes_[used_ / 8];
      value = value << take | ((byte >> (8 - at - take)) & ((1u << take) - 1));
      used_ += static_cast<std::size_t>(take);
      bits -= take;
    }
    return value;
  }
  // A symbol's index; nothing when the bits run out or name no symbol.
  std::optional<int> getSymbol(const Tiers& tiers) {
    const std::optional<std::uint32_t> first = get(1);
    if (!first) return std::nullopt;
    std::size_t tier = 0;
    if (*first == 1) {
      const std::optional<std::uint32_t> second = get(1);
      if (!second) return std::nullopt;
      tier = *second == 0 ? 1 : 2;
    }
    const std::optional<std::uint32_t> place = get(tiers[tier].bits);
    if (!place || *place >= static_cast<std::uint32_t>(tiers[tier].count)) return std::nullopt;
    int index = static_cast<int>(*place);
    for (std::size_t t = 0; t < tier; ++t) index += tiers[t].count;
    return index;
  }
  // Whether what is left is fewer than eight bits, all 0.
  bool atPaddedEnd() {
    const std::size_t left = bytes_.size() * 8 - used_;
    if (left >= 8) return false;
    const std::optional<std::uint32_t> rest = get(static_cast<int>(left));
    return rest && *rest == 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

// ---- The checksum and the alphabet

// CRC-32 as zlib and PNG have it (reflected polynomial 0xEDB88320), a byte at a time.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t crc = n;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    table[n] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// The checksum of `prefix`'s characters followed by `bytes`.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::string_view prefix = {}) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : prefix) crc = (crc >> 8) ^ kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFFu];
  for (const std::uint8_t byte : bytes) crc = (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFFu];
  return ~crc;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each byte's place in the alphabet, -1 for a byte that is not in it.
constexpr std::array<std::int8_t, 256> makeAlphabetValues() {
  std::array<std::int8_t, 256> values{};
  for (std::int8_t& v : values) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr std::array<std::int8_t, 256> kAlphabetValues = makeAlphabetValues();

constexpr int alphabetValue(char c) { return kAlphabetValues[static_cast<unsigned char>(c)]; }

// The characters needed for `bytes` bytes.
constexpr std::size_t base64Length(std::size_t bytes) { return (bytes * 8 + 5) / 6; }

// The prefix, then the bytes in the alphabet.
std::string toBase64(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  std::string text;
  text.reserve(prefix.size() + base64Length(bytes.size()));
  text += prefix;
  std::uint32_t bits = 0;
  int held = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8 | byte) & 0xFFFFu;
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += kAlphabet[(bits >> held) & 63u];
    }
  }
  if (held > 0) text += kAlphabet[(bits << (6 - held)) & 63u];
  return text;
}

// The bytes of characters that are all in the alphabet and as many as base64Length of some
// byte count gives; nothing when the bits past the last byte are not 0.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 6 / 8);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    bits = (bits << 6 | static_cast<std::uint32_t>(alphabetValue(c))) & 0xFFFu;
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return bytes;
}

// ---- The riff

// Each known code's and each duration's place in its table, looked up by value; -1 elsewhere.
constexpr int kLowestTableCode = kMuted;
constexpr int kHighestTableCode = kBassChug + kHighestPitch;
constexpr auto makeCodeIndex() {
  std::array<std::int16_t, kHighestTableCode - kLowestTableCode + 1> index{};
  for (std::int16_t& i : index) i = -1;
  for (std::size_t i = 0; i < kCodeTable.size(); ++i)
    index[static_cast<std::size_t>(kCodeTable[i] - kLowestTableCode)] = static_cast<std::int16_t>(i);
  return index;
}
constexpr auto kCodeIndex = makeCodeIndex();
constexpr auto makeDurationIndex() {
  std::array<std::int8_t, kQuarter + 1> index{};
  for (std::int8_t& i : index) i = -1;
  for (std::size_t i = 0; i < kDurationTable.size(); ++i)
    index[static_cast<std::size_t>(kDurationTable[i])] = static_cast<std::int8_t>(i);
  return index;
}
constexpr auto kDurationIndex = makeDurationIndex();

// The places of a riff's code and duration; the riff has passed riffProblem.
int codePlace(Code c) { return kCodeIndex[static_cast<std::size_t>(c - kLowestTableCode)]; }
int durationPlace(Hundredths d) { return kDurationIndex[static_cast<std::size_t>(d)]; }

// The riff in the rest of a payload's bits; nothing when they do not make one.
std::optional<Riff> unpackRiff(BitReader& in) {
  Riff riff;
  const std::optional<std::uint32_t> tempo = in.get(1), counts = in.get(1);
  if (!tempo || !counts) return std::nullopt;
  riff.tempo = *tempo == 1 ? 180 : 120;
  if (*counts == 1) {
    const std::optional<std::uint32_t> repeats = in.get(kCountBits), bars = in.get(kCountBits);
    if (!repeats || !bars) return std::nullopt;
    riff.repeats = static_cast<int>(*repeats) + 1;
    riff.bars = static_cast<int>(*bars) + 1;
    if (riff.repeats == 1 && riff.bars == kBars) return std::nullopt;  // written the short way
  }
  const std::optional<std::uint32_t> events = in.get(kEventCountBits);
  if (!events) return std::nullopt;
  riff.events.reserve(*events);
  for (std::uint32_t i = 0; i < *events; ++i) {
    const std::optional<int> code = in.getSymbol(kCodeTiers);
    const std::optional<int> duration = code ? in.getSymbol(kDurationTiers) : std::nullopt;
    if (!duration) return std::nullopt;
    riff.events.push_back(
        {kCodeTable[static_cast<std::size_t>(*code)], kDurationTable[static_cast<std::size_t>(*duration)]});
  }
  if (!in.atPaddedEnd()) return std::nullopt;
  return riff;
}

// The tunings of kCodeTunings, in its order.
const std::vector<Tuning>& codeTunings() {
  static const std::vector<Tuning> tunings = [] {
    std::vector<Tuning> all;
    for (const std::string_view name : kCodeTunings) all.push_back(*parseTuning(name).tuning);
    return all;
  }();
  return tunings;
}

// The place in kCodeTunings of the tuning with these strings; -1 for strings it does not hold.
int codeTuningPlace(const Tuning& tuning) {
  const std::vector<Tuning>& tunings = codeTunings();
  for (std::size_t i = 0; i < tunings.size(); ++i) {
    if (std::ranges::equal(tunings[i].keysLowToHigh(), tuning.keysLowToHigh())) return static_cast<int>(i);
  }
  return -1;
}

// The tuning at the head of a version 2 payload, as riffCode writes it (never E standard, never a
// named tuning by its strings); nothing for any other bits.
std::optional<Tuning> unpackTuning(BitReader& in) {
  const std::optional<std::uint32_t> byStrings = in.get(1);
  if (!byStrings) return std::nullopt;
  if (*byStrings == 0) {
    const std::optional<std::uint32_t> place = in.get(kTuningIndexBits);
    if (!place || *place == 0 || *place >= std::size(kCodeTunings)) return std::nullopt;
    return codeTunings()[*place];
  }
  const std::optional<std::uint32_t> extra = in.get(kStringCountBits);
  if (!extra) return std::nullopt;
  const int strings = kFewestStrings + static_cast<int>(*extra);
  if (strings > kMostStrings) return std::nullopt;
  // The keys spelled with their octaves, as parseTuning reads a tuning's notes.
  std::string notes;
  for (int s = 0; s < strings; ++s) {
    const std::optional<std::uint32_t> key = in.get(kOpenKeyBits);
    if (!key || *key < static_cast<std::uint32_t>(kLowestOpenKey)) return std::nullopt;
    const int k = static_cast<int>(*key);
    notes += (s > 0 ? " " : "") + noteName(k) + std::to_string(k / 12 - 1);
  }
  TuningResult read = parseTuning(notes);
  if (!read || codeTuningPlace(*read.tuning) >= 0) return std::nullopt;  // written by its place
  return read.tuning;
}

std::string characterText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == ' ') return "a space";
  if (byte >= 0x21 && byte < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("the byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

RiffCodeResult refuse(std::string problem) { return {std::nullopt, std::move(problem)}; }

constexpr std::string_view kSpace = " \t\r\n\v\f";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

}  // namespace

std::string riffCode(const Riff& riff, const Tuning& tuning) {
  if (const std::string problem = riffProblem(riff); !problem.empty())
    throw std::invalid_argument("riffCode: not a riff: " + problem);

  BitWriter out;
  const bool tuned = !tuning.isEStandard();
  if (tuned) {
    if (const int place = codeTuningPlace(tuning); place >= 0) {
      out.put(0, 1);
      out.put(static_cast<std::uint32_t>(place), kTuningIndexBits);
    } else {
      out.put(1, 1);
      out.put(static_cast<std::uint32_t>(tuning.strings() - kFewestStrings), kStringCountBits);
      for (const int key : tuning.keysLowToHigh()) out.put(static_cast<std::uint32_t>(key), kOpenKeyBits);
    }
  }
  out.put(riff.tempo == 180 ? 1 : 0, 1);
  const bool counts = riff.repeats != 1 || riff.bars != kBars;
  out.put(counts ? 1 : 0, 1);
  if (counts) {
    out.put(static_cast<std::uint32_t>(riff.repeats - 1), kCountBits);
    out.put(static_cast<std::uint32_t>(riff.bars - 1), kCountBits);
  }
  out.put(static_cast<std::uint32_t>(riff.events.size()), kEventCountBits);
  for (const NoteEvent& e : riff.events) {
    out.putSymbol(codePlace(e.note), kCodeTiers);
    out.putSymbol(durationPlace(e.sleep), kDurationTiers);
  }
  const std::vector<std::uint8_t> payload = std::move(out.bytes());
  // At most six events a beat, each of at most 14 bits: 172 bytes for the longest riff.
  if (payload.size() > 255) throw std::logic_error("riffCode: the payload outgrew its length byte");

  std::vector<std::uint8_t> bytes;
  bytes.push_back(static_cast<std::uint8_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const std::string_view prefix = tuned ? kTunedRiffCodePrefix : kRiffCodePrefix;
  const std::uint32_t check = tuned ? crc32(bytes, prefix) : crc32(bytes);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(check >> shift));
  return toBase64(bytes, prefix);
}

std::optional<std::string> findRiffCode(std::string_view text) {
  // What may stand around a code: whitespace, quotes, backticks and brackets before it; the
  // same, a sentence's final punctuation and an address's closing "/" after it; curly quotes,
  // guillemets and the no-break space on either side. None of these is in the code's alphabet,
  // so none is ever taken from a code.
  static constexpr std::string_view kAround[] = {
      "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99", "\xC2\xAB", "\xC2\xBB", kNoBreakSpace};
  static constexpr std::string_view kBefore = " \t\r\n\v\f\"'`([{<";
  static constexpr std::string_view kAfter = " \t\r\n\v\f\"'`)]}>.,;:!?/";
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  const auto setAside = [](std::string_view& part) {
    for (bool more = true; more && !part.empty();) {
      more = false;
      if (kBefore.find(part.front()) != std::string_view::npos) {
        part.remove_prefix(1);
        more = true;
        continue;
      }
      for (const std::string_view a : kAround) {
        if (part.starts_with(a)) {
          part.remove_prefix(a.size());
          more = true;
        }
      }
    }
    for (bool more = true; more && !part.empty();) {
      more = false;
      if (kAfter.find(part.back()) != std::string_view::npos) {
        part.remove_suffix(1);
        more = true;
        continue;
      }
      for (const std::string_view a : kAround) {
        if (part.ends_with(a)) {
          part.remove_suffix(a.size());
          more = true;
        }
      }
      if (part.ends_with(kEllipsis)) {
        part.remove_suffix(kEllipsis.size());
        more = true;
      }
    }
  };
  setAside(text);
  // An address, and what may wrap the code inside it.
  if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos) {
    text.remove_prefix(slash + 1);
    setAside(text);
  }

  // Inside it, the spaces and line breaks of a chat that wrapped or spaced it.
  std::string code;
  code.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kSpace.find(text[i]) != std::string_view::npos) continue;
    if (text[i] == kNoBreakSpace[0] && text.substr(i).starts_with(kNoBreakSpace)) {
      i += kNoBreakSpace.size() - 1;
      continue;
    }
    code += text[i];
  }

  // "rg" in either case, a version number of one to six digits and "-".
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t digits = 0;
  while (2 + digits < code.size() && isDigit(code[2 + digits])) ++digits;
  if (code.size() < 2 || (code[0] | 0x20) != 'r' || (code[1] | 0x20) != 'g' || digits == 0 || digits > 6 ||
      2 + digits >= code.size() || code[2 + digits] != '-')
    return std::nullopt;
  code[0] = 'r';
  code[1] = 'g';
  return code;
}

RiffCodeResult readRiffCode(std::string_view pasted) {
  if (pasted.find_first_not_of(kSpace) == std::string_view::npos)
    return refuse("not a riff code: the text is empty");
  const std::optional<std::string> found = findRiffCode(pasted);
  if (!found) return refuse("not a riff code: a riff code starts with " + std::string(kRiffCodePrefix));
  const std::string_view text = *found;
  const bool tuned = text.starts_with(kTunedRiffCodePrefix);
  if (!tuned && !text.starts_with(kRiffCodePrefix)) {
    const std::size_t digits = text.find('-') - 2;
    return refuse("a riff code of version " + std::string(text.substr(2, digits)) +
                  ", which this riffgen does not read");
  }

  const std::string_view body = text.substr(kRiffCodePrefix.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (alphabetValue(body[i]) < 0) {
      return refuse("a damaged riff code: it holds " + characterText(body[i]) + " (character " +
                    std::to_string(kRiffCodePrefix.size() + i + 1) + "), which no riff code holds");
    }
  }
  // The length byte is in the first two characters; it says how many the code has.
  if (body.size() < base64Length(1)) return refuse("a cut-short riff code");
  const std::size_t length = (static_cast<std::size_t>(alphabetValue(body[0])) << 2) |
                             (static_cast<std::size_t>(alphabetValue(body[1])) >> 4);
  const std::size_t characters = base64Length(1 + length + kChecksumBytes);
  if (body.size() < characters) {
    return refuse("a cut-short riff code: it has " + std::to_string(kRiffCodePrefix.size() + body.size()) +
                  " of its " + std::to_string(kRiffCodePrefix.size() + characters) + " characters");
  }
  if (body.size() > characters) {
    return refuse("a damaged riff code: it has " + std::to_string(kRiffCodePrefix.size() + body.size()) +
                  " characters where it should have " + std::to_string(kRiffCodePrefix.size() + characters));
  }

  const std::optional<std::vector<std::uint8_t>> bytes = fromBase64(body);
  constexpr std::string_view kChecksumProblem = "a damaged riff code: its checksum does not match";
  if (!bytes) return refuse(std::string(kChecksumProblem));  // bits after the checksum's
  const std::span<const std::uint8_t> all(*bytes);
  const std::span<const std::uint8_t> checked = all.first(1 + length);
  std::uint32_t written = 0;
  for (const std::uint8_t byte : all.subspan(1 + length)) written = written << 8 | byte;
  if ((tuned ? crc32(checked, kTunedRiffCodePrefix) : crc32(checked)) != written)
    return refuse(std::string(kChecksumProblem));

  BitReader in(checked.subspan(1));
  std::optional<Tuning> tuning = tuned ? unpackTuning(in) : eStandard();
  if (!tuning) return refuse("a damaged riff code: it does not hold a tuning");
  std::optional<Riff> riff = unpackRiff(in);
  if (!riff) return refuse("a damaged riff code: it does not hold a riff");
  if (const std::string problem = riffProblem(*riff); !problem.empty())
    return refuse("a riff code of a riff that is not valid: " + problem);
  return {std::move(riff), {}, std::move(*tuning)};
}

}  // namespace riff
