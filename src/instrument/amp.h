// An amplifier and cabinet for the recorded guitar: LV2 plugins hosted offline, in a chain,
// over a whole recording at a time, then the cabinet's filter (cabinet.h).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "instrument/cabinet.h"

namespace riff {

// Raised when a plugin of the chain is not installed or cannot be started; the message names it.
struct AmpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One plugin of the chain: its URI and the values of the control ports that differ from the
// plugin's defaults, by port symbol.
struct AmpStage {
  std::string uri;
  std::vector<std::pair<std::string, float>> controls;
};

// The stages the sample set is played through, in order.
const std::vector<AmpStage>& defaultAmpStages();

// What identifies the installed plugins of `stages`: for each, its URI and its library file's
// path, size and modification time, a line each. A plugin that is not installed gives its URI
// and "not installed". Updating the plugins' package changes it.
std::string ampPluginsFingerprint(const std::vector<AmpStage>& stages);

// A chain of mono LV2 plugins at one sample rate, then `cabinet` (none when not given). Every
// call of process() starts from the same state (the plugins are started afresh, the cabinet's
// filter from rest), so the same input always gives the same output whatever was processed
// before. Not thread-safe: use one per thread.
class AmpChain {
 public:
  AmpChain(std::vector<AmpStage> stages, double sampleRate,
           std::optional<std::vector<CabinetStage>> cabinet = defaultCabinet());
  ~AmpChain();
  AmpChain(const AmpChain&) = delete;
  AmpChain& operator=(const AmpChain&) = delete;

  // Plays `samples` through the chain, replacing them with its output; `warmUp` samples of
  // silence are run first (through the cabinet too) so that filters and bias settle before the
  // first note.
  void process(std::vector<float>& samples, int warmUp = 0);

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  std::optional<Cabinet> cabinet_;
};

}  // namespace riff
