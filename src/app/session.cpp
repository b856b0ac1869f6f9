/*
 * Keeps the state behind the screens and answers each user action with a Change, the flags the
 * caller acts on. A riff reaches the screen through putOnHistory() or a move of position_, and
 * both then refresh the control looks and let the practice tempo follow. The looks are rebuilt
 * first and corrected afterwards, so the order of those steps matters. audioReady_ ties a finished
 * render to the riff and tuning in use, and is dropped when either changes. Compound operations
 * merge the Change of each step with |=.
 */
#include "app/session.h"

#include <algorithm>
#include <iterator>

#include "generator/riff_scale.h"

namespace riff::app {

namespace {
constexpr Code kPlaceholderNote = 1000;  // no riff yet
}  // namespace

Riff placeholderRiff() {
  Riff riff;
  riff.events.assign(32, NoteEvent{kPlaceholderNote, kQuarter});
  return riff;
}

// Looks at the first event alone; a riff without events is not a placeholder.
bool isPlaceholder(const Riff& riff) {
  return !riff.events.empty() && riff.events[0].note == kPlaceholderNote;
}

// With a chosen tempo of 100 and an own tempo of 120, pass 0 plays at 100, pass 3 at 115 and pass
// 4 at 120, where min() holds it. A negative pass counts as 0.
int passTempo(const Practice& practice, int own, int pass) {
  if (!practice.trainer || practice.tempo >= own) return practice.tempo;
  return std::min(own, practice.tempo + kPracticeTempoStep * std::max(pass, 0));
}

// Sets a flag when either side has it and clears none. A flag added to Change needs a line here
// too, or it is lost wherever two steps are merged.
Change& Change::operator|=(const Change& other) {
  stopPlayback |= other.stopPlayback;
  pageChanged |= other.pageChanged;
  riffShown |= other.riffShown;
  advancedRestored |= other.advancedRestored;
  startPlayback |= other.startPlayback;
  renderAudio |= other.renderAudio;
  save |= other.save;
  favouritesControl |= other.favouritesControl;
  practiceChanged |= other.practiceChanged;
  saveNames |= other.saveNames;
  tuningChanged |= other.tuningChanged;
  saveSettings |= other.saveSettings;
  return *this;
}

Session::Session(SavedState saved, bool firstEverBoot, bool android)
    : saved_(std::move(saved)), firstEverBoot_(firstEverBoot), android_(android) {
  advanced_.positions = saved_.sliderStartingValues;
  advanced_.openedPositions = saved_.sliderStartingValues;
  // The one call that passes true, for launch; later rebuilds pass false. It comes last because
  // controlContext() reads the saved favourites.
  looks_ = turnOnCorrectButtons(ControlLooks{}, true, controlContext());
}

ControlContext Session::controlContext() const {
  return {android_, !saved_.favourites.empty(), firstEverBoot_};
}

// ---- The history

const Riff& Session::riff() const { return position_ ? history_[*position_].riff : placeholder_; }

// The reference points into history_ (or to the shared empty string), so it must not be held
// across a call that changes the history; toggleStar() takes a copy.
const std::string& Session::id() const {
  static const std::string none;
  return position_ ? history_[*position_].id : none;
}

std::optional<StyleValues> Session::style() const {
  return position_ ? history_[*position_].style : std::nullopt;
}

// position_ counts from 0: with the third riff on screen it is 2 and the next Create is number 4.
// After going back to the first riff it is 2 again.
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

Change Session::putOnHistory(Riff riff, std::string id, bool favourite, std::optional<StyleValues> style) {
  Change change = stopPlayback();
  audioReady_ = false;
  // With five riffs and position_ at 1, `at` is 2: the history is cut to two entries, the new riff
  // becomes the third, and position_ moves to 2. `at` is never above the size, so resize() only
  // shortens.
  const std::size_t at = position_ ? *position_ + 1 : 0;
  history_.resize(at);  // the riffs after the one on screen go
  history_.push_back({std::move(riff), std::move(id), style});
  position_ = at;
  change.riffShown = true;
  // Must come after position_ is set, since it reads the tempo through riff().
  change |= followRiffTempo();
  looks_ = turnOnCorrectButtons(looks_, false, controlContext());
  // These three looks are set after turnOnCorrectButtons(), whose result replaces the whole of
  // looks_.
  looks_.star = favourite ? StarFace::filled : StarFace::empty;
  looks_.back = at > 0 ? Look::active : Look::grey;
  looks_.forward = Look::grey;
  return change;
}

Change Session::create(Riff riff, std::string id, std::optional<StyleValues> style) {
  return putOnHistory(std::move(riff), std::move(id), false, style);
}

std::optional<Change> Session::loadFavourite(std::size_t index) {
  if (index >= saved_.favourites.size()) return std::nullopt;
  const Favourite favourite = saved_.favourites[index];
  return putOnHistory(favourite.riff, favourite.id, true);
}

Change Session::paste(Riff riff, const std::function<std::string()>& newId, const Tuning& tuning) {
  Change change;
  if (tuning != advanced_.tuning) {
    // Both copies are set, so that leaving the Advanced page later does not report this same
    // change again.
    advanced_.tuning = advanced_.openedTuning = tuning;
    change.tuningChanged = true;
    change.saveSettings = true;
  }
  // A favourite's riff keeps its ID, so that the star takes that favourite out.
  for (const Favourite& f : saved_.favourites) {
    if (f.riff == riff) return change |= putOnHistory(std::move(riff), f.id, true);
  }
  // newId() is called only here, so no ID is drawn for a riff that is already a favourite.
  return change |= putOnHistory(std::move(riff), newId(), false);
}

// Call it after position_ has moved: the tempo is taken from the riff now at that position.
Change Session::showPosition() {
  looks_ = turnOnCorrectButtons(looks_, false, controlContext());
  return followRiffTempo();
}

Change Session::back() {
  // Cleared even when there is no earlier riff to go to, as is the star, which is filled again
  // below if the riff on screen is a favourite.
  audioReady_ = false;
  looks_.star = StarFace::empty;
  Change change = stopPlayback();
  if (position_ && *position_ > 0) {
    --*position_;
    change |= showPosition();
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
    change |= showPosition();
    change.riffShown = true;
  }
  // Also covers an empty history, where 0 >= 0 turns Forward grey.
  if ((position_ ? *position_ + 1 : 0) >= history_.size()) looks_.forward = Look::grey;
  if (isFavourite(id())) looks_.star = StarFace::filled;
  return change;
}

// ---- The star

Change Session::toggleStar() {
  const std::string id = this->id();
  auto& favourites = saved_.favourites;
  Change change;
  if (looks_.star == StarFace::filled) {
    // Emptied before the removal, so the star check in removeFavourite() has nothing left to do.
    looks_.star = StarFace::empty;
    for (std::size_t i = 0; i < favourites.size(); ++i) {
      if (favourites[i].id != id) continue;
      change |= *removeFavourite(i);
      break;
    }
  } else {
    favourites.push_back({id, riff()});
    looks_.star = StarFace::filled;
  }
  change.save = true;
  change.favouritesControl = true;
  return change;
}

void Session::refreshFavouritesControl() {
  looks_.favorites = saved_.favourites.empty() ? Look::grey : Look::active;
}

std::optional<Change> Session::removeFavourite(std::size_t index) {
  auto& favourites = saved_.favourites;
  if (index >= favourites.size()) return std::nullopt;
  // A copy, because the erase below destroys or overwrites the original string, and the name is
  // looked up by it afterwards.
  const std::string id = favourites[index].id;
  favourites.erase(favourites.begin() + static_cast<std::ptrdiff_t>(index));
  // Chord slots pair with favourites by index, so the slot goes too, or later favourites would
  // each be matched with their neighbour's. A table that is shorter, or not an array, is left as
  // it is.
  if (saved_.chords.is_array() && index < saved_.chords.size()) saved_.chords.erase(index);
  Change change;
  change.saveNames = names_.erase(id) > 0;
  // Asks again after the erase: if another entry has the same ID, the star stays filled.
  if (looks_.star == StarFace::filled && !isFavourite(this->id())) looks_.star = StarFace::empty;
  // Rows after the removed one have moved up, so a kept index could name another favourite.
  selectedFavourite_.reset();
  change.save = true;
  change.favouritesControl = true;
  change.pageChanged = page_ == Page::favourites;
  return change;
}

std::optional<Change> Session::nameFavourite(std::size_t index, std::string_view name) {
  if (index >= saved_.favourites.size()) return std::nullopt;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  // Example: 59 ASCII letters and a two-byte "é" make 61 bytes. The cut at 60 keeps only the lead
  // byte of "é"; the byte after the cut is a continuation byte, so the lead is dropped and 59
  // bytes remain.
  std::string kept(name.substr(0, kMaxFavouriteNameBytes));
  // A character the cut went through goes whole: its continuation bytes, then its lead.
  if (kept.size() < name.size() && (static_cast<unsigned char>(name[kept.size()]) & 0xC0) == 0x80) {
    while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) kept.pop_back();
    if (!kept.empty()) kept.pop_back();
  }
  const std::string& id = saved_.favourites[index].id;
  if (kept.empty()) {
    names_.erase(id);
  } else {
    names_[id] = kept;
  }
  Change change;
  change.saveNames = true;
  change.pageChanged = page_ == Page::favourites;
  return change;
}

