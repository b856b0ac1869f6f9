// The looks of the main screen's controls: which are active, grey or not there, decided from
// the app's state; the screen applies them to its faces and tap areas.
#pragma once

namespace riff::app {

// Active: its active face and tap area shown. Grey: its grey face shown, its tap area hidden.
// Hidden: nothing of it shown (Share off Android).
enum class Look { active, grey, hidden };
enum class StarFace { grey, empty, filled };

struct ControlLooks {
  Look back = Look::grey;
  Look forward = Look::grey;
  Look share = Look::hidden;
  StarFace star = StarFace::grey;
  Look create = Look::active;
  Look play = Look::grey;
  bool playShowsStop = false;  // the stop face and the "Stop" label in place of play
  Look favorites = Look::grey;
  Look advanced = Look::grey;

  bool operator==(const ControlLooks&) const = default;
};

// The no-riff state (before any riff of this launch) or the riff state.
struct ControlContext {
  bool android = false;
  bool hasFavourites = false;
  bool firstEverBoot = false;
};
ControlLooks turnOnCorrectButtons(ControlLooks looks, bool noRiff, const ControlContext& context);

}  // namespace riff::app
