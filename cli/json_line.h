// A line of riffgen --json, written straight into a string.
#pragma once

#include <string>
#include <string_view>

#include "generator/riff.h"
#include "style/parameters.h"
#include "style/sliders.h"

namespace riff::cli {

// What a line tells of one riff.
struct JsonLineParts {
  int counter = 1;
  PerSlider<int> style{};
  std::string_view label;
  const Param& param;
  const Riff& riff;
  std::string_view code;         // empty: the line carries no "code"
  std::string_view tuning = {};  // the tuning's name; empty: the line carries no "tuning"
};

// Appends the line, without its newline: {"counter", "style", "label", "param", "riff"} and,
// when given, "tuning" and "code", in that order, byte for byte what nlohmann's dump() writes for the
// ordered_json of the same keys (to_json of the Param, toJson of the riff): no spaces, numbers
// as dump() writes them, strings escaped as it does.
void appendJsonLine(std::string& out, const JsonLineParts& parts);

}  // namespace riff::cli
