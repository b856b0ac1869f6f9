#include "generator/ascii_tab.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

namespace riff {

namespace {

constexpr int kAnnotation = 6;  // index of the annotation cell
static_assert(kTabLines == kStrings + 1);

// Where the text tab draws a pitch: the low positions a riff in E lives in (its table holds 52
// to 72 of them), and the codes beyond the table that only fills reach continue up the strings
// to the top one for 80 to 88. The on-screen tab keeps 80 to 88 on the B string instead
// (layout_tables.cpp); changing either would change what users have seen, and a test
// pins where the two differ.
std::optional<Fretting> place(int pitch) { return lowPosition(pitch, HighPitches::onTopString); }

std::array<char, 2> fretCell(int fret) {
  if (fret >= 10 && fret <= 99)
    return {static_cast<char>('0' + fret / 10), static_cast<char>('0' + fret % 10)};
  if (fret >= 0 && fret <= 9) return {static_cast<char>('0' + fret), '-'};
  return {'?', '-'};
}

// A code's cells on a tuning's tab: one per string, string 1 first, then the annotation.
struct TunedCells {
  std::array<std::array<char, 2>, kMostStrings + 1> cells;
  int strings;
  std::array<char, 2>& annotation() { return cells[static_cast<std::size_t>(strings)]; }
  std::array<char, 2>& on(int string) { return cells[static_cast<std::size_t>(string - 1)]; }
};

TunedCells blank(const Tuning& tuning) {
  TunedCells e{};
  e.strings = tuning.strings();
  for (int s = 1; s <= e.strings; ++s) e.on(s) = {'-', '-'};
  e.annotation() = {' ', ' '};
  return e;
}

// Renders any code by its kind on the tuning, whether or not the table holds it: where the
// tuning model places it (every note of a power chord's shape), the rest as "r" on the top
// string, the muted hit as "x" on the strings it strikes, "?" for a code of no kind.
TunedCells render(const Tuning& tuning, Code code) {
  TunedCells e = blank(tuning);
  if (code == kRest) {
    e.on(1) = {'r', '-'};
    return e;
  }
  if (code == kMuted) {
    for (int s : mutedStringsOn(tuning)) e.on(s) = {'x', '-'};
    return e;
  }
  if (const NaturalHarmonic* h = harmonicOf(code)) {
    const Fretting at = harmonicOn(tuning, *h);
    e.on(at.string) = fretCell(at.fret);
    e.annotation() = {'*', ' '};
    return e;
  }
  const int kind = code / 100;
  const std::optional<Fretting> at = code >= 0 ? place(pitchOf(code)) : std::nullopt;
  if (at && kind >= 0 && kind <= 4) {
    if (kind == 2) {
      for (const Fretting& note : powerChordOn(tuning, *at)) e.on(note.string) = fretCell(note.fret);
    } else {
      const Fretting moved = onTuning(tuning, *at);
      e.on(moved.string) = fretCell(moved.fret);
    }
    if (kind == 1) e.annotation() = {'b', ' '};
    if (kind == 3) e.annotation() = {'*', ' '};
    return e;
  }
  e.on(1) = {'?', '-'};
  e.annotation() = {'?', ' '};
  return e;
}

bool inTable(Code code) {
  return (code >= 52 && code <= 72) || (code >= 152 && code <= 169) || (code >= 252 && code <= 269) ||
         isHarmonic(code) || (code >= 452 && code <= 457) || code == kRest || code == kMuted;
}

// The E-standard cells of a code.
AsciiEntry render(Code code) {
  const TunedCells tuned = render(eStandard(), code);
  AsciiEntry e;
  std::copy_n(tuned.cells.begin(), kTabLines, e.begin());
  return e;
}

// Spacing after an event: a sixteenth takes two characters in all, an eighth four, a quarter
// eight; durations the table does not list get spacing in proportion.
int dashesFor(int duration) {
  switch (duration) {
    case 100: return 6;
    case 50: return 2;
    case 34: return 2;
    case 33: return 1;
    default: break;
  }
  if (duration <= 25) return 0;
  const int width = (duration * 8 + 50) / 100;
  return width > 2 ? width - 2 : 0;
}

}  // namespace

std::optional<AsciiEntry> asciiEntry(Code code) {
  if (!inTable(code)) return std::nullopt;
  return render(code);
}

AsciiEntry asciiCells(Code code) { return render(code); }

namespace {

// A code's cells as seven words of eight characters, one per line: the two cell characters,
// then six of the line's spacing character ('-' on the strings, ' ' under them). Writing an
// event is then one store per line, after which the line advances by the event's width.
struct CellWords {
  std::array<std::uint64_t, kTabLines> words;
};

CellWords wordsOf(const AsciiEntry& cells) {
  CellWords out{};
  for (int l = 0; l < kTabLines; ++l) {
    const char space = l == kAnnotation ? ' ' : '-';
    const char chars[8] = {cells[l][0], cells[l][1], space, space, space, space, space, space};
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      const int shift = std::endian::native == std::endian::little ? 8 * k : 8 * (7 - k);
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(chars[k])) << shift;
    }
    out.words[l] = word;
  }
  return out;
}

