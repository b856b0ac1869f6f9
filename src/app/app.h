// The app: the start-up of its main code, and the screen over the session: it maps taps, keys
// and timers to the session's operations and shows what each changed.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/advanced_page.h"
#include "app/app_settings.h"
#include "app/controls.h"
#include "app/favourites_page.h"
#include "app/main_screen.h"
#include "app/playback.h"
#include "app/practice_playback.h"
#include "app/saved_state.h"
#include "app/screen_style.h"
#include "app/session.h"
#include "app/tuning_sounds.h"
#include "base/console.h"
#include "engine/platform.h"
#include "engine/timers.h"
#include "engine/widgets.h"
#include "generator/generator.h"
#include "render/wav.h"
#include "share/midi_upload.h"

namespace riff::app {

// What the app uses of the platform; all outlive the app.
struct Services {
  engine::Stage& stage;
  engine::Timers& timers;
  engine::Audio& audio;
  engine::Dialogs& dialogs;
  Console& console;
  engine::Folders folders;
  // Where Play takes its segment recordings and the header of its WAV file (on the desktop, the
  // sample set in the resources' audio/ folder, with recordings made on demand for what it lacks).
  SegmentSource& segments;
  // Share's object store and the browser that opens the page; Share does nothing without them.
  share::ObjectStore* objects = nullptr;
  engine::Browser* browser = nullptr;
  // Where Ctrl+C puts the riff code of the riff on screen and Ctrl+V reads one; none: the keys
  // do nothing.
  engine::Clipboard* clipboard = nullptr;
  // Where Export writes the riff's files; empty: "riffgen riffs" in the user's documents folder
  // (in the saved state's folder when there is no home folder).
  std::filesystem::path exportFolder{};
  // The favourites' names file (favouriteNamesFile); empty: names last only for the launch.
  std::filesystem::path namesFile{};
  // Where practice takes come from (the riff at any tempo, its drums), and the workers that
  // record them; without practice sounds Play plays the riff twice at its own tempo whatever the
  // practice settings, and without a background a take is recorded on the event thread.
  PracticeSounds* practice = nullptr;
  Background* background = nullptr;
  // The sound of the tunings other than E standard, recorded on the background when missing;
  // none: a riff in another tuning does not play (a notice says so).
  TuningSounds* tuningSounds = nullptr;
  // The app's own settings file (appSettingsFile): the tuning; empty: it lasts only the launch.
  std::filesystem::path settingsFile{};
};

struct Options {
  std::uint64_t seed = 0;          // the random generator's seed (the clock's seconds in the app)
  std::string platform = "linux";  // the name compared with "android"
  VisibleArea area;
};

// The scratch file of playback in the temporary folder: the riff on screen as audio. The app
// removes it when it closes, unless another instance has written it since.
inline constexpr const char* kPlaybackFile = "temp.wav";

// The delay between showing the busy overlay and running a long step, so that the screen
// shows the overlay before the event thread is busy.
inline constexpr double kDeferMs = 100;

// How long a notice (the riff code copied) stays on screen.
inline constexpr double kNoticeMs = 2500;

class App {
 public:
  App(Services services, Options options);
  // Cancels the steps still pending, takes the key handler off the stage and removes the
  // playback file it wrote.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The main code: the saved state read into a new session, the screens, and four empty staves.
  void start();

  // Lays the main screen and both pages out anew for another visible area (the window was
  // resized). Everything on show stays: the riff and its tab, the controls' looks, the busy
  // overlay, the page open, the sliders' positions and switches, the favourites' selection and
  // scroll, and a playback under way goes on with its light on the new numbers. Before start()
  // it only sets the area that start() lays out for.
  void setVisibleArea(const VisibleArea& area);

  // Create: shows the busy overlay, disables the controls and composes a riff 100 ms later
  // (createListener, then createMusic).
  void create();
  // Back and Forward: the overlay, then 100 ms later a step through the history
  // (backListenerFunction, forwardListener).
  void goBack();
  void goForward();
  // The Play control: 100 ms later starts or stops playback, behind the overlay when the
  // riff's audio must be rendered first (playListener).
  void playOrStop();
  // Stops playback: the Play control back to "Play", all sound stopped, every playback timer
  // cancelled, the numbers in their colour at rest (showPlayButton).
  void stopPlayback();
  // The star: adds the riff on screen to the favourites or takes it out, and saves
  // (topStarListener).
  void toggleStar();
  // Share: exports the riff on screen as a MIDI file with its download page (createAndUploadMidi).
  void share();
  // The share's failure image, in front of everything, for 4000 ms from now.
  void showMidiWarning();
  // Export (in Share's place on the desktop) and Ctrl+S: behind the busy overlay, 100 ms later,
  // writes the riff on screen in every format of exportFormats() into exportFolder(), then an
  // alert says where, with a button that opens the folder in the file browser; a failure gets
  // an alert with the system's reason. False, doing nothing, before the first riff, off the
  // main screen, behind the busy overlay or an alert.
  bool exportRiff();
  // Where Export writes.
  std::filesystem::path exportFolder() const;
  // The tempo the exported WAV file plays at: the practice tempo (the riff's own unless stepped).
  int exportWavTempo() const;
  // A short message over the bottom of the main screen for kNoticeMs, in place of one shown
  // before; it takes no touch and no key.
  void showNotice(const std::string& text);

