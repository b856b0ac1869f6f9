/*
 * Spells the rhythm skeletons as short strings, which the header's constexpr helpers turn into
 * beat codes while compiling, so nothing is parsed at run time. A bar written as "=n" stays a
 * reference in the data, and whoever reads the table has to look up the bar it names. The checks
 * after the table walk through it and stop the build if a reference breaks the rules or the size
 * differs from the published total.
 */
#include "generator/data_paradigms.h"

namespace riff {

// The strings must stand in the order of the BeatCode enumerators, since the enum value is the
// index: cn has value 2 and picks "cn". The view points at a string literal, so it stays valid for
// the whole run.
std::string_view name(BeatCode b) {
  constexpr std::string_view names[] = {"nn", "nc", "cn", "cc"};
  return names[static_cast<int>(b)];
}

// Paradigm 19, for example, has codes of its own in bars 1, 3 and 4 and plays bar 1 again as bar
// 2. A bar that is neither a reference nor 11 characters long reaches the throw in detail::bar,
// which is a compile error here.
constexpr std::array<PremadeParadigm, 34> paradigms = {{
    detail::paradigm("nn nn nn cc", "nn cc nn cc", "=1", "=2"),           // 1
    detail::paradigm("cc cn nc cc", "cc cc cc cc", "=1", "=2"),           // 2
    detail::paradigm("nc cn nn nn", "=1", "=1", "cn nc nn cn"),           // 3
    detail::paradigm("nc cn cc nc", "=1", "=1", "=1"),                    // 4
    detail::paradigm("nn cc cc cc", "nn nn nn nn", "=1", "nc cn cc nc"),  // 5
    detail::paradigm("nn cc cc cc", "=1", "=1", "nn nn cn nn"),           // 6
    detail::paradigm("nc cn cc nc", "cn nn cn cn", "=1", "cn cc nn nn"),  // 7
    detail::paradigm("cc nc nc nc", "cc nc nc nn", "=1", "=2"),           // 8
    detail::paradigm("cc nc nc cn", "cn cc nn nn", "=1", "cn nn nn nn"),  // 9
    detail::paradigm("cc nc nc nc", "nc nc nc nc", "=1", "nc nc nc nn"),  // 10
    detail::paradigm("nc nc nc nc", "nn nn nn nn", "cc nc nc nc", "=2"),  // 11
    detail::paradigm("nc cn cc nc", "cn cc nn nn", "=1", "=2"),           // 12
    detail::paradigm("cc nc nc nn", "=1", "=1", "cc nc nn nn"),           // 13
    detail::paradigm("nc cn cc nn", "nc nn nc nn", "=1", "nc cc cc cc"),  // 14
    detail::paradigm("nc cc nc cc", "=1", "=1", "nc cc nc nc"),           // 15
    detail::paradigm("cc cc cc nn", "=1", "=1", "cc cc nn nn"),           // 16
    detail::paradigm("cc nc nn cc", "nn cc cn cc", "=1", "nn cc cn nn"),  // 17
    detail::paradigm("cc cc cn cn", "=1", "=1", "cc cc cn nn"),           // 18
    detail::paradigm("nc cc nn nn", "=1", "nn cc nn cc", "nn nn nn nn"),  // 19
    detail::paradigm("cc nc nc cn", "cc cc nn nn", "=1", "=2"),           // 20
    detail::paradigm("nc cc cc nc", "=1", "nc cc cc cc", "nc nn nn nn"),  // 21
    detail::paradigm("cc nc cn cn", "cn cc nn nn", "=1", "=2"),           // 22
    detail::paradigm("cc nn nn cc", "nn nn cn cn", "=1", "=2"),           // 23
    detail::paradigm("cc nc nn nn", "=1", "=1", "nn nn nn nn"),           // 24
    detail::paradigm("cc nc nn nc", "cc nc nn cn", "=1", "nn nn nn nn"),  // 25
    detail::paradigm("nc nn nc nn", "nc nn nc nn", "=1", "=2"),           // 26
    detail::paradigm("nc cn cn cn", "cc cc cc cc", "=1", "cc nn nn nn"),  // 27
    detail::paradigm("cc cc nn nn", "=1", "=1", "nn nn nn nn"),           // 28
    detail::paradigm("nn cc cc cc", "nn cc nn cc", "=1", "nn cc nn nn"),  // 29
    detail::paradigm("cc cc cc cn", "=1", "nc cn nc cn", "nc cc cc cn"),  // 30
    detail::paradigm("nc cn nc cn", "nc cn nn nn", "=1", "=2"),           // 31
    detail::paradigm("nc cc nc cc", "nc cc nn nn", "=1", "=2"),           // 32
    detail::paradigm("cc nc cn nn", "nc nc nn nc", "=1", "=2"),           // 33
    detail::paradigm("cc nn cn nc", "nn cn nc nn", "=1", "=2"),           // 34
}};

namespace {
// A reference always names an earlier bar that has codes of its own.
constexpr bool referencesAreSound() {
  for (const PremadeParadigm& p : paradigms) {
    for (int b = 0; b < kBars; ++b) {
      const int ref = p.bars[b].ref;
      // b counts from 0 and ref from 1, so bar 3 (b = 2) may name bars 1 and 2, while 3 would be
      // the bar itself.
      if (ref < 0 || ref > b) return false;
      // Chains are refused so that one lookup resolves a reference: with "=1" in bar 2, a "=2" in
      // bar 3 would stop the build.
      if (ref > 0 && p.bars[ref - 1].ref != 0) return false;
    }
  }
  return true;
}
static_assert(referencesAreSound());
// The size is also written in the array type and in the header's extern declaration, so adding an
// entry means changing them together.
static_assert(std::size(paradigms) == kParadigmTotal);
}  // namespace

}  // namespace riff
