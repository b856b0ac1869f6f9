#include "cli/json_line.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "style/scales.h"

namespace riff::cli {

namespace {

// Writes the pieces of a JSON text as nlohmann's dump() does with no indent.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void raw(std::string_view text) { out_.append(text); }
  void key(std::string_view name) {
    string(name);
    out_ += ':';
  }
  template <class Int>
  void integer(Int value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr;
    out_.append(buffer, end);
  }
  void boolean(bool value) { out_.append(value ? "true" : "false"); }
  // The shortest digits that read back as the same double, "1.0" for a whole one, "null" for
  // what JSON cannot hold: dump()'s own conversion.
  void number(double value) {
    if (!std::isfinite(value)) {
      out_.append("null");
      return;
    }
    char buffer[64];
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
  }
  // Escapes as dump() does: the quote, the backslash, the five short control escapes, other
  // control characters as \u00xx; every other byte as it is.
  void string(std::string_view text) {
    out_ += '"';
    for (const char c : text) {
      switch (c) {
        case '"': out_.append("\\\""); break;
        case '\\': out_.append("\\\\"); break;
        case '\b': out_.append("\\b"); break;
        case '\f': out_.append("\\f"); break;
        case '\n': out_.append("\\n"); break;
        case '\r': out_.append("\\r"); break;
        case '\t': out_.append("\\t"); break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out_.append("\\u00");
            out_ += kHex[(c >> 4) & 0xf];
            out_ += kHex[c & 0xf];
          } else {
            out_ += c;
          }
      }
    }
    out_ += '"';
  }
  // A list of the values, each written by `write`.
  template <class List, class F>
  void list(const List& values, F&& write) {
    out_ += '[';
    bool first = true;
    for (const auto& v : values) {
      if (!first) out_ += ',';
      first = false;
      write(v);
    }
    out_ += ']';
  }

 private:
  std::string& out_;
};

// The longest duration a riff event may have, in hundredths of a beat: the whole riff.
constexpr int kLongestSleep = 1600;

// The JSON text of a duration in beats, `hundredths` / 100 as dump() writes the double: made
// once for every duration up to kLongestSleep, since the double conversion costs more than the
// rest of a line.
std::string_view sleepText(int hundredths, std::string& scratch) {
  static const std::vector<std::string> kTexts = [] {
    std::vector<std::string> texts;
    for (int h = 0; h <= kLongestSleep; ++h) {
      std::string text;
      Writer(text).number(h / 100.0);
      texts.push_back(std::move(text));
    }
    return texts;
  }();
  if (hundredths >= 0 && hundredths <= kLongestSleep) return kTexts[static_cast<std::size_t>(hundredths)];
  scratch.clear();
  Writer(scratch).number(hundredths / 100.0);
  return scratch;
}

void pitchList(Writer& w, const PitchList& list) {
  w.raw("{\"pitches\":[");
  for (int i = 0; i < list.length; ++i) {
    if (i > 0) w.raw(",");
    w.integer(list.pitches[static_cast<std::size_t>(i)]);
  }
  w.raw("],\"tot\":");
  w.integer(list.tot);
  w.raw("}");
}