// Every code from the muted note up to 999, rendered once.
constexpr int kLowestCached = kMuted;
constexpr int kHighestCached = 999;
using WordCache = std::array<CellWords, kHighestCached - kLowestCached + 1>;

const WordCache& wordCache() {
  static const WordCache cache = [] {
    WordCache all{};
    for (int c = kLowestCached; c <= kHighestCached; ++c)
      all[c - kLowestCached] = wordsOf(render(static_cast<Code>(c)));
    return all;
  }();
  return cache;
}

// Seven line buffers wide enough for the densest list (every event eight characters and a bar
// line after it), with eight characters of slack for the last word written.
struct TabLines {
  static constexpr int kWidth = kMaxEvents * 9 + 1 + 8;
  std::array<std::array<char, kWidth>, kTabLines> buf;
  std::array<int, kTabLines> len{};

  std::string_view view(int line) const { return {buf[line].data(), static_cast<std::size_t>(len[line])}; }
};

// Per event the characters it takes on every line, and whether a bar line follows it.
struct Placement {
  std::array<std::uint8_t, kMaxEvents> width;
  std::array<std::uint8_t, kMaxEvents> barAfter;
};

void place(const EventList& events, int beatsPerBar, Placement& out) {
  const int count = std::min(events.count, kMaxEvents);
  const int barLength = beatsPerBar * kBeatLength;
  int total = 0;
  int nextBar = barLength;
  for (int i = 0; i < count; ++i) {
    out.width[i] = static_cast<std::uint8_t>(2 + std::min(dashesFor(events.dur[i]), 6));
    total += events.dur[i];
    while (barLength > 0 && total > nextBar) nextBar += barLength;
    out.barAfter[i] = barLength > 0 && total == nextBar;
    if (out.barAfter[i]) nextBar += barLength;
  }
}

void writeTab(const EventList& events, int beatsPerBar, TabLines& out) {
  // Per event its words, width and whether a bar line follows; then each line in one pass.
  const int count = std::min(events.count, kMaxEvents);
  std::array<const CellWords*, kMaxEvents> words;
  std::array<CellWords, kMaxEvents> uncached;  // codes outside the cache; none in a generated riff
  const WordCache& cache = wordCache();
  for (int i = 0; i < count; ++i) {
    const Code code = events.codes[i];
    if (code >= kLowestCached && code <= kHighestCached) {
      words[i] = &cache[code - kLowestCached];
    } else {
      uncached[i] = wordsOf(render(code));
      words[i] = &uncached[i];
    }
  }
  Placement placement;
  place(events, beatsPerBar, placement);
  const auto& width = placement.width;
  const auto& barAfter = placement.barAfter;
  for (int l = 0; l < kTabLines; ++l) {
    const char bar = l == kAnnotation ? ' ' : '|';
    char* const start = out.buf[l].data();
    char* at = start;
    *at++ = bar;
    for (int i = 0; i < count; ++i) {
      std::memcpy(at, &words[i]->words[l], sizeof(std::uint64_t));
      at += width[i];
      *at = bar;  // kept only where a bar line follows; overwritten otherwise
      at += barAfter[i];
    }
    out.len[l] = static_cast<int>(at - start);
  }
}

}  // namespace

