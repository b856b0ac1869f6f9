#include "base/json_text.h"

namespace riff {

std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAfter) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > stopAfter) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

BoundedJson parseBoundedJson(std::string_view text, std::size_t maxDepth,
                             const nlohmann::json::parser_callback_t& callback) {
  BoundedJson out;
  if (jsonNestingDepth(text, maxDepth) > maxDepth) {
    out.problem = "nests deeper than " + std::to_string(maxDepth) + (maxDepth == 1 ? " level" : " levels");
    return out;
  }
  try {
    out.value = nlohmann::json::parse(text, callback);
  } catch (const nlohmann::json::parse_error& e) {
    out.problem = "is not JSON: error at byte " + std::to_string(e.byte);
  } catch (const nlohmann::json::exception& e) {  // a number too large for a double, say
    out.problem = std::string("is not JSON: ") + e.what();
  }
  return out;
}

std::string quoteJsonValue(const nlohmann::json& value, std::size_t maxChars) {
  // dump() escapes control characters and, with ensure_ascii, every byte above 127, so the
  // quotation is plain printable ASCII; invalid UTF-8 is replaced rather than thrown on.
  std::string text = value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  if (text.size() <= maxChars) return text;
  const std::size_t keep = maxChars >= 3 ? maxChars - 3 : 0;
  text.resize(keep);
  return text + "...";
}

}  // namespace riff
