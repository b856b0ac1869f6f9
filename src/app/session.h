// What the user is doing in the app, without a screen: the riff history of this launch, the
// favourites and settings of the saved state, the play state, the page on show, the Advanced
// settings and the looks of the main screen's controls. Each operation returns what changed,
// for the screen to show; none draws, plays or writes anything itself.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls.h"
#include "app/favourite_names.h"
#include "app/saved_state.h"
#include "generator/riff.h"
#include "generator/tuning.h"
#include "style/sliders.h"

namespace riff::app {

// The placeholder riff of a launch before any riff: 32 events of note 1000, one beat each.
Riff placeholderRiff();
bool isPlaceholder(const Riff& riff);

// The page on show: the main screen, or the Advanced or Favorites page in its place (the
// pages "main", "advanced" and "favorites").
enum class Page { main, advanced, favourites };

// A riff of the history and the ID it is saved under when starred, with the style values it
// was composed with: none for a riff whose values are not known (a favourite, a pasted code).
struct HistoryEntry {
  Riff riff;
  std::string id;
  std::optional<StyleValues> style;

  bool operator==(const HistoryEntry&) const = default;
};

// The Advanced page's sliders and switches: those in use, and the copy taken when the page
// opened, which Cancel and the back arrow put back. Index by SliderIndex.
struct AdvancedSettings {
  PerSlider<int> positions{50, 50, 50, 50, 50};        // in use; the next Create reads them
  PerSlider<bool> on{};                                // sliderOnOff; one switched off is left to chance
  PerSlider<int> openedPositions{50, 50, 50, 50, 50};  // tempSliderPosition
  PerSlider<bool> openedOn{};                          // tempSliderOnOff
  // The tuning the riffs are played in, and the one the page opened with.
  Tuning tuning;
  Tuning openedTuning;

  bool operator==(const AdvancedSettings&) const = default;
};

// Practice tempos: 40 to 240 beats a minute in steps of 5.
inline constexpr int kSlowestPracticeTempo = 40, kFastestPracticeTempo = 240, kPracticeTempoStep = 5;

// How the riff on screen is practised (the desktop's keys and controls). The tempo is that of the
// riff on screen until the user steps it ([ and ]), which pins it: a pinned tempo stays for the
// next riffs, until the user puts it back to the riff's own (the key = or a tap on the tempo
// control), or steps back onto it.
struct Practice {
  bool loop = false;     // pass after pass until Stop
  int tempo = 120;       // the chosen tempo, in beats a minute
  bool pinned = false;   // the tempo was chosen: a new riff keeps it
  bool trainer = false;  // the speed trainer (it loops): from the chosen tempo 5 bpm faster each pass
  bool click = false;    // a click on every beat, mixed with the riff
  bool countIn = false;  // one bar of clicks before the first pass
  bool drummer = false;  // a drum part that follows the riff
  int bar = 0;           // 0: the whole riff; 1 to kBars: that bar alone

  bool operator==(const Practice&) const = default;
};

// The tempo of pass `pass` (0 for the first) of a riff of tempo `own` practised with `practice`:
// the chosen tempo, or with the trainer the chosen tempo and 5 bpm more each pass until the
// riff's own, which it then holds (a chosen tempo at or above the riff's own holds from the start).
int passTempo(const Practice& practice, int own, int pass);

// What an operation changed, in the order the screen shows it. The control looks are always
// those of looks().
struct Change {
  bool stopPlayback = false;      // the sound and the light of a playback stop
  bool pageChanged = false;       // page() is now on show (the favourites list built anew)
  bool riffShown = false;         // riff() is another riff: the tab view drawn anew
  bool advancedRestored = false;  // the Advanced page shows advanced() again
  bool startPlayback = false;     // riff() is to play, after rendering it when renderAudio
  bool renderAudio = false;
  bool save = false;               // the saved state is to be written
  bool favouritesControl = false;  // after that write: refreshFavouritesControl()
  // practice() changed: the practice line and controls drawn anew; a playback under way starts
  // again with the new settings (its take recorded anew where they change its sound).
  bool practiceChanged = false;
  bool saveNames = false;  // the favourites' names are to be written
  // tuning() is another tuning: the tab drawn anew on it, its sound made ready, and the next Play
  // renders again.
  bool tuningChanged = false;
  bool saveSettings = false;  // the app's own settings (the tuning) are to be written

