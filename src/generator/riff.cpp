#include "generator/riff.h"

namespace riff {

nlohmann::ordered_json toJson(const Riff& riff) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    const NoteEvent& e = riff.events[i];
    nlohmann::ordered_json event;
    if (e.note == kMuted) {
      event["note"] = "m";
    } else {
      event["note"] = e.note;
    }
    event["sleep"] = e.sleep / 100.0;
    if (i == 0) {
      event["repeats"] = riff.repeats;
      event["bars"] = riff.bars;
      event["tempo"] = riff.tempo;
    }
    list.push_back(std::move(event));
  }
  return list;
}

}  // namespace riff
