#include "generator/ascii_tab.h"

namespace riff {

namespace {

constexpr int kAnnotation = 6;  // index of the annotation cell

struct Place {
  int string;  // 1 (highest) to 6 (lowest)
  int fret;
};

// Positions of the text tablature: the low positions a riff in E lives in. Codes above the
// table's 72 continue up the higher strings.
struct StringRun {
  int low, high, string, open;
};
constexpr StringRun kRuns[] = {
    {52, 57, 6, 52}, {58, 62, 5, 57}, {63, 72, 4, 62},  // the table
    {73, 75, 3, 67}, {76, 79, 2, 71}, {80, 88, 1, 76},  // beyond it
};

std::optional<Place> place(int pitch) {
  for (const StringRun& run : kRuns) {
    if (pitch >= run.low && pitch <= run.high) return Place{run.string, pitch - run.open};
  }
  return std::nullopt;
}

std::array<char, 2> fretCell(int fret) {
  if (fret >= 10 && fret <= 99) return {static_cast<char>('0' + fret / 10), static_cast<char>('0' + fret % 10)};
  if (fret >= 0 && fret <= 9) return {static_cast<char>('0' + fret), '-'};
  return {'?', '-'};
}

AsciiEntry blank() {
  AsciiEntry e;
  for (int i = 0; i < kAnnotation; ++i) e[i] = {'-', '-'};
  e[kAnnotation] = {' ', ' '};
  return e;
}

// Cells of a pitch at a place; for a power chord also the fifth one string higher.
AsciiEntry fretted(Place at, bool powerChord, std::array<char, 2> annotation) {
  AsciiEntry e = blank();
  if (powerChord && at.string == 1) at = Place{2, at.fret + 5};  // keep the fifth on the board
  e[at.string - 1] = fretCell(at.fret);
  if (powerChord) e[at.string - 2] = fretCell(at.fret + 2);
  e[kAnnotation] = annotation;
  return e;
}

bool inTable(Code code) {
  return (code >= 52 && code <= 72) || (code >= 152 && code <= 169) || (code >= 252 && code <= 269) ||
         code == 355 || code == 360 || code == 366 || (code >= 452 && code <= 457) || code == kRest ||
         code == kMuted;
}

// Renders any code by its kind, whether or not the table holds it.
AsciiEntry render(Code code) {
  AsciiEntry e = blank();
  if (code == kRest) {
    e[0] = {'r', '-'};
    return e;
  }
  if (code == kMuted) {
    for (int s = 4; s <= 6; ++s) e[s - 1] = {'x', '-'};
    return e;
  }
  const int kind = code / 100;
  const int pitch = code % 100;
  const std::optional<Place> at = code >= 0 ? place(pitch) : std::nullopt;
  if (at) {
    switch (kind) {
      case 0: return fretted(*at, false, {' ', ' '});
      case 1: return fretted(*at, false, {'b', ' '});
      case 2: return fretted(*at, true, {' ', ' '});
      case 3: return fretted(*at, false, {'*', ' '});
      case 4: return fretted(*at, false, {' ', ' '});
      default: break;
    }
  }
  e[0] = {'?', '-'};
  e[kAnnotation] = {'?', ' '};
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

std::array<std::string, kTabLines> asciiTab(const EventList& events, int beatsPerBar) {
  std::array<std::string, kTabLines> lines;
  const auto barLine = [&lines] {
    for (int i = 0; i < kAnnotation; ++i) lines[i] += '|';
    lines[kAnnotation] += ' ';
  };
  barLine();
  int total = 0;
  const int barLength = beatsPerBar * kBeatLength;
  for (int i = 0; i < events.count; ++i) {
    total += events.dur[i];
    const AsciiEntry cells = asciiCells(events.codes[i]);
    for (int l = 0; l < kTabLines; ++l) lines[l].append(cells[l].data(), 2);
    const int dashes = dashesFor(events.dur[i]);
    for (int l = 0; l < kAnnotation; ++l) lines[l].append(dashes, '-');
    lines[kAnnotation].append(dashes, ' ');
    if (barLength > 0 && total % barLength == 0) barLine();
  }
  return lines;
}

void displayASCIITab(const EventList& events, int beatsPerBar, Console& console) {
  for (const std::string& line : asciiTab(events, beatsPerBar)) console.line(line);
}

}  // namespace riff