  Change& operator|=(const Change& other);
};

// What a row of the favourites list says: the favourite's name, else its ID, and under it the
// riff's tempo and the name of its scale ("120 bpm · Phrygian").
struct FavouriteRow {
  std::string label;
  std::string detail;
  bool operator==(const FavouriteRow&) const = default;
};

// The longest name a favourite keeps, in bytes.
inline constexpr std::size_t kMaxFavouriteNameBytes = 60;

// What the device's back key does (Escape on the desktop).
enum class BackKeyAction { askToQuit, goBack, leavePage };

class Session {
 public:
  // Before the saved state is read: a first launch with nothing saved.
  Session() : Session(SavedState{}, true, false) {}
  // A launch with the saved state read: no riff yet, every slider at its saved starting value
  // and switched off, the main screen on show. `android` shows the Share control.
  Session(SavedState saved, bool firstEverBoot, bool android);

  // ---- The history. Positions count from 0; there is none before the first riff.

  // Create: puts the generator's new riff on the history after the riff on screen, with a
  // new ID and the style values it was composed with (the riffs after the one on screen are
  // dropped). Playback stops; the star empty, Back active from the second position on, Forward
  // grey.
  Change create(Riff riff, std::string id, std::optional<StyleValues> style = std::nullopt);
  // Back and Forward: one position back or on, when there is one, with the star filled on a
  // favourite's riff. Playback stops either way, and the next Play renders again.
  Change back();
  Change forward();
  // Puts favourite `index` (from 0) on the history as Create would, with its saved ID and the
  // star filled. Nothing, changing nothing, for an index out of range.
  std::optional<Change> loadFavourite(std::size_t index);
  // Puts a riff read from a riff code on the history as Create would: with the ID and the
  // filled star of a favourite that holds the same riff, else with `newId()` and the star empty.
  // A code of another tuning than tuning() switches the app to it (tuningChanged, saveSettings).
  Change paste(Riff riff, const std::function<std::string()>& newId, const Tuning& tuning = eStandard());

  const std::vector<HistoryEntry>& history() const { return history_; }
  std::optional<std::size_t> position() const { return position_; }
  // The riff on screen: the placeholder before the first riff.
  const Riff& riff() const;
  // The ID of the riff on screen; empty before the first riff.
  const std::string& id() const;
  // The style values the riff on screen was composed with; none before the first riff and for
  // a riff whose values are not known.
  std::optional<StyleValues> style() const;
  // The position from 1 that the next Create fills, which keys the generator's tour
  // (createCounter).
  int nextCreateNumber() const;
  // The sliders a Create composes with.
  Sliders sliders() const;
  // No riff shown yet since launch (justBooted).
  bool justBooted() const { return !position_.has_value(); }
  // The saved state did not exist, or could not be used, at launch.
  bool firstEverBoot() const { return firstEverBoot_; }

  // ---- The star and the favourites

  // The star: takes the riff on screen out of the favourites when its star is filled (with
  // its slot of the chord table), else adds it; either way the saved state is to be written.
  Change toggleStar();
  // Favorites active while there are favourites, grey without (after a save that may have
  // merged another instance's).
  void refreshFavouritesControl();
  // Removes favourite `index` (from 0) with its slot of the chord table and its name; the star of
  // the riff on screen goes empty when it was that favourite's, and no row stays selected. The
  // favourites list is shown anew and both the saved state and the names are to be written.
  // Nothing, changing nothing, for an index out of range.
  std::optional<Change> removeFavourite(std::size_t index);

  // ---- The favourites' names, kept apart from the saved state

  // The names read at launch.
  void setFavouriteNames(FavouriteNames names) { names_ = std::move(names); }
  const FavouriteNames& favouriteNames() const { return names_; }
  // Names favourite `index`: the name with the spaces around it taken off and cut to
  // kMaxFavouriteNameBytes (never inside a character); an empty name takes the name away. The
  // names are to be written, and the list shown anew. Nothing for an index out of range.
  std::optional<Change> nameFavourite(std::size_t index, std::string_view name);
  // What favourite `index`'s row is labelled with: its name, else its ID.
  std::string favouriteLabel(std::size_t index) const;
  // The rows of the favourites list, in saved order.
  std::vector<FavouriteRow> favouriteRows() const;

  const SavedState& saved() const { return saved_; }
  // For the write that merges another instance's changes into it.
  SavedState& saved() { return saved_; }

  // ---- Play and Stop