std::string Session::favouriteLabel(std::size_t index) const {
  // at() throws std::out_of_range for a bad index, unlike the operations that return nothing.
  const std::string& id = saved_.favourites.at(index).id;
  const auto named = names_.find(id);
  return named != names_.end() ? named->second : id;
}

std::vector<FavouriteRow> Session::favouriteRows() const {
  std::vector<FavouriteRow> rows;
  for (std::size_t i = 0; i < saved_.favourites.size(); ++i) {
    const Riff& riff = saved_.favourites[i].riff;
    rows.push_back({favouriteLabel(i), std::to_string(riff.tempo) + " bpm \u00b7 " +
                                           std::string(scale(scaleOfRiff(riff)).name)});
  }
  return rows;
}

// ---- Play and Stop

Change Session::playOrStop() {
  if (playing_) return stopPlayback();
  playing_ = true;
  looks_.playShowsStop = true;
  Change change;
  change.startPlayback = true;
  // audioReady_ stays false until the caller reports through audioRendered(), so after a failed
  // render the next Play asks for one again.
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

// Returns no Change, as the sound has already ended. audioReady_ is kept, so the same riff can
// play again without a new render.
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
    advanced_.openedTuning = advanced_.tuning;
  }
  if (page == Page::favourites) selectedFavourite_.reset();
  Change change;
  change.pageChanged = true;
  return change;
}

