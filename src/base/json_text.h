// JSON text from outside files, checked before anything recursive touches it: a nesting bound
// that the parser checks as it reads, and a short quotation of a bad value for an error line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace riff {

// What parseBoundedJson gives: the value, or why the text is not JSON within the bound.
struct BoundedJson {
  nlohmann::json value;
  std::string problem;  // empty when `value` holds the parse
  explicit operator bool() const { return problem.empty(); }
};

// The deepest nesting of lists and objects in `text` (0 for a bare value, 1 for [1]), counted
// without parsing; brackets inside strings do not count. Stops counting once past `stopAfter`.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAfter = static_cast<std::size_t>(-1));

// Parses `text` as JSON when no list or object lies more than maxDepth levels deep; otherwise,
// or when it is not JSON, says why ("nests deeper than 4 levels", "is not JSON: error at byte
// 17"), as the end of a sentence about the text. Never recurses on the input's depth. A callback,
// when given, sees the parser's events as with nlohmann::json::parse.
BoundedJson parseBoundedJson(std::string_view text, std::size_t maxDepth,
                             const nlohmann::json::parser_callback_t& callback = nullptr);

// A bad value quoted for an error line: its JSON text, cut to at most maxChars characters with
// "..." in place of the rest, and any control character written as its JSON escape. The value
// must be of bounded depth (a parseBoundedJson result, or part of one).
std::string quoteJsonValue(const nlohmann::json& value, std::size_t maxChars = 60);

}  // namespace riff
