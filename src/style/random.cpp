#include "style/random.h"

#include <cassert>
#include <chrono>

namespace riff {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
  for (auto& word : s_) word = splitmix64(seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int Random::between(int lo, int hi) {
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

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace riff
