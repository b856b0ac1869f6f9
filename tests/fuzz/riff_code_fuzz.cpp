// Bytes as a riff code. Each input is read twice: as the text pasted, and as the payload of a
// code framed around it here (its length byte and a checksum that matches), so that the bytes
// reach the payload's reader past the checksum. A code that reads gives a riff whose own code is
// exactly that text, less the whitespace around it, and reads back the same; a refusal is one
// line; a framed payload is never refused for its frame. A broken promise aborts, which
// libFuzzer reports as a crash.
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

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

// Reads a text and checks what riffCode and readRiffCode promise of it.
riff::RiffCodeResult readAndCheck(std::string_view text) {
  const riff::RiffCodeResult read = riff::readRiffCode(text);
  check(read.riff.has_value() == read.problem.empty(), "a riff or a problem, never both or neither", text);
  if (!read) {
    check(read.problem.find('\n') == std::string::npos, "a problem is one line: " + read.problem, text);
    return read;
  }
  const std::string again = riff::riffCode(*read.riff);
  check(again == trimmed(text), "the riff's code is the text read: " + again, text);
  const riff::RiffCodeResult back = riff::readRiffCode(again);
  check(back.riff == read.riff, "the riff's code reads back the same riff", text);
  return read;
}

// "rg1-" and the bytes in the URL-safe base64 alphabet, without padding.
std::string framed(const std::uint8_t* payload, std::size_t size) {
  return riff::test::handFramedCode(std::vector<std::uint8_t>(payload, payload + size));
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
  }
  return 0;
}
