#include "cli/json_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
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
  // A list of whole numbers; of true and false.
  template <class List>
  void integers(const List& values) {
    list(values, [this](auto v) { this->integer(v); });
  }
  template <class List>
  void booleans(const List& values) {
    list(values, [this](bool v) { boolean(v); });
  }

 private:
  std::string& out_;
};

// Writes one JSON object: member(key) writes the comma that parts it from the member before, the
// key and the colon in one piece, and hands back the writer for the value; end() closes the
// object. Keys are string literals written as they are: the ones here need no escapes.
class Object {
 public:
  explicit Object(Writer& w) : w_(w) {}
  template <std::size_t N>
  Writer& member(const char (&key)[N]) {
    char text[N + 3];  // {"key": or ,"key": (the literal's N counts its NUL)
    text[0] = first_ ? '{' : ',';
    text[1] = '"';
    std::memcpy(text + 2, key, N - 1);
    text[N + 1] = '"';
    text[N + 2] = ':';
    first_ = false;
    w_.raw({text, sizeof text});
    return w_;
  }
  void end() { w_.raw(first_ ? "{}" : "}"); }

 private:
  Writer& w_;
  bool first_ = true;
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
  Object o(w);
  o.member("pitches").integers(std::span(list.pitches).first(static_cast<std::size_t>(list.length)));
  o.member("tot").integer(list.tot);
  o.end();
}

// The keys and order of to_json(ordered_json&, const Param&).
void param(Writer& w, const Param& p) {
  Object o(w);
  o.member("beats").integer(p.beats);
  o.member("bars").integer(p.bars);
  {
    Object manMi(o.member("manMi"));
    manMi.member("number").integer(p.manMiNumber);
    manMi.member("map").integers(p.manMi.halfBars);
    manMi.member("ender2").boolean(p.manMi.ender2);
    manMi.member("e2Len").integer(p.manMi.e2Len);
    manMi.member("ender4").boolean(p.manMi.ender4);
    manMi.member("e4Len").integer(p.manMi.e4Len);
    manMi.end();
  }
  o.member("paradigm").string(name(p.paradigm));
  o.member("RNGnn").number(p.RNGnn);
  o.member("RNGnc").number(p.RNGnc);
  o.member("RNGcn").number(p.RNGcn);
  o.member("RNGcc").number(p.RNGcc);
  o.member("rhythms").string(name(p.rhythms));
  o.member("bends").boolean(p.bends);
  o.member("hammers").boolean(p.hammers);
  o.member("tempo").integer(p.tempo);
  o.member("fillsActive").boolean(p.fillsActive);
  o.member("fillScale").string(name(p.fillScale));
  o.member("tripletFillActive").boolean(p.tripletFillActive);
  o.member("syncopation").string(name(p.syncopation));
  o.member("syncNum").integer(p.syncNum);
  o.member("algo").list(p.algo, [&w](Algo a) { w.string(name(a)); });
  o.member("scale").list(p.scale, [&w](ScaleId s) { w.string(scaleKey(s)); });
  o.member("loRng").integers(p.loRng);
  o.member("hiRng").integers(p.hiRng);
  o.member("jmp").integers(p.jmp);
  o.member("newSt").booleans(p.newSt);
  o.member("rpt").booleans(p.rpt);
  o.member("oneStruc").boolean(p.oneStruc);
  o.member("startNote").list(p.startNote, [&w](const PitchList& l) { pitchList(w, l); });
  o.member("powChrd8th").number(p.powChrd8th);
  o.member("crotchetPowChrd").number(p.crotchetPowChrd);
  o.member("bendChance").number(p.bendChance);
  pitchList(o.member("bendPool"), p.bendPool);
  o.member("mirror").string(name(p.mirror));
  o.member("mirrorRh").boolean(p.mirrorRh);
  o.member("mirrorNt").boolean(p.mirrorNt);
  o.member("bar2End").boolean(p.bar2End);
  o.member("bar4End").boolean(p.bar4End);
  o.member("e2Length").integer(p.e2Length);
  o.member("e4Length").integer(p.e4Length);
  o.member("harmonyBassActive").boolean(p.harmonyBassActive);
  o.end();
}

// The keys and order of toJson(const Riff&): the first event carries the riff's repeats, bars
// and tempo.
void riffList(Writer& w, const Riff& riff) {
  std::string scratch;
  bool first = true;
  w.list(riff.events, [&](const NoteEvent& e) {
    Object event(w);
    if (e.note == kMuted) {
      event.member("note").raw("\"m\"");
    } else {
      event.member("note").integer(e.note);
    }
    event.member("sleep").raw(sleepText(e.sleep, scratch));
    if (first) {
      event.member("repeats").integer(riff.repeats);
      event.member("bars").integer(riff.bars);
      event.member("tempo").integer(riff.tempo);
      first = false;
    }
    event.end();
  });
}

}  // namespace

void appendJsonLine(std::string& out, const JsonLineParts& parts) {
  Writer w(out);
  Object line(w);
  line.member("counter").integer(parts.counter);
  line.member("style").integers(parts.style);
  line.member("label").string(parts.label);
  param(line.member("param"), parts.param);
  riffList(line.member("riff"), parts.riff);
  if (!parts.tuning.empty()) line.member("tuning").string(parts.tuning);
  if (!parts.code.empty()) line.member("code").string(parts.code);
  line.end();
}

}  // namespace riff::cli