// The keys and order of to_json(ordered_json&, const Param&).
void param(Writer& w, const Param& p) {
  const auto integers = [&w](const auto& values) { w.list(values, [&w](auto v) { w.integer(v); }); };
  const auto booleans = [&w](const auto& values) { w.list(values, [&w](bool v) { w.boolean(v); }); };
  w.raw("{\"beats\":");
  w.integer(p.beats);
  w.raw(",\"bars\":");
  w.integer(p.bars);
  w.raw(",\"manMi\":{\"number\":");
  w.integer(p.manMiNumber);
  w.raw(",\"map\":");
  integers(p.manMi.halfBars);
  w.raw(",\"ender2\":");
  w.boolean(p.manMi.ender2);
  w.raw(",\"e2Len\":");
  w.integer(p.manMi.e2Len);
  w.raw(",\"ender4\":");
  w.boolean(p.manMi.ender4);
  w.raw(",\"e4Len\":");
  w.integer(p.manMi.e4Len);
  w.raw("},\"paradigm\":");
  w.string(name(p.paradigm));
  w.raw(",\"RNGnn\":");
  w.number(p.RNGnn);
  w.raw(",\"RNGnc\":");
  w.number(p.RNGnc);
  w.raw(",\"RNGcn\":");
  w.number(p.RNGcn);
  w.raw(",\"RNGcc\":");
  w.number(p.RNGcc);
  w.raw(",\"rhythms\":");
  w.string(name(p.rhythms));
  w.raw(",\"bends\":");
  w.boolean(p.bends);
  w.raw(",\"hammers\":");
  w.boolean(p.hammers);
  w.raw(",\"tempo\":");
  w.integer(p.tempo);
  w.raw(",\"fillsActive\":");
  w.boolean(p.fillsActive);
  w.raw(",\"fillScale\":");
  w.string(name(p.fillScale));
  w.raw(",\"tripletFillActive\":");
  w.boolean(p.tripletFillActive);
  w.raw(",\"syncopation\":");
  w.string(name(p.syncopation));
  w.raw(",\"syncNum\":");
  w.integer(p.syncNum);
  w.raw(",\"algo\":");
  w.list(p.algo, [&w](Algo a) { w.string(name(a)); });
  w.raw(",\"scale\":");
  w.list(p.scale, [&w](ScaleId s) { w.string(scaleKey(s)); });
  w.raw(",\"loRng\":");
  integers(p.loRng);
  w.raw(",\"hiRng\":");
  integers(p.hiRng);
  w.raw(",\"jmp\":");
  integers(p.jmp);
  w.raw(",\"newSt\":");
  booleans(p.newSt);
  w.raw(",\"rpt\":");
  booleans(p.rpt);
  w.raw(",\"oneStruc\":");
  w.boolean(p.oneStruc);
  w.raw(",\"startNote\":");
  w.list(p.startNote, [&w](const PitchList& l) { pitchList(w, l); });
  w.raw(",\"powChrd8th\":");
  w.number(p.powChrd8th);
  w.raw(",\"crotchetPowChrd\":");
  w.number(p.crotchetPowChrd);
  w.raw(",\"bendChance\":");
  w.number(p.bendChance);
  w.raw(",\"bendPool\":");
  pitchList(w, p.bendPool);
  w.raw(",\"mirror\":");
  w.string(name(p.mirror));
  w.raw(",\"mirrorRh\":");
  w.boolean(p.mirrorRh);
  w.raw(",\"mirrorNt\":");
  w.boolean(p.mirrorNt);
  w.raw(",\"bar2End\":");
  w.boolean(p.bar2End);
  w.raw(",\"bar4End\":");
  w.boolean(p.bar4End);
  w.raw(",\"e2Length\":");
  w.integer(p.e2Length);
  w.raw(",\"e4Length\":");
  w.integer(p.e4Length);
  w.raw(",\"harmonyBassActive\":");
  w.boolean(p.harmonyBassActive);
  w.raw("}");
}

// The keys and order of toJson(const Riff&).
void riffList(Writer& w, const Riff& riff) {
  std::string scratch;
  w.raw("[");
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    const NoteEvent& e = riff.events[i];
    w.raw(i == 0 ? "{\"note\":" : ",{\"note\":");
    if (e.note == kMuted) {
      w.raw("\"m\"");
    } else {
      w.integer(e.note);
    }
    w.raw(",\"sleep\":");
    w.raw(sleepText(e.sleep, scratch));
    if (i == 0) {
      w.raw(",\"repeats\":");
      w.integer(riff.repeats);
      w.raw(",\"bars\":");
      w.integer(riff.bars);
      w.raw(",\"tempo\":");
      w.integer(riff.tempo);
    }
    w.raw("}");
  }
  w.raw("]");
}

}  // namespace

void appendJsonLine(std::string& out, const JsonLineParts& parts) {
  Writer w(out);
  w.raw("{\"counter\":");
  w.integer(parts.counter);
  w.raw(",\"style\":");
  w.list(parts.style, [&w](int v) { w.integer(v); });
  w.raw(",\"label\":");
  w.string(parts.label);
  w.raw(",\"param\":");
  param(w, parts.param);
  w.raw(",\"riff\":");
  riffList(w, parts.riff);
  if (!parts.code.empty()) {
    w.raw(",\"code\":");
    w.string(parts.code);
  }
  w.raw("}");
}

}  // namespace riff::cli
