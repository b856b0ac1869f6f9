/*
 * Expands a seed into the generator's state, checks a seed given as text, and takes one from the
 * clock.
 */
#include "base/random.h"

#include <cassert>
#include <charconv>
#include <chrono>

namespace riff {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

Random::Random(std::uint64_t seed) {
  // Each call advances this function's own copy of seed, so the words come from four different
  // states. The mixing is one-to-one, so at most one word is zero; xoshiro256** would never leave
  // an all-zero state.
  for (auto& word : s_) word = splitmix64(seed);
}

std::string seedProblem(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  const std::string bounds = "a whole number from 0 to 2^64 - 1 (18446744073709551615)";
  // On overflow from_chars still passes over all the digits, so only a number with nothing after
  // it reaches the "too large" test.
  if (text.empty() || stop != end || (problem != std::errc() && problem != std::errc::result_out_of_range))
    return std::string(text) + " is not " + bounds;
  if (problem == std::errc::result_out_of_range)
    return std::string(text) + " is too large: the seed is " + bounds;
  return {};
}

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace riff
