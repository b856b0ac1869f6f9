/*
 * Derives the look of the main screen's controls from whether there is a riff, editing its own
 * copy of the looks passed in.
 */
#include "app/controls.h"

namespace riff::app {

ControlLooks turnOnCorrectButtons(ControlLooks looks, bool noRiff, const ControlContext& context) {
  const Look lit = noRiff ? Look::grey : Look::active;
  looks.back = lit;
  looks.forward = lit;
  looks.share = context.android ? lit : Look::hidden;
  looks.star = noRiff ? StarFace::grey : StarFace::empty;
  looks.play = lit;
  looks.playShowsStop = false;
  looks.create = Look::active;
  if (noRiff) {
    // With a riff, favorites is not touched and keeps the caller's value.
    looks.favorites = context.hasFavourites ? Look::active : Look::grey;
    looks.advanced = context.firstEverBoot ? Look::grey : Look::active;
  } else {
    looks.advanced = Look::active;
  }
  return looks;
}

}  // namespace riff::app
