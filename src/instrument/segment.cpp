/*
 * Converts between the forms of a segment: its recipe of events, the name that spells it, and the
 * PCM bytes of its file. segmentName and parseSegmentName are the two directions for names and
 * share one grammar, so a change in segmentBody needs the same change in the parser. segmentBytes
 * and segmentSamples are the matching pair for audio. The functions keep no state between calls.
 */
#include "instrument/segment.h"

#include <algorithm>
#include <charconv>

namespace riff {

int SegmentRecipe::length() const {
  int sum = 0;
  for (const SegmentEvent& e : events) sum += e.duration;
  return sum;
}

int takesOf(const SegmentRecipe& recipe) {
  for (const SegmentEvent& e : recipe.events)
    if (e.code == kChug || isBassChug(e.code)) return kChugTakes;
  return 1;
}

std::string segmentFileName(std::string_view name, int take) {
  std::string file(name);
  if (take > 1) file += "~" + std::to_string(take);
  return file + ".wav";
}

PerformancePair performancesFor(int use, int takes) {
  const int n = 2 * std::max(1, takes);
  // A negative use counts as 0, and the modulo starts the cycle again after all pairs. With two
  // takes n is 4 and there are 12 pairs: use 3 gives left 3 and right 0, use 4 gives left 0 and
  // right 2. The offset 1 + k / n stays between 1 and n - 1, so the two sides never meet.
  const int k = std::max(0, use) % (n * (n - 1));
  // Left walks the performances; right stays 1, then 2, ... ahead of it, so every ordered
  // pair of different ones comes once per n * (n - 1) uses.
  const int left = k % n, right = (left + 1 + k / n) % n;
  const auto performance = [](int p) { return Performance{p / 2 + 1, p % 2}; };
  return {performance(left), performance(right)};
}

std::string segmentBody(const std::vector<SegmentEvent>& events, int beatPosition) {
  std::string body;
  body.reserve(events.size() * 7 + 2);
  for (const SegmentEvent& e : events) {
    body += '_';
    if (e.code == kRest) {
      body += 'r';
    } else if (e.code == kMuted) {
      body += 'm';
    } else {
      body += std::to_string(e.code);
    }
    body += '_';
    body += std::to_string(e.duration);
  }
  if (beatPosition > 0) {
    body += '_';
    body += std::to_string(beatPosition);
  }
  return body;
}

std::string segmentBytes(const std::vector<std::int16_t>& samples) {
  std::string data(samples.size() * 2, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Going through the unsigned type keeps the bit pattern of negative samples: -2 becomes 0xFFFE
    // and is stored as FE, then FF, whatever the byte order of the machine.
    const auto v = static_cast<std::uint16_t>(samples[i]);
    data[2 * i] = static_cast<char>(v & 0xFF);
    data[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return data;
}

std::vector<std::int16_t> segmentSamples(std::string_view bytes) {
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return out;
}

std::string segmentName(const SegmentRecipe& recipe) {
  return std::to_string(recipe.tempo) + segmentBody(recipe.events, recipe.beatPosition);
}

namespace {

// A whole number without sign or leading zeros, as names spell them.
std::optional<int> wholeNumber(std::string_view text) {
  // Four digits at most, so the value fits an int. "0" passes but "052" does not, which leaves
  // each number a single spelling.
  if (text.empty() || text.size() > 4 || text[0] < '0' || text[0] > '9' ||
      (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SegmentRecipe> parseSegmentName(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    // Empty parts are kept, so a doubled or trailing underscore leaves one that wholeNumber
    // refuses.
    const std::size_t cut = name.find('_', start);
    parts.push_back(name.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  if (parts.size() < 3) return std::nullopt;
  SegmentRecipe recipe;
  const auto tempo = wholeNumber(parts[0]);
  if (!tempo || (*tempo != 120 && *tempo != 180)) return std::nullopt;
  recipe.tempo = *tempo;
  std::size_t i = 1;
  for (; i + 1 < parts.size(); i += 2) {
    SegmentEvent e{};
    if (parts[i] == "r") {
      e.code = kRest;
    } else if (parts[i] == "m") {
      e.code = kMuted;
    } else if (const auto code = wholeNumber(parts[i]); code && isKnownCode(static_cast<Code>(*code))) {
      e.code = static_cast<Code>(*code);
    } else {
      return std::nullopt;
    }
    const auto duration = wholeNumber(parts[i + 1]);
    if (!duration || !isKnownDuration(*duration)) return std::nullopt;
    e.duration = static_cast<Hundredths>(*duration);
    recipe.events.push_back(e);
  }
  // Pairs use up an even number of parts after the tempo; one left over must be the beat position.
  // "180_52_25_3" splits into four parts, the loop stops at i = 3, and that part is read as
  // position 3.
  if (i < parts.size()) {
    const auto position = wholeNumber(parts[i]);
    if (!position || *position < 1 || *position > 4) return std::nullopt;
    recipe.beatPosition = *position;
  }
  return recipe;
}

}  // namespace riff
