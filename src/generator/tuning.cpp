/*
 * Turns a tuning's name or a line of notes into checked open-string keys, and places codes written
 * for E standard on the strings of another tuning. Keys are MIDI numbers listed from the lowest
 * string, whereas string numbers count from 1 at the highest. parseTuning tries the name table,
 * then reads notes one by one, each relative to the key before it, and checks the result with the
 * same keysProblem the constructor uses. The placing functions first map a string by its distance
 * from the lowest one, and playedKeys builds on them to list what a code sounds.
 */
#include "generator/tuning.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace riff {

namespace {

const std::vector<int> kEStandardKeys = {40, 45, 50, 55, 59, 64};

// Why keys cannot be a tuning; empty when they can.
std::string keysProblem(std::string_view spelled, const std::vector<int>& keys);

std::string spell(const std::vector<int>& keys, bool octaves) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ' ';
    out += noteName(keys[i]);
    // Key 40 gives 40 / 12 - 1 = 2, so it is spelled E2.
    if (octaves) out += std::to_string(keys[i] / 12 - 1);
  }
  return out;
}

}  // namespace

Tuning::Tuning() : name_("e-standard"), keys_(kEStandardKeys) {}

Tuning::Tuning(std::string name, std::vector<int> keysLowToHigh)
    : name_(std::move(name)), keys_(std::move(keysLowToHigh)) {
  // The members are checked because the parameters have already been moved from. The entries of
  // namedTunings pass through here as well.
  if (std::string problem = keysProblem(name_, keys_); !problem.empty()) throw std::invalid_argument(problem);
}

// Compares keys, not names, so a tuning with these keys counts as E standard under any name.
bool Tuning::isEStandard() const { return keys_ == kEStandardKeys; }

std::span<const Tuning> namedTunings() {
  // Built on the first call and kept until the program ends, so the span and the reference
  // eStandard returns stay valid. E standard must stay first, as eStandard takes the front.
  static const std::vector<Tuning> tunings = {
      Tuning("e-standard", {40, 45, 50, 55, 59, 64}),
      Tuning("eb-standard", {39, 44, 49, 54, 58, 63}),
      Tuning("d-standard", {38, 43, 48, 53, 57, 62}),
      Tuning("c#-standard", {37, 42, 47, 52, 56, 61}),
      Tuning("c-standard", {36, 41, 46, 51, 55, 60}),
      Tuning("b-standard", {35, 40, 45, 50, 54, 59}),
      Tuning("drop-d", {38, 45, 50, 55, 59, 64}),
      Tuning("drop-c#", {37, 44, 49, 54, 58, 63}),
      Tuning("drop-c", {36, 43, 48, 53, 57, 62}),
      Tuning("drop-b", {35, 42, 47, 52, 56, 61}),
      Tuning("drop-a", {33, 40, 45, 50, 54, 59}),
      Tuning("7-string", {35, 40, 45, 50, 55, 59, 64}),
      Tuning("7-string-drop-a", {33, 40, 45, 50, 55, 59, 64}),
      Tuning("8-string", {30, 35, 40, 45, 50, 55, 59, 64}),
  };
  return tunings;
}

const Tuning& eStandard() { return namedTunings().front(); }

namespace {

std::string keysProblem(std::string_view spelled, const std::vector<int>& keys) {
  const std::string quoted = "\"" + std::string(spelled) + "\"";
  // The count comes first, so that an empty list never reaches front() below.
  if (keys.size() < static_cast<std::size_t>(kFewestStrings) ||
      keys.size() > static_cast<std::size_t>(kMostStrings))
    return "a tuning has 6, 7 or 8 strings; " + quoted + " has " + std::to_string(keys.size());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i] <= keys[i - 1])
      return "the strings of " + quoted + " do not rise from low to high: " + spell({keys[i]}, true) +
             " is not above " + spell({keys[i - 1]}, true) +
             " (give octaves, as \"E2 C3\", for strings more than a fifth apart)";
  }
  if (keys.front() < kLowestOpenKey || keys.front() > kStandardLowKey)
    return "the lowest string of " + quoted + " is " + spell({keys.front()}, true) +
           "; a tuning's lowest string lies from F1 to E2";
  return {};
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A note as "C", "c#", "Eb" or "F#1": its pitch class and its octave when it names one.
struct Note {
  int pitchClass;
  std::optional<int> octave;
};

