// The riff code: a riff as one short line of text to paste into a chat or a forum, and back.
//
//   rg1-<the packed riff and its checksum in the URL-safe base64 alphabet, without padding>
//   rg2-<the same for a riff played in a tuning other than E standard>
//
// "rg" and the version number, then the bytes: the payload's length L (one byte), the payload
// (L bytes) and the CRC-32 of the L + 1 bytes before it (four bytes, most significant first);
// in version 2 the CRC-32 runs over the four characters "rg2-" first, so that a code's version
// cannot be changed without its checksum failing. The payload is bits, most significant first:
//   version 2 only, the tuning:
//     1 bit   0: a tuning by name, 5 bits of its place in the name table (riff_code.cpp) follow;
//             1: a tuning by its strings, 2 bits of the count less 6, then 8 bits of each open
//             string's MIDI key, the lowest first (never a tuning the name table holds)
//   1 bit     tempo: 0 for 120, 1 for 180
//   1 bit     0 for repeats 1 and bars 4; 1 when 10 bits of repeats - 1 and 10 of bars - 1 follow
//   8 bits    the number of events
//   per event its code, then its duration, each as a short index into a table (riff_code.cpp)
//   0 bits    up to a byte boundary
// A riff in E standard is always written as version 1, so its code is what it was before
// tunings; a version 1 code is a riff in E standard. A generated riff of 40 events is a code of
// about 55 characters, one or two more in a named tuning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

// The version a riff code in E standard starts with, as "rg1-"; and a code in another tuning.
inline constexpr std::string_view kRiffCodePrefix = "rg1-";
inline constexpr std::string_view kTunedRiffCodePrefix = "rg2-";

// The code of a riff the reader accepts (riffFromJson of its saved form), played in `tuning`:
// version 1 for E standard, version 2 with the tuning otherwise. Throws std::invalid_argument,
// with the reader's reason, for any other riff.
std::string riffCode(const Riff& riff, const Tuning& tuning = eStandard());

// What a text read as a riff code gave: the riff and its tuning, or why it is none.
struct RiffCodeResult {
  std::optional<Riff> riff;
  std::string problem;  // one line, empty when there is a riff
  Tuning tuning{};      // E standard for a version 1 code (and when there is no riff)

  explicit operator bool() const { return riff.has_value(); }
};

// The riff code in a text as a chat, a mail or a web page hands it over, made plain: around it,
// whitespace, quotes (straight and curly), backticks and brackets, and after it final
// punctuation (. , ; : ! ? and an ellipsis) are set aside; an address is taken by its last part
// (after the last "/"); spaces and line breaks inside are dropped; "rg" is read in either case.
// Nothing when what is left does not start as a code does: "rg", a version number of one to six
// digits and "-" (the rest is not checked here; "rg1-hello" is found as it is). Text before the
// code other than an address, as in "my riff: rg1-...", is not set aside.
std::optional<std::string> findRiffCode(std::string_view text);

// Reads a riff code in a text as findRiffCode finds it, of version 1 or 2. A riff comes back
// (with its tuning) only when the code is whole and undamaged and its riff passes every check of
// the riff reader; otherwise the problem says which of these it is not, as "not a riff code: ...",
// "a riff code of version 7, which this riffgen does not read", "a cut-short riff code ...", "a
// damaged riff code: ..." (of a version 2 code, also "it does not hold a tuning") or "a riff code
// of a riff that is not valid: " and the reader's reason. A character's place in the problem
// counts in the code as found.
RiffCodeResult readRiffCode(std::string_view text);

}  // namespace riff