  // The key handler: the device's back key (Escape on the desktop), and the desktop's Space
  // (Play and Stop), Enter (Create), Left and Right (Back and Forward), which act like a tap
  // on their control on the main screen and do nothing while the control is grey or disabled
  // (the busy overlay is up) or an alert is open. Returns whether the key was used.
  bool keyPressed(const engine::KeyEvent& event);
  // The desktop's practice keys on the main screen, none while an alert or the busy overlay is
  // up: L the loop, [ and ] the tempo 5 bpm slower and faster, = the riff's own tempo, T the
  // speed trainer, M the click, K the count-in, D the drummer, 1 to 4 one bar and 0 the whole
  // riff. Returns whether the key was one of them and acted.
  bool practiceKey(const std::string& keyName);
  // The device's back key, on its release: Back, the quit dialog or leaving a page
  // (androidBackButton).
  bool onBackPressed(const engine::KeyEvent& event);
  // The quit dialog's answer: the second button ("OK") asks the platform to close the app
  // (warningOnComplete).
  void answerQuitDialog(int button);

  // The favourites page's keys, on the selected row: N (on its release, so that the letter is
  // not typed into the name) asks for the favourite's name in an alert with a line of text,
  // OK keeps it (an empty one takes the name away); Delete asks whether to remove the
  // favourite, and Remove removes it and saves. False, doing nothing, off the favourites page,
  // without a selected row, or behind an alert.
  bool askForFavouriteName();
  bool askToRemoveFavourite();

  // Shows the Advanced or favourites page in place of the main screen; playback goes on.
  void openPage(Page page);
  // Back to the main screen from a page: playback stops.
  void leavePage();
  // Puts favourite `index` (from 0) on screen as a new history position after the one on
  // screen, as Create would, keeping its saved ID: the star filled, Back active from the
  // second position on, Forward grey. False, changing nothing, for an index out of range. The
  // saved state is not written: the caller does that (writeSavedState).
  bool loadFavourite(std::size_t index);
  // Writes the saved state whole; false when it could not, and then an alert "Not saved" says
  // why (the saved state's own lines). What was to be saved stays in memory (a favourite keeps
  // its filled star) and the next save tries again.
  bool writeSavedState();
  // Ctrl+C: puts the riff code of the riff on screen on the clipboard, with a console line.
  // False, doing nothing, before the first riff, off the main screen, behind the busy overlay
  // or an alert, or without a clipboard.
  bool copyRiffCode();
  // Ctrl+V: reads the clipboard as a riff code and puts its riff on screen as a new history
  // position after the one on screen, as loadFavourite does, with the ID and filled star of a
  // favourite that holds the same riff, else a new ID and the star empty. A code of another
  // tuning switches the app to it, and a notice says so. A text that is no riff code gets an
  // alert that says what is wrong, and changes nothing. False, doing nothing, off the main
  // screen, behind the busy overlay or an alert, or without a clipboard.
  bool pasteRiffCode();

  // The Advanced page's Left and Right keys: the tuning one back or on. False off that page or
  // behind an alert.
  bool stepTuningKey(int steps);
  // Whether the sound of the tuning played in is there to play: always for E standard; for
  // another once its set is recorded and opened.
  bool tuningSoundReady() const { return session_.tuning().isEStandard() || tuned_.has_value(); }
  // How far the recording of the tuning's sound is, while one runs: recordings done and to do.
  std::optional<std::pair<std::size_t, std::size_t>> tuningRecordingProgress() const;
  // The line the status shows for the tuning: its name, or how far its sound is recorded.
  std::string tuningStatus() const;

  // What the user is doing: the history, favourites, play state, page and settings.
  const Session& session() const { return session_; }
  MainScreen& screen() { return *screen_; }
  AdvancedPage& advancedPage() { return *advancedPage_; }
  FavouritesPage& favouritesPage() { return *favouritesPage_; }
  const Generator& generator() const { return generator_; }
  const Playback& playback() const { return *playback_; }
  // The practice playback; null without practice sounds.
  const PracticePlayback* practicePlayback() const { return practicePlayback_.get(); }

