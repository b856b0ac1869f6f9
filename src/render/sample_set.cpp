/*
 * Supplies a segment's sample bytes by name, trying the set folder, then the cache folder, then a
 * new recording, and falling back to silence. The instrument is loaded only when a recording is
 * needed or loadInstrument is called, and what it records goes into the cache for later lookups.
 * Nothing here takes a lock although lookups change members, so calls must not overlap;
 * PracticeSounds holds its work_ mutex around them.
 */
#include "render/sample_set.h"

#include <cstdlib>

#include "base/files.h"
#include "instrument/amp.h"
#include "instrument/instrument.h"
#include "render/sample_set_builder.h"
#include "render/tempo.h"

namespace riff {

SampleSet::SampleSet(std::filesystem::path folder, std::filesystem::path cacheFolder,
                     std::optional<std::filesystem::path> soundFont, Console& console, Tuning tuning)
    : folder_(std::move(folder)),
      cacheFolder_(std::move(cacheFolder)),
      soundFont_(std::move(soundFont)),
      console_(console),
      tuning_(std::move(tuning)) {}

SampleSet::~SampleSet() = default;

void SampleSet::say(const std::string& line) { console_.line(line); }

std::optional<std::string> SampleSet::readSized(const std::filesystem::path& path, std::size_t bytes) const {
  std::error_code ec;
  // On an error file_size returns its largest value, so a missing file fails here too. The size is
  // checked again after reading, in case the file changed in between.
  if (std::filesystem::file_size(path, ec) != bytes || ec) return std::nullopt;
  auto data = readWholeFile(path);
  if (!data || data->size() != bytes) return std::nullopt;
  return data;
}

std::string SampleSet::segment(const std::string& name, int take) {
  const std::optional<SegmentRecipe> recipe = parseTempoSegmentName(name);
  if (!recipe) {
    say("segment " + name + " has no recording and cannot have one: left out");
    return {};
  }
  // A take number outside the recipe's range falls back to the first take.
  if (take < 1 || take > takesOf(*recipe)) take = 1;
  const std::size_t bytes = segmentFileBytes(*recipe);
  const std::string file = segmentFileName(name, take);
  if (auto data = readSized(folder_ / file, bytes)) return std::move(*data);
  // Must come before the cache is read, or a recording made with another SoundFont or tuning could
  // be returned. The set folder's files are not subject to this check.
  forgetOtherInstrumentsRecordings();
  if (auto data = readSized(cacheFolder_ / file, bytes)) return std::move(*data);

  if (!loadInstrument()) {
    // insert reports true only for a new name, so each missing segment is announced once however
    // often it is asked for.
    if (silenced_.insert(name).second) say("segment " + name + " is missing: silence in its place");
    // Zero bytes of the full expected length are silence that still fills the segment's place.
    return std::string(bytes, '\0');
  }

  // Recorded at the set's own gain, so it matches the segments beside it in level.
  std::string data = segmentBytes(
      toPcm(instrument_->recordTake(*recipe, take), readSetGain(folder_).value_or(kDefaultSetGain)));
  data.resize(bytes, '\0');  // exactly the length the name stands for
  std::error_code ec;
  std::filesystem::create_directories(cacheFolder_, ec);
  // A segment at another tempo than the set's is no missing one: a practice tempo's recording,
  // kept as scratch (it can always be made again), without a line.
  if (recipe->tempo != 120 && recipe->tempo != 180) {
    writeWholeFile(cacheFolder_ / file, data, Durability::scratch);
    return data;
  }
  const std::string what = "segment " + name + (take > 1 ? " (take " + std::to_string(take) + ")" : "");
  // A failed write costs only the caching: the recording is returned either way.
  if (writeWholeFile(cacheFolder_ / file, data)) {
    say("recorded missing " + what + " into " + cacheFolder_.string());
  } else {
    say("recorded missing " + what + " (the cache " + cacheFolder_.string() + " is not writable)");
  }
  return data;
}

bool SampleSet::loadInstrument() {
  // Loading is tried once: after a failure the flag stops later segments from trying again and
  // repeating the console line.
  if (!instrument_ && !instrumentFailed_) {
    if (soundFont_) {
      try {
        instrument_ = std::make_unique<Instrument>(*soundFont_, tuning_);
      } catch (const InstrumentError& e) {
        say(std::string("cannot record missing segments: ") + e.what());
        instrumentFailed_ = true;
      } catch (const AmpError& e) {  // the amplifier plugins are only recommended by the package
        say(std::string("cannot record missing segments: ") + e.what());
        instrumentFailed_ = true;
      }
    } else {
      say("no SoundFont found: missing segments play as silence");
      instrumentFailed_ = true;
    }
  }
  return instrument_ != nullptr;
}

void SampleSet::forgetOtherInstrumentsRecordings() {
  // Without a SoundFont there is no fingerprint to compare, so cached recordings are used as they
  // are.
  if (cacheChecked_ || !soundFont_) return;
  cacheChecked_ = true;
  const std::string stamp = instrumentFingerprint(*soundFont_, tuning_);
  const std::filesystem::path stampFile = cacheFolder_ / kCacheStampFile;
  // A missing stamp file also counts as different, so an unstamped cache is cleared.
  if (readWholeFile(stampFile) == stamp) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder_, ec)) {
    // This takes in the drum strokes PracticeSounds keeps as .wav files in the same folder; they
    // are recorded again when needed.
    if (entry.path().extension() == ".wav") std::filesystem::remove(entry.path(), ec);
  }
  std::filesystem::create_directories(cacheFolder_, ec);
  // Written after the clearing: if that is interrupted, the old stamp stays and the next run
  // clears again.
  writeWholeFile(stampFile, stamp, Durability::scratch);
}

std::string SampleSet::header() const {
  // The set's header is used only if it passes the stereo check; otherwise the built-in one stands
  // in.
  if (auto h = readWholeFile(folder_ / "genericheader.wav"); h && isStereoSetHeader(*h)) return std::move(*h);
  return genericHeader();
}

std::filesystem::path defaultSegmentCache() {
  // Only an absolute path counts: /tmp/c gives /tmp/c/riffgen/segments, while a relative or empty
  // value falls through to HOME, and without HOME to the current directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "riffgen" / "segments";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".cache" / "riffgen" / "segments";
}

}  // namespace riff