Change Session::leavePage() {
  // Read before page_ is overwritten; the tuning comparison below depends on it.
  const bool fromAdvanced = page_ == Page::advanced;
  page_ = Page::main;
  Change change = stopPlayback();
  change.pageChanged = true;
  if (fromAdvanced && advanced_.tuning != advanced_.openedTuning) {
    advanced_.openedTuning = advanced_.tuning;
    audioReady_ = false;  // the riff's audio was of the tuning before
    change.tuningChanged = true;
  }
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

void Session::stepTuning(int steps) {
  const std::span<const Tuning> named = namedTunings();
  const auto count = static_cast<int>(named.size());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (named[static_cast<std::size_t>(i)] == advanced_.tuning) at = i;
  }
  if (steps == 0) return;
  // A tuning outside the list goes to one end whatever the size of `steps`.
  if (at < 0) {
    at = steps > 0 ? 0 : count - 1;
  } else {
    // The remainder of a negative number is negative in C++, so `count` is added before the second
    // remainder. With five tunings, one step back from 0 gives -1, then 4; two steps on from 4
    // give 1.
    at = ((at + steps) % count + count) % count;
  }
  advanced_.tuning = named[static_cast<std::size_t>(at)];
}

Change Session::advancedOk() {
  Change change = leavePage();
  saved_.sliderStartingValues = advanced_.positions;
  change.save = true;
  change.saveSettings = true;
  return change;
}

Change Session::advancedCancel() {
  advanced_.positions = advanced_.openedPositions;
  advanced_.on = advanced_.openedOn;
  // Put back before leavePage(), which would otherwise see a changed tuning, report it and drop
  // the rendered audio.
  advanced_.tuning = advanced_.openedTuning;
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
  // leavePage() keeps the selection; openPage() clears it the next time the favourites are shown.
  if (selectedFavourite_) {
    if (const std::optional<Change> loaded = loadFavourite(*selectedFavourite_)) change |= *loaded;
  }
  change.save = true;
  return change;
}

// ---- Practice

namespace {
Change practiceChange() {
  Change change;
  change.practiceChanged = true;
  return change;
}
}  // namespace

Change Session::followRiffTempo() {
  if (practice_.pinned || practice_.tempo == riff().tempo) return {};
  practice_.tempo = riff().tempo;
  return practiceChange();
}

Change Session::toggleLoop() {
  practice_.loop = !practice_.loop;
  // The trainer never runs without the loop: turning the loop off ends it here, and
  // toggleTrainer() turns the loop on.
  if (!practice_.loop) practice_.trainer = false;
  return practiceChange();
}

Change Session::stepTempo(int steps) {
  practice_.tempo =
      std::clamp(practice_.tempo + steps * kPracticeTempoStep, kSlowestPracticeTempo, kFastestPracticeTempo);
  // For a riff of 120, one step up gives 125 and pins it; one step back gives 120 and unpins it.
  // From 238, a step up is held at 240.
  practice_.pinned = practice_.tempo != riff().tempo;
  return practiceChange();
}

Change Session::resetTempo() {
  // Taken as it is, without the clamp that stepTempo() applies.
  practice_.tempo = riff().tempo;
  practice_.pinned = false;
  return practiceChange();
}

Change Session::toggleTrainer() {
  practice_.trainer = !practice_.trainer;
  if (practice_.trainer) practice_.loop = true;
  return practiceChange();
}

Change Session::toggleClick() {
  practice_.click = !practice_.click;
  return practiceChange();
}

Change Session::toggleCountIn() {
  practice_.countIn = !practice_.countIn;
  return practiceChange();
}

Change Session::toggleDrummer() {
  practice_.drummer = !practice_.drummer;
  return practiceChange();
}

std::optional<Change> Session::chooseBar(int bar) {
  if (bar < 0 || bar > riff().bars) return std::nullopt;
  practice_.bar = bar;
  return practiceChange();
}

// The app:: prefix is needed: inside the class the plain name finds this member, which hides the
// free function.
int Session::passTempo(int pass) const { return app::passTempo(practice_, riff().tempo, pass); }

}  // namespace riff::app
