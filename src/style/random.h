// The one source of randomness of the generator and the app.
#pragma once

#include <array>
#include <cstdint>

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

// A seed taken from the clock, for runs that were not given one.
std::uint64_t clockSeed();

}  // namespace riff
