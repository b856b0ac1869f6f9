// Audio rendering of a riff: the riff cut into beats, each beat named by its tempo, codes and
// durations, the named segment recordings joined as a double-tracked stereo guitar, the whole
// written twice behind a WAV header with fixed sizes (temp.wav) or exact ones (files the user
// keeps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/riff.h"
#include "generator/riff_shape.h"

namespace riff {

// One segment of a riff's rendering: its name (tempo and body, as in "180_64_50_66_50") and
// the hundredths of a beat it lasts (100, 50 for a split half, 66 and 134 for the triplet).
struct SegmentUse {
  std::string name;
  int length;
  bool operator==(const SegmentUse&) const = default;
};

// The segments of a riff in playing order, one or two for each of its beats (riffBeats). For
// every riff riffFromJson accepts they last the sixteen beats; a riff with a fault in its
// shape (riffShapeProblem) plays up to the beat before it.
std::vector<SegmentUse> segmentPlan(const Riff& riff);

// The segments of one beat group of `events`: the beat's own segment, with its position in the
// bar when its recording depends on it, or two half-beat segments; for the closing triplet its
// first event's segment, then the other two as the tail. `previousTookPosition` says whether
// the beat before carried a beat position, and is updated for the next beat.
void planBeat(std::span<const NoteEvent> events, const BeatGroup& beat, int tempo, bool& previousTookPosition,
              std::vector<SegmentUse>& out);

// Where segment recordings come from.
class SegmentSource {
 public:
  virtual ~SegmentSource() = default;
  // The bare frames of take `take` (1 to takesOf) of the named segment: interleaved left and
  // right 16-bit little-endian samples, exactly segmentFileBytes of the name's recipe.
  virtual std::string segment(const std::string& name, int take = 1) = 0;
  // The 44-byte WAV header a rendering from these segments starts with: genericHeader() unless
  // the source has a header of its own.
  virtual std::string header() const;
};

// One pass of a riff laid out from a source: the `use`-th time (from 0) a segment name sounds in
// the pass, performancesFor(use, takesOf) says which side of which take plays left and which
// right, so that repeated beats are not the same two recordings while the same riff always gives
// the same bytes. Each take is fetched from the source once per pass.
class PassPerformances {
 public:
  explicit PassPerformances(SegmentSource& segments) : segments_(segments) {}
  // The frames of the next use of `name` (interleaved left and right, 16-bit little-endian): as
  // long as the longer of the two takes it plays from (a take the source gives short of it is
  // silent past its end); nothing for a name the source has nothing for.
  std::string next(const std::string& name);

 private:
  const std::string& take(const std::string& name, int take);

  SegmentSource& segments_;
  std::map<std::string, int> uses_;
  std::map<std::pair<std::string, int>, std::string> takes_;
};

// The header resource: a 44-byte PCM WAV header (44.1 kHz, 16-bit, stereo) whose sizes let
// players read any length a riff produces: a data size a little above the longest rendering
// (two passes of sixteen beats at 120) and a RIFF size of 36 more.
std::string genericHeader();
inline constexpr std::size_t kHeaderSize = 44;
inline constexpr std::uint32_t kHeaderDataSize = 2'998'800;

// Whether a 44-byte header is the canonical PCM header with the layout of genericHeader(): RIFF,
// WAVE, a 16-byte fmt chunk of 16-bit stereo PCM at 44.1 kHz, the data chunk's tag at 36. Its
// sizes may be anything.
bool isStereoSetHeader(std::string_view header);

// Which sizes a rendering's header declares: the header resource's fixed ones, roomy enough
// for any riff, or the rendering's own, which players need to report the true length.
enum class HeaderSizes { fixed, exact };

// The rendering of a riff: the header, then the pass's stereo frames (PassPerformances), then
// the same frames again. With
// exact sizes the header's RIFF and data sizes are set to the rendering's (a header that is not
// the canonical 44-byte PCM header is replaced by genericHeader()).
std::string renderWav(const Riff& riff, std::string_view header, SegmentSource& segments,
                      HeaderSizes sizes = HeaderSizes::fixed);

// temp.wav for playback: the rendering with the fixed header, written to `path` whole (no
// partial file on failure) without waiting for the disk; false when it cannot be written.
bool createWav(const Riff& riff, std::string_view header, SegmentSource& segments,
               const std::filesystem::path& path);

// A WAV file the user keeps (riffgen --wav, an export): the rendering with its exact sizes,
// written to `path` whole and synced; false when it cannot be written.
bool exportWav(const Riff& riff, std::string_view header, SegmentSource& segments,
               const std::filesystem::path& path);

}  // namespace riff
