// Riff codes framed by hand from the format riff_code.h describes, independently of the
// encoder: a length byte, the payload, its CRC-32 (most significant byte first), all in the
// URL-safe base64 alphabet without padding behind "rg1-" (or "rg2-", whose checksum runs over
// those four characters first). For tests and fuzzers that build codes the encoder would never
// write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace riff::test {

// The standard CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
inline std::uint32_t handCrc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Bytes in the URL-safe base64 alphabet, six bits a character, the last padded with zero bits.
inline std::string handBase64(const std::vector<std::uint8_t>& bytes) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string bits, text;
  for (const std::uint8_t b : bytes)
    for (int k = 7; k >= 0; --k) bits += ((b >> k) & 1) != 0 ? '1' : '0';
  while (bits.size() % 6 != 0) bits += '0';
  for (std::size_t i = 0; i < bits.size(); i += 6)
    text += alphabet[std::stoul(bits.substr(i, 6), nullptr, 2)];
  return text;
}

// The code of a payload (at most 255 bytes), with its length byte and a checksum that matches,
// behind `prefix` ("rg1-" or "rg2-").
inline std::string handFramedCode(const std::vector<std::uint8_t>& payload,
                                  std::string_view prefix = "rg1-") {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(payload.size())};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  std::vector<std::uint8_t> checked;
  if (prefix == "rg2-") checked.assign(prefix.begin(), prefix.end());
  checked.insert(checked.end(), bytes.begin(), bytes.end());
  const std::uint32_t check = handCrc32(checked);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(check >> shift));
  return std::string(prefix) + handBase64(bytes);
}

}  // namespace riff::test
