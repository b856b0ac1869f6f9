#include "app/session.h"

#include <iterator>

namespace riff::app {

namespace {
constexpr Code kPlaceholderNote = 1000;  // no riff yet
}  // namespace

Riff placeholderRiff() {
  Riff riff;
  riff.events.assign(32, NoteEvent{kPlaceholderNote, kQuarter});
  return riff;
}

bool isPlaceholder(const Riff& riff) {
  return !riff.events.empty() && riff.events[0].note == kPlaceholderNote;
}

Change& Change::operator|=(const Change& other) {
  stopPlayback |= other.stopPlayback;
  pageChanged |= other.pageChanged;
  riffShown |= other.riffShown;
  advancedRestored |= other.advancedRestored;
  startPlayback |= other.startPlayback;
  renderAudio |= other.renderAudio;
  save |= other.save;
  favouritesControl |= other.favouritesControl;
  return *this;
}

Session::Session(SavedState saved, bool firstEverBoot, bool android)
    : saved_(std::move(saved)), firstEverBoot_(firstEverBoot), android_(android) {
  advanced_.positions = saved_.sliderStartingValues;
  advanced_.openedPositions = saved_.sliderStartingValues;
  looks_ = turnOnCorrectButtons(ControlLooks{}, true, controlContext());
}

ControlContext Session::controlContext() const {
  return {android_, !saved_.favourites.empty(), firstEverBoot_};
}

// ---- The history

const Riff& Session::riff() const { return position_ ? history_[*position_].riff : placeholder_; }

const std::string& Session::id() const {
  static const std::string none;
  return position_ ? history_[*position_].id : none;
}

int Session::nextCreateNumber() const { return position_ ? static_cast<int>(*position_) + 2 : 1; }

Sliders Session::sliders() const {
  Sliders sliders;
  for (std::size_t i = 0; i < kSliderCount; ++i) sliders[i] = Slider{advanced_.on[i], advanced_.positions[i]};
  return sliders;
}

bool Session::isFavourite(const std::string& id) const {
  if (id.empty()) return false;  // no riff at this position
  for (const Favourite& f : saved_.favourites) {
    if (f.id == id) return true;
  }
  return false;
}

Change Session::putOnHistory(Riff riff, std::string id, bool favourite) {
  Change change = stopPlayback();
  audioReady_ = false;
  const std::size_t at = position_ ? *position_ + 1 : 0;
  history_.resize(at);  // the riffs after the one on screen go
  history_.push_back({std::move(riff), std::move(id)});
  position_ = at;
  change.riffShown = true;
  looks_ = turnOnCorrectButtons(looks_, false, controlContext());
  looks_.star = favourite ? StarFace::filled : StarFace::empty;
  looks_.back = at > 0 ? Look::active : Look::grey;
  looks_.forward = Look::grey;
  return change;
}

Change Session::create(Riff riff, std::string id) {
  return putOnHistory(std::move(riff), std::move(id), false);
}

std::optional<Change> Session::loadFavourite(std::size_t index) {
  if (index >= saved_.favourites.size()) return std::nullopt;
  const Favourite favourite = saved_.favourites[index];
  return putOnHistory(favourite.riff, favourite.id, true);
}

Change Session::paste(Riff riff, const std::function<std::string()>& newId) {
  // A favourite's riff keeps its ID, so that the star takes that favourite out.
  for (const Favourite& f : saved_.favourites) {
    if (f.riff == riff) return putOnHistory(std::move(riff), f.id, true);
  }
  return putOnHistory(std::move(riff), newId(), false);
}

void Session::showPosition() { looks_ = turnOnCorrectButtons(looks_, false, controlContext()); }

Change Session::back() {
  audioReady_ = false;
  looks_.star = StarFace::empty;
  Change change = stopPlayback();
  if (position_ && *position_ > 0) {
    --*position_;
    showPosition();
    change.riffShown = true;
    if (*position_ == 0) looks_.back = Look::grey;
  }
  if (isFavourite(id())) looks_.star = StarFace::filled;
  return change;
}

Change Session::forward() {
  audioReady_ = false;
  looks_.star = StarFace::empty;
  Change change = stopPlayback();
  const std::size_t next = position_ ? *position_ + 1 : 0;
  if (next < history_.size()) {
    position_ = next;
    showPosition();
    change.riffShown = true;
  }
  if ((position_ ? *position_ + 1 : 0) >= history_.size()) looks_.forward = Look::grey;
  if (isFavourite(id())) looks_.star = StarFace::filled;
  return change;
}

// ---- The star

Change Session::toggleStar() {
  const std::string id = this->id();
  auto& favourites = saved_.favourites;
  if (looks_.star == StarFace::filled) {
    looks_.star = StarFace::empty;
    for (std::size_t i = 0; i < favourites.size(); ++i) {
      if (favourites[i].id != id) continue;
      favourites.erase(favourites.begin() + static_cast<std::ptrdiff_t>(i));
      if (saved_.chords.is_array() && i < saved_.chords.size()) saved_.chords.erase(i);
      break;
    }
  } else {
    favourites.push_back({id, riff()});
    looks_.star = StarFace::filled;
  }
  Change change;
  change.save = true;
  change.favouritesControl = true;
  return change;
}

void Session::refreshFavouritesControl() {
  looks_.favorites = saved_.favourites.empty() ? Look::grey : Look::active;
}

// ---- Play and Stop

Change Session::playOrStop() {
  if (playing_) return stopPlayback();
  playing_ = true;
  looks_.playShowsStop = true;
  Change change;
  change.startPlayback = true;
  change.renderAudio = !audioReady_;
  return change;
}

Change Session::stopPlayback() {
  playing_ = false;
  looks_.playShowsStop = false;
  Change change;
  change.stopPlayback = true;
  return change;
}

void Session::playbackEnded() {
  playing_ = false;
  looks_.playShowsStop = false;
}

// ---- Pages

Change Session::openPage(Page page) {
  page_ = page;
  if (page == Page::advanced) {
    advanced_.openedPositions = advanced_.positions;
    advanced_.openedOn = advanced_.on;
  }
  if (page == Page::favourites) selectedFavourite_.reset();
  Change change;
  change.pageChanged = true;
  return change;
}

Change Session::leavePage() {
  page_ = Page::main;
  Change change = stopPlayback();
  change.pageChanged = true;
  return change;
}

BackKeyAction Session::backKeyAction() const {
  if (page_ != Page::main) return BackKeyAction::leavePage;
  return position_ && *position_ >= 1 ? BackKeyAction::goBack : BackKeyAction::askToQuit;
}

void Session::setSwitch(std::size_t slider, bool on) {
  if (slider < kSliderCount) advanced_.on[slider] = on;
}

void Session::setPosition(std::size_t slider, int value) {
  if (slider < kSliderCount) advanced_.positions[slider] = value;
}

Change Session::advancedOk() {
  Change change = leavePage();
  saved_.sliderStartingValues = advanced_.positions;
  change.save = true;
  return change;
}

Change Session::advancedCancel() {
  advanced_.positions = advanced_.openedPositions;
  advanced_.on = advanced_.openedOn;
  Change change;
  change.advancedRestored = true;
  change |= leavePage();
  return change;
}

void Session::tapFavouriteRow(std::size_t row) {
  if (selectedFavourite_ == row) {
    selectedFavourite_.reset();
  } else {
    selectedFavourite_ = row;
  }
}

Change Session::favouritesOk() {
  audioReady_ = false;
  Change change = leavePage();
  if (selectedFavourite_) {
    if (const std::optional<Change> loaded = loadFavourite(*selectedFavourite_)) change |= *loaded;
  }
  change.save = true;
  return change;
}

}  // namespace riff::app
