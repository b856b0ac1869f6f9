// Bytes as a riff code. Each input is read as the text pasted, and as the payload of a code
// framed around it here (its length byte and a checksum that matches), so that the bytes reach
// the payload's reader past the checksum; the framed code is read again as a chat may hand it
// over. A code that reads gives a riff whose own code is in the text (its characters in order,
// "rg" in either case) with nothing of the code's alphabet after it, and reads back the same; a
// refusal is one line; a framed payload is never refused for its frame, and the dressing a chat
// adds never changes what a code gives. A broken promise aborts, which libFuzzer reports as a
// crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "generator/riff_code.h"
#include "support/hand_made_code.h"

namespace {

[[noreturn]] void broken(const std::string& promise, std::string_view text) {
  std::fprintf(stderr, "riff_code_fuzz: broken promise: %s\n  for: %.*s\n", promise.c_str(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

void check(bool holds, const std::string& promise, std::string_view text) {
  if (!holds) broken(promise, text);
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Whether `code` is in `text`: "rg" in either case and every later character in order, with no
// character of the alphabet after its last one. Matched from the end, so that the code's last
// character is the text's last one of the alphabet.
bool holdsCode(std::string_view text, std::string_view code) {
  const std::size_t last = text.find_last_of(kAlphabet);
  if (last == std::string_view::npos || text[last] != code.back()) return false;
  std::size_t at = last + 1;
  for (std::size_t i = code.size(); i-- > 0;) {
    const auto same = [&](char c) { return i < 2 ? (c | 0x20) == code[i] : c == code[i]; };
    while (at > 0 && !same(text[at - 1])) --at;
    if (at == 0) return false;
    --at;
  }
  return true;
}

// Reads a text and checks what riffCode and readRiffCode promise of it.
riff::RiffCodeResult readAndCheck(std::string_view text) {
  const riff::RiffCodeResult read = riff::readRiffCode(text);
  check(read.riff.has_value() == read.problem.empty(), "a riff or a problem, never both or neither", text);
  if (!read) {
    check(read.problem.find('\n') == std::string::npos, "a problem is one line: " + read.problem, text);
    return read;
  }
  const std::string again = riff::riffCode(*read.riff, read.tuning);
  check(holdsCode(text, again), "the riff's code is in the text read: " + again, text);
  const riff::RiffCodeResult back = riff::readRiffCode(again);
  check(back.riff == read.riff && back.tuning == read.tuning,
        "the riff's code reads back the same riff and tuning", text);
  return read;
}

// "rg1-" (or "rg2-") and the bytes in the URL-safe base64 alphabet, without padding.
std::string framed(const std::uint8_t* payload, std::size_t size, std::string_view prefix = "rg1-") {
  return riff::test::handFramedCode(std::vector<std::uint8_t>(payload, payload + size), prefix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readAndCheck(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size <= 255) {
    const std::string code = framed(data, size);
    const riff::RiffCodeResult read = readAndCheck(code);
    check(read || read.problem == "a damaged riff code: it does not hold a riff" ||
              read.problem.starts_with("a riff code of a riff that is not valid: "),
          "a framed payload is refused only for what it holds: " + read.problem, code);
    // The same code as a chat may give it: quoted, broken over lines, capitalised, behind an
    // address, as the first byte picks.
    const std::uint8_t pick = size > 0 ? data[0] : 0;
    std::string dressed = code;
    if ((pick & 1) != 0) dressed = "RG" + dressed.substr(2);
    if ((pick & 2) != 0) dressed.insert(std::min<std::size_t>(dressed.size(), 4 + pick % 40), "\r\n ");
    if ((pick & 4) != 0) dressed = "https://example.com/r/" + dressed;
    if ((pick & 8) != 0) dressed = "\"" + dressed + "\".";
    if ((pick & 16) != 0) dressed = "`" + dressed + "`";
    const riff::RiffCodeResult again = readAndCheck(dressed);
    check(again.riff == read.riff && again.problem == read.problem,
          "dressed as a chat gives it, a code reads the same: " + again.problem, dressed);
    // The same payload as a code of a tuned riff: refused only for its tuning or its riff.
    const std::string tunedCode = framed(data, size, "rg2-");
    const riff::RiffCodeResult tuned = readAndCheck(tunedCode);
    check(tuned || tuned.problem == "a damaged riff code: it does not hold a tuning" ||
              tuned.problem == "a damaged riff code: it does not hold a riff" ||
              tuned.problem.starts_with("a riff code of a riff that is not valid: "),
          "a framed tuned payload is refused only for what it holds: " + tuned.problem, tunedCode);
  }
  return 0;
}
