/*
 * Builds a text that changes when the instrument's code, amplifier plugins, SoundFont file or
 * tuning changes, and condenses it into a short hexadecimal id.
 */
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "instrument/amp.h"
#include "instrument/instrument.h"
#include "instrument/sources_hash.h"
#include "instrument/tuning_sources_hash.h"

namespace riff {

std::string instrumentFingerprint(const std::filesystem::path& soundFont, const Tuning& tuning) {
  std::error_code ec;
  // With an error code passed, a missing file does not throw: the size becomes the largest
  // uintmax_t value and the text is still built.
  const auto size = std::filesystem::file_size(soundFont, ec);
  const auto time = std::filesystem::last_write_time(soundFont, ec).time_since_epoch().count();
  const std::string out = std::string("code ") + kInstrumentSourcesHash + "\n" +
                          ampPluginsFingerprint(defaultAmpStages()) +
                          std::filesystem::absolute(soundFont, ec).string() + " " + std::to_string(size) +
                          " " + std::to_string(time) + "\n";
  return out + tuningFingerprint(tuning);
}

std::string tuningFingerprint(const Tuning& tuning) {
  // E standard adds nothing, so its fingerprint ends at the SoundFont's line.
  if (tuning.isEStandard()) return {};
  std::string out = "tuning " + tuning.name() + ", keys";
  for (const int key : tuning.keysLowToHigh()) out += " " + std::to_string(key);
  return out + ", code " + kTuningSourcesHash + "\n";
}

std::string instrumentFingerprintId(const std::filesystem::path& soundFont) {
  std::uint64_t hash = 14695981039346656037ull;
  // FNV-1a; without the cast, bytes above 127 would sign-extend where char is signed and change
  // the hash.
  for (const char c : instrumentFingerprint(soundFont))
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  // Sixteen hex digits and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace riff