  // A riff's identity: local date and time as "%x_%X", "_", and a whole number 1 to 1000000.
  // The number comes from a source of its own, so that the generator's stream stays that of
  // the command line for the same seed.
  std::string newRiffId();

 private:
  // The Advanced and favourites pages in the screen's page groups, built from the session.
  void buildPages();
  // Shows what an operation of the session changed: the playback stopped, the page on show,
  // the riff on the tab, the Advanced settings, the controls' looks, then the saved state
  // written.
  void show(const Change& change);
  // Shows the overlay, disables the controls and runs `step` 100 ms later.
  void deferBehindOverlay(std::function<void()> step);
  void defer(std::function<void()> step);
  void cancelDeferred();
  // Hides the overlay and enables the controls again.
  void endStep();
  void createStep();
  void playStep();
  // Starts playback of the riff on screen with the practice settings, rendering it first when
  // `render`.
  void startPlayback(bool render);
  void showQuitDialog();
  // Renders the riff on screen into temp.wav; false when it could not.
  bool renderAudio(const std::filesystem::path& file);
  // Presses a control from the keyboard, as a tap would; false when it is not there to press.
  bool press(engine::Button* control);
  // Whether the clipboard keys may act: a clipboard, the main screen, no overlay or alert.
  bool clipboardKeysAct() const;
  // Whether a key of the main screen may act: the main screen, no overlay or alert.
  bool mainScreenKeysAct() const;
  void exportStep();
  // A practice operation of the session, when it may act, shown.
  void practise(const Change& change);
  // The practice strip's texts for the session now.
  void showPracticeTexts();
  // Writes the favourites' names; an alert "Not saved" says why it could not.
  void writeFavouriteNames();
  // The selected favourite, when the favourites page's keys may act on it.
  std::optional<std::size_t> favouriteForKeys() const;
  // Writes the app's settings (the tuning); a console line says why it could not.
  void writeSettings();
  // The tuning played in changed (or the app starts in one): the tab drawn on it, its sound
  // opened, or recorded on the background first.
  void followTuning();
  // The practice playback made anew over practiceSounds(), the one before stopped first.
  void makePracticePlayback();
  // Starts recording the set of `tuning` on the background, unless one is under way.
  void recordTuning(const Tuning& tuning);
  void tuningProgress(const std::string& name, std::size_t done, std::size_t todo);
  void tuningRecorded(const Tuning& tuning, const std::string& problem);
  // What plays the riff in the tuning played in: Play's segments and the practice takes.
  SegmentSource& segments();
  PracticeSounds* practiceSounds();
  // "Drop C is still recording: 43%", for the tuning played in.
  std::string stillRecordingText() const;
  // Says in a notice that the tuning's sound is not there yet (and records it again after a
  // failure); true when that is so.
  bool sayTuningSoundMissing();

  Services services_;
  Options options_;
  Random rng_;
  Generator generator_;
  Random idNumbers_;  // the riff IDs' numbers, seeded from the system's random source
  Strings strings_;
  Session session_;
  // The saved state's console: its lines go on to the app's console, and those since the last
  // save began are kept for the alert of a save that fails.
  struct KeptLines final : Console {
    explicit KeptLines(Console& to) : next(to) {}
    void line(std::string_view text) override {
      next.line(text);
      lines.emplace_back(text);
    }
    Console& next;
    std::vector<std::string> lines;
  };
  KeptLines storeLines_;
  SavedStateStore store_;
  std::unique_ptr<MainScreen> screen_;
  // The pages fill groups of the screen: they go before it.
  std::unique_ptr<AdvancedPage> advancedPage_;
  std::unique_ptr<FavouritesPage> favouritesPage_;
  std::unique_ptr<Playback> playback_;                  // lights the screen's tab: goes before the screen
  std::unique_ptr<PracticePlayback> practicePlayback_;  // likewise
  std::unordered_set<engine::TimerId> deferred_;
  // The device and inode of the playback file this app last wrote, which it removes at close.
  std::optional<std::pair<dev_t, ino_t>> playbackFile_;
  engine::KeyHandlerId keyHandler_ = 0;
  std::optional<engine::TimerId> noticeTimer_;  // hides the notice on show
  // The sounds of the tuning played in, once opened (never for E standard).
  std::optional<TunedSounds> tuned_;
  // The recordings of tunings' sets under way, by tuning name: how far, and the flag that stops one.
  struct TuningRecording {
    std::stop_source stop;
    std::size_t done = 0, todo = 0;
  };
  std::map<std::string, TuningRecording> recordings_;
  std::map<std::string, std::string> soundProblems_;  // the last failed recording's, by tuning name
  // Dialog answers come later; they reach the app only while it lives.
  std::shared_ptr<App*> self_ = std::make_shared<App*>(this);
};

}  // namespace riff::app