  // The Play control: plays the riff on screen (rendering it first unless audioReady()), or
  // stops the playback under way.
  Change playOrStop();
  // Playback stops: the Play control back to "Play".
  Change stopPlayback();
  // The playback came to its end by itself.
  void playbackEnded();
  // Whether the riff on screen was rendered (ok) for the playback just started.
  void audioRendered(bool ok) { audioReady_ = ok; }
  bool playing() const { return playing_; }
  // The riff on screen is rendered: Play starts without the busy overlay (audioAlreadyBuilt).
  bool audioReady() const { return audioReady_; }

  // ---- Pages

  // Shows a page in place of the main screen; playback goes on. Opening Advanced takes the copy
  // that Cancel puts back; opening the favourites selects no row.
  Change openPage(Page page);
  // Back to the main screen, keeping what changed on the page; playback stops.
  Change leavePage();
  Page page() const { return page_; }
  // The device's back key: leaves a page; on the main screen goes back from the second
  // position on, and asks to quit before it.
  BackKeyAction backKeyAction() const;

  // The Advanced page: a switch or a slider moved.
  void setSwitch(std::size_t slider, bool on);
  void setPosition(std::size_t slider, int value);
  // The Advanced page: the tuning chosen (it applies when the page is left keeping it), or
  // stepped `steps` places through namedTunings(), round from the last to the first and back; a
  // tuning not among them steps to the first (forward) or the last (back).
  void setTuning(const Tuning& tuning) { advanced_.tuning = tuning; }
  void stepTuning(int steps);
  // OK: leaves, keeping the changes, and saves all five positions, switched on or off, as the
  // sliders' starting values, and the tuning in the app's settings. Cancel and the back arrow:
  // put the copy back, then leave. Leaving with another tuning than the page opened with says
  // so (tuningChanged).
  Change advancedOk();
  Change advancedCancel();
  const AdvancedSettings& advanced() const { return advanced_; }
  // The tuning the riffs are played in.
  const Tuning& tuning() const { return advanced_.tuning; }
  // At launch, the tuning of the app's settings, before anything is shown.
  void startWithTuning(const Tuning& tuning) { advanced_.tuning = advanced_.openedTuning = tuning; }

  // The favourites page: a tap on row `row` (from 0) selects it, or selects none when it was
  // the selected row (saveTableNmberSelected).
  void tapFavouriteRow(std::size_t row);
  std::optional<std::size_t> selectedFavourite() const { return selectedFavourite_; }
  // OK: leaves, loads the selected favourite if any, and saves either way; the next Play
  // renders again. Cancel and the back arrow only leave.
  Change favouritesOk();

  // ---- Practice. Each operation changes practice() and says so (practiceChanged); a playback
  // under way goes on with the new settings. A riff shown in place of another takes its own
  // tempo unless the tempo is pinned.

  const Practice& practice() const { return practice_; }
  // L: the loop on or off; off also ends the trainer.
  Change toggleLoop();
  // [ and ]: the tempo `steps` steps of 5 bpm slower (negative) or faster, held within 40 to
  // 240, pinned unless it lands on the riff's own.
  Change stepTempo(int steps);
  // = or a tap on the tempo control: back to the riff's own tempo, unpinned.
  Change resetTempo();
  // T: the speed trainer on (the loop with it) or off.
  Change toggleTrainer();
  // M, K and D: the click, the count-in and the drummer on or off.
  Change toggleClick();
  Change toggleCountIn();
  Change toggleDrummer();
  // 1 to 4: that bar alone; 0 the whole riff. Nothing, changing nothing, for another number.
  std::optional<Change> chooseBar(int bar);
  // The tempo pass `pass` (from 0) plays at (passTempo of the riff on screen).
  int passTempo(int pass) const;

  // ---- The controls

  const ControlLooks& looks() const { return looks_; }

 private:
  ControlContext controlContext() const;
  // Puts a riff on the history after the one on screen, dropping those after it, and shows it.
  Change putOnHistory(Riff riff, std::string id, bool favourite,
                      std::optional<StyleValues> style = std::nullopt);
  // Back and Forward: shows the riff at the (new) position.
  Change showPosition();
  // The tempo follows the riff on screen unless pinned.
  Change followRiffTempo();
  bool isFavourite(const std::string& id) const;

  SavedState saved_;
  FavouriteNames names_;
  bool firstEverBoot_ = true;
  bool android_ = false;
  std::vector<HistoryEntry> history_;
  std::optional<std::size_t> position_;
  Riff placeholder_ = placeholderRiff();
  bool playing_ = false;
  bool audioReady_ = false;
  Page page_ = Page::main;
  AdvancedSettings advanced_;
  std::optional<std::size_t> selectedFavourite_;
  ControlLooks looks_;
  Practice practice_;
};

}  // namespace riff::app