std::array<std::string, kTabLines> asciiTab(const EventList& events, int beatsPerBar) {
  auto buffers = std::make_unique<TabLines>();
  writeTab(events, beatsPerBar, *buffers);
  std::array<std::string, kTabLines> lines;
  for (int l = 0; l < kTabLines; ++l) lines[l] = std::string(buffers->view(l));
  return lines;
}

namespace {

EventList eventsOf(const Riff& riff) {
  assert(riff.events.size() <= static_cast<std::size_t>(kMaxEvents));
  EventList events;
  for (const NoteEvent& e : riff.events) events.push(e.note, e.sleep);
  return events;
}

}  // namespace

std::array<std::string, kTabLines> asciiTab(const Riff& riff) {
  return asciiTab(eventsOf(riff), kBeatsPerBar);
}

std::vector<int> asciiTabColumns(const Riff& riff) {
  const EventList events = eventsOf(riff);
  Placement placement;
  place(events, kBeatsPerBar, placement);
  std::vector<int> columns;
  int at = 1;  // after the opening bar line
  for (int i = 0; i < std::min(events.count, kMaxEvents); ++i) {
    columns.push_back(at);
    at += placement.width[i] + placement.barAfter[i];
  }
  return columns;
}

void displayASCIITab(const Riff& riff, Console& console) {
  displayASCIITab(eventsOf(riff), kBeatsPerBar, console);
}

void displayASCIITab(const EventList& events, int beatsPerBar, Console& console) {
  TabLines buffers;  // on the stack: about 10 KB, nothing initialised that is not written
  writeTab(events, beatsPerBar, buffers);
  for (int l = 0; l < kTabLines; ++l) console.line(buffers.view(l));
}

namespace {

// The names that open a tuning's string lines, padded to one width, and the blank of that width
// that opens its annotation line.
std::vector<std::string> namePrefixes(const Tuning& tuning) {
  std::vector<std::string> prefixes = stringNames(tuning);
  std::size_t width = 0;
  for (const std::string& name : prefixes) width = std::max(width, name.size());
  for (std::string& name : prefixes) name.resize(width, ' ');
  prefixes.emplace_back(width, ' ');
  return prefixes;
}

// The tab of a tuning other than E standard: a line per string and the annotation line, each
// opened by its name, then the cells and spacing of the E-standard tab.
std::vector<std::string> tunedTab(const Riff& riff, const Tuning& tuning) {
  const EventList events = eventsOf(riff);
  const int count = std::min(events.count, kMaxEvents);
  std::vector<TunedCells> cells;
  cells.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) cells.push_back(render(tuning, events.codes[i]));
  Placement placement;
  place(events, kBeatsPerBar, placement);
  std::vector<std::string> lines = namePrefixes(tuning);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const bool annotation = l + 1 == lines.size();
    const char bar = annotation ? ' ' : '|';
    const char space = annotation ? ' ' : '-';
    std::string& line = lines[l];
    line.reserve(line.size() + 1 + static_cast<std::size_t>(count) * 9);
    line += bar;
    for (int i = 0; i < count; ++i) {
      const std::array<char, 2>& cell = cells[static_cast<std::size_t>(i)].cells[l];
      line.append(cell.data(), 2);
      line.append(placement.width[i] - 2u, space);
      if (placement.barAfter[i]) line += bar;
    }
  }
  return lines;
}

}  // namespace

int asciiTabLines(const Tuning& tuning) { return tuning.strings() + 1; }

std::vector<std::string> asciiTab(const Riff& riff, const Tuning& tuning) {
  if (tuning.isEStandard()) {
    const std::array<std::string, kTabLines> lines = asciiTab(riff);
    return {lines.begin(), lines.end()};
  }
  return tunedTab(riff, tuning);
}

std::vector<int> asciiTabColumns(const Riff& riff, const Tuning& tuning) {
  std::vector<int> columns = asciiTabColumns(riff);
  if (tuning.isEStandard()) return columns;
  const int prefix = static_cast<int>(namePrefixes(tuning).back().size());
  for (int& column : columns) column += prefix;
  return columns;
}

void displayASCIITab(const Riff& riff, const Tuning& tuning, Console& console) {
  if (tuning.isEStandard()) {
    displayASCIITab(riff, console);
    return;
  }
  for (const std::string& line : tunedTab(riff, tuning)) console.line(line);
}

}  // namespace riff
