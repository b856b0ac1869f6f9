// The one source of randomness of the generator and the app.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

namespace riff {

// Uniform whole numbers from xoshiro256** seeded through splitmix64, mapped onto a range by
// Lemire's multiply-and-reject method. Both are defined here bit for bit, so one seed gives the
// same sequence with every compiler and standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed);

  // A uniform whole number from lo to hi, both included. Requires lo <= hi.
  int between(int lo, int hi);

  // The percentage test: true when a draw from 1 to 100 is below c, so a chance of 100 acts
  // 99 times in 100 and a chance of 1 or less never does.
  bool percent(double c) { return between(1, 100) < c; }

  // The next raw 64-bit output.
  std::uint64_t next();

 private:
  std::array<std::uint64_t, 4> s_{};
};

namespace detail {
constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace detail

inline std::uint64_t Random::next() {
  const std::uint64_t result = detail::rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = detail::rotl(s_[3], 45);
  return result;
}

inline int Random::between(int lo, int hi) {
  assert(lo <= hi);
  // Ranges of whole numbers the callers use fit in 32 bits.
  const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo + 1);
  // Lemire: the high half of x * range is uniform once products whose low half falls below
  // 2^32 mod range are rejected.
  std::uint64_t m = (next() >> 32) * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = (next() >> 32) * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(lo + static_cast<std::int64_t>(m >> 32));
}

// A seed taken from the clock, for runs that were not given one.
std::uint64_t clockSeed();

// Why a seed given as text is not one: a seed is a whole number from 0 to 2^64 - 1 in decimal
// digits. Checked on the text, since a number conversion would take a larger one as the
// largest and a negative one modulo 2^64. Empty for a good seed.
std::string seedProblem(std::string_view text);

}  // namespace riff