std::optional<Note> readNote(std::string_view word) {
  static constexpr int kClasses[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  if (word.empty()) return std::nullopt;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  if (letter < 'a' || letter > 'g') return std::nullopt;
  int pc = kClasses[letter - 'a'];
  std::size_t at = 1;
  // The first letter is already taken, so "b" alone is the note B and "bb" is B flat, 11 - 1 = 10.
  // Only a lower-case b is a flat sign here.
  if (at < word.size() && (word[at] == '#' || word[at] == 'b')) {
    pc += word[at] == '#' ? 1 : -1;
    ++at;
  }
  std::optional<int> octave;
  if (at < word.size()) {
    if (word.size() - at > 1 || !std::isdigit(static_cast<unsigned char>(word[at]))) return std::nullopt;
    octave = word[at] - '0';
  }
  return Note{(pc + 12) % 12, octave};
}

// The key of a note named without an octave after a string of key `previous`: the one of its
// name from four semitones under to a fifth over it, so that a string written lower than the one
// before it ("E A D C B E") reads as lower and is refused, while a drop tuning's fifth reads up.
int nextKey(int previous, int pitchClass) {
  // The twelve keys from previous - 4 to previous + 7 hold each pitch class once. After E, 40, an
  // A (9) gives 36 + 9 = 45. After D, 50, a C (0) gives 46 + 2 = 48, which keysProblem then
  // refuses as not rising.
  const int lowest = previous - 4;
  return lowest + ((pitchClass - lowest % 12 + 12) % 12);
}

// The key of the lowest string named without an octave: the highest of its name at or under E2.
int lowestKey(int pitchClass) { return kStandardLowKey - ((kStandardLowKey % 12 - pitchClass + 12) % 12); }

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t') ++i;
    // Trailing separators leave an empty word, which is dropped. The views point into text, which
    // must outlive them.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

TuningResult parseTuning(std::string_view text) {
  // Spaces around the whole, as a pasted or quoted value brings them, are no part of it.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const std::string key = lower(text);
  for (const Tuning& t : namedTunings()) {
    if (t.name() == key) return {t, {}};
  }
  const std::vector<std::string_view> notes = words(text);
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (notes.size() <= 1) {
    return {std::nullopt, "unknown tuning " + quoted +
                              ": give a tuning's name or its open strings' notes from the lowest, as "
                              "\"C G C F A D\""};
  }
  std::vector<int> keys;
  for (std::string_view word : notes) {
    const std::optional<Note> note = readNote(word);
    if (!note) return {std::nullopt, "\"" + std::string(word) + "\" in " + quoted + " is not a note"};
    int k = 0;
    if (note->octave) {
      k = (*note->octave + 1) * 12 + note->pitchClass;
    } else {
      // Octaves may be mixed: a note without one follows from the key before it, even if that key
      // was given with its octave.
      k = keys.empty() ? lowestKey(note->pitchClass) : nextKey(keys.back(), note->pitchClass);
    }
    keys.push_back(k);
  }
  // Checked before a Tuning is built, so that bad input comes back as a problem and not as the
  // constructor's exception.
  if (std::string problem = keysProblem(text, keys); !problem.empty()) return {std::nullopt, problem};
  // Keys the table holds return the table's entry, so "E A D G B E" comes back named e-standard.
  for (const Tuning& t : namedTunings()) {
    if (std::ranges::equal(t.keysLowToHigh(), keys)) return {t, {}};
  }
  // The plain notes when they read back as these keys, else the notes with their octaves.
  std::string name = spell(keys, false);
  // Reads the plain spelling back by the rules used above. Keys 40 and 48 spell "E C", but C after
  // 40 reads as 36, so such a tuning is named with octaves, as "E2 C3". noteName's spellings are
  // all readable, so readNote is not checked.
  const TuningResult plain = [&] {
    std::vector<int> again;
    for (std::string_view word : words(name)) {
      const int pc = readNote(word)->pitchClass;
      again.push_back(again.empty() ? lowestKey(pc) : nextKey(again.back(), pc));
    }
    return TuningResult{again == keys ? std::optional(Tuning(name, keys)) : std::nullopt, {}};
  }();
  if (plain) return plain;
  return {Tuning(spell(keys, true), keys), {}};
}

std::string noteName(int key, bool flats) {
  static constexpr const char* kSharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  static constexpr const char* kFlats[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
  const int pc = ((key % 12) + 12) % 12;
  return flats ? kFlats[pc] : kSharps[pc];
}

namespace {
// Goes by name: key 39 is "Eb" in eb-standard and "D#" in every other tuning.
bool spelledWithFlats(const Tuning& tuning) { return tuning.name() == "eb-standard"; }
}  // namespace

std::string keyName(const Tuning& tuning) {
  return noteName(tuning.keysLowToHigh().front(), spelledWithFlats(tuning));
}

std::vector<std::string> stringNames(const Tuning& tuning) {
  const bool flats = spelledWithFlats(tuning);
  std::vector<std::string> names;
  for (int s = 1; s <= tuning.strings(); ++s) names.push_back(noteName(tuning.openKey(s), flats));
  // The highest string is lower-cased only when another shares its name: E standard gives e B G D
  // A E, while drop-d has one E and keeps it upper case.
  if (std::count(names.begin(), names.end(), names.front()) > 1) names.front() = lower(names.front());
  return names;
}

int mappedString(const Tuning& tuning, int eStandardString) {
  // Keeps the distance from the lowest string: on seven strings, string 6 becomes 7 and string 1
  // becomes 2.
  return eStandardString + tuning.strings() - kStrings;
}

Fretting onTuning(const Tuning& tuning, Fretting place) {
  if (tuning.isEStandard()) return place;
  // The key to sound is fixed first, then a string is sought for it. For key 43 in drop-d, string
  // 5 (open at 45) would need fret -2, so the search moves to string 6 (open at 38) and fret 5. A
  // fret above kHighestFret moves it to higher strings instead.
  const int target = soundingKey(tuning, openString(place.string) + place.fret);
  int string = mappedString(tuning, place.string);
  const auto fretOn = [&](int s) { return target - tuning.openKey(s); };
  while (fretOn(string) < 0 && string < tuning.strings()) ++string;
  while (fretOn(string) > kHighestFret && string > 1) --string;
  return {string, fretOn(string)};
}

std::vector<Fretting> powerChordOn(const Tuning& tuning, Fretting eStandardRoot) {
  if (tuning.isEStandard()) {
    const PowerChordFrets chord = powerChordFrets(eStandardRoot);
    return {chord.root, chord.fifth};
  }
  Fretting root = onTuning(tuning, eStandardRoot);
  // The fifth needs a string above the root.
  if (root.string == 1) root = {2, root.fret + tuning.openKey(1) - tuning.openKey(2)};
  const int above = root.string - 1;
  const int interval = tuning.openKey(above) - tuning.openKey(root.string);
  // Strings a fifth apart take the chord on one fret, as the lowest two of drop-d do (38 and 45).
  // The next string joins when it is an octave above the root's, here 50 - 38 = 12.
  if (interval == kFifth) {
    std::vector<Fretting> shape = {root, {above, root.fret}};
    if (above > 1 && tuning.openKey(above - 1) - tuning.openKey(root.string) == 12)
      shape.push_back({above - 1, root.fret});
    return shape;
  }
  // For strings a fourth apart this is root.fret + 7 - 5, two frets up; for the four semitones
  // between G and B it is three.
  int fifth = root.fret + kFifth - interval;
  if (fifth < 0) fifth += 12;  // strings more than a fifth apart: the fifth an octave up
  return {root, {above, fifth}};
}

// The fret is kept, because a natural harmonic depends on the place along the string; its pitch
// moves with the open string, as harmonicKey works out.
Fretting harmonicOn(const Tuning& tuning, const NaturalHarmonic& harmonic) {
  return {mappedString(tuning, harmonic.string), harmonic.fret};
}

int harmonicKey(const Tuning& tuning, const NaturalHarmonic& harmonic) {
  return tuning.openKey(mappedString(tuning, harmonic.string)) + harmonic.partialRise;
}

std::array<int, 3> mutedStringsOn(const Tuning& tuning) {
  const int n = tuning.strings();
  return {n, n - 1, n - 2};
}

std::vector<int> playedKeys(const Tuning& tuning, Code code) {
  // Muted hits and harmonics are answered before the code is treated as a pitch; a rest or an
  // unknown code gives no keys.
  if (code == kMuted) {
    std::vector<int> keys;
    for (int s : mutedStringsOn(tuning)) keys.push_back(tuning.openKey(s));
    return keys;
  }
  if (const NaturalHarmonic* h = harmonicOf(code)) return {harmonicKey(tuning, *h)};
  if (!isKnownCode(code) || code == kRest) return {};
  if (isPowerChord(code)) {
    std::vector<int> keys;
    // lowPosition must find a place for the root, as its result is dereferenced directly. The
    // chord may come back with two or three strings, each giving one key.
    for (const Fretting& at : powerChordOn(tuning, *lowPosition(pitchOf(code), HighPitches::onTopString)))
      keys.push_back(tuning.openKey(at.string) + at.fret);
    return keys;
  }
  return {soundingKey(tuning, pitchOf(code))};
}

}  // namespace riff
