// Whole numbers read from JSON: one rule for every reader of outside files. A whole number may be
// written as an integer (5) or as a number with no fraction (5.0); it is taken by its real value,
// so 18446744073709551615 is that number, never -1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace riff {

// The value when `v` is a whole number from lo to hi; nothing otherwise.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& v, std::int64_t lo, std::int64_t hi);

// Why `v` is not a whole number from lo to hi, as the end of a sentence about it: "is not a
// number", "is not a whole number" or "is not from 1 to 1000". Empty when it is one.
std::string wholeNumberProblem(const nlohmann::json& v, std::int64_t lo, std::int64_t hi);

}  // namespace riff
