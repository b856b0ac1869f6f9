// Writes a riff as MusicXML for the notation-program reader test: with one argument, a riff
// holding every figure the score writes; with a second, the riff of a JSON file (a riff note
// list, or a riffgen --json line whose "riff" holds one). --tuning plays it on a tuning (a name
// or notes, as riffgen reads them).
//
//   write_musicxml [--tuning TUNING] OUT.musicxml [RIFF.json]
#include <fstream>
#include <iostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "export/musicxml.h"
#include "generator/riff.h"
#include "generator/tuning.h"

namespace {

using riff::Code;
using riff::Hundredths;

// Every figure once, in the note layout: string and fret of each note are in the reader test.
riff::Riff everyFigure() {
  riff::Riff r;
  r.tempo = 180;
  const auto add = [&r](int code, int d) {
    r.events.push_back({static_cast<Code>(code), static_cast<Hundredths>(d)});
  };
  // Bar 1: a run of chugs, a power chord on G (string 6 fret 3) and a rest, the hammer figure on
  // the D string (frets 2, 4, 2), a bent G (string 4 fret 5).
  for (int i = 0; i < 4; ++i) add(52, 25);
  add(255, 50), add(riff::kRest, 50);
  add(64, 25), add(66, 25), add(64, 50);
  add(167, 100);
  // Bar 2: a sextuplet beat, an eighth-note triplet, the harmonic at string 6 fret 3, a muted hit
  // and a chug.
  for (int code : {59, 57, 55, 57, 59}) add(code, 17);
  add(60, 15);
  add(62, 33), add(64, 33), add(62, 34);
  add(355, 100);
  add(riff::kMuted, 50), add(52, 50);
  // Bar 3: a quarter, eighths, sixteenths, a quarter rest.
  add(57, 100);
  add(59, 50), add(60, 50);
  add(62, 25), add(63, 25), add(64, 25), add(65, 25);
  add(riff::kRest, 100);
  // Bar 4: a quarter, two eighths and the closing triplet.
  add(62, 100);
  add(52, 50), add(55, 50);
  add(64, 66), add(67, 66), add(69, 68);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  riff::Tuning tuning;
  if (argc >= 3 && std::string_view(argv[1]) == "--tuning") {
    const riff::TuningResult t = riff::parseTuning(argv[2]);
    if (!t) {
      std::cerr << "write_musicxml: " << t.problem << "\n";
      return 2;
    }
    tuning = *t.tuning;
    argc -= 2;
    argv += 2;
  }
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: write_musicxml [--tuning TUNING] OUT.musicxml [RIFF.json]\n";
    return 2;
  }
  riff::Riff r;
  if (argc == 2) {
    r = everyFigure();
  } else {
    std::ifstream in(argv[2]);
    try {
      nlohmann::json j = nlohmann::json::parse(in);
      r = riff::riffFromJson(j.is_object() ? j.at("riff") : j);
    } catch (const std::exception& e) {
      std::cerr << "write_musicxml: " << argv[2] << ": " << e.what() << "\n";
      return 1;
    }
  }
  if (!riff::writeMusicXml(r, argv[1], tuning)) {
    std::cerr << "write_musicxml: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
