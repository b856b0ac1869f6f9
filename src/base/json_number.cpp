/*
 * Sorts a JSON value into one of four kinds in classify(), which both public functions share, so
 * the value wholeNumber() takes and the reason wholeNumberProblem() gives cannot disagree.
 */
#include "base/json_number.h"

#include <cmath>

namespace riff {

namespace {

enum class Kind { whole, notNumber, notWhole, outOfRange };

Kind classify(const nlohmann::json& v, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
  // Tested before is_number_integer(), which is true for unsigned values too: read as signed,
  // 18446744073709551615 would come out as -1.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // A negative hi would become a huge unsigned bound in the cast, so it is ruled out first.
    if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return Kind::outOfRange;
    value = static_cast<std::int64_t>(u);
    return value < lo ? Kind::outOfRange : Kind::whole;
  }
  if (v.is_number_integer()) {
    value = v.get<std::int64_t>();
    return value < lo || value > hi ? Kind::outOfRange : Kind::whole;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // NaN and the infinities count as not whole, as does 5.5, whose floor is 5; 5.0 goes on to the
    // range test.
    if (!std::isfinite(d) || d != std::floor(d)) return Kind::notWhole;
    // Compared as doubles first: a huge value must not be converted to an integer.
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return Kind::outOfRange;
    value = static_cast<std::int64_t>(d);
    return value < lo || value > hi ? Kind::outOfRange : Kind::whole;
  }
  return Kind::notNumber;
}

}  // namespace

std::optional<std::int64_t> wholeNumber(const nlohmann::json& v, std::int64_t lo, std::int64_t hi) {
  std::int64_t value = 0;
  if (classify(v, lo, hi, value) != Kind::whole) return std::nullopt;
  return value;
}

std::string wholeNumberProblem(const nlohmann::json& v, std::int64_t lo, std::int64_t hi) {
  std::int64_t value = 0;
  switch (classify(v, lo, hi, value)) {
    case Kind::whole: return {};
    case Kind::notNumber: return "is not a number";
    case Kind::notWhole: return "is not a whole number";
    case Kind::outOfRange: break;
  }
  return "is not from " + std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace riff
