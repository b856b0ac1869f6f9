/*
 * Joins the session, which decides what each action means, to the screen, sound, files and dialogs
 * that carry it out. A tap or key calls a session method, and the Change it returns goes through
 * show, which stops playback, redraws and saves as its flags ask. Slow work runs as a deferred
 * step behind an overlay that blocks further input until endStep. start must run before any
 * action, because it builds the session's screen, pages and playback. Callbacks that may outlive
 * the app hold a weak pointer to it, while timers holding the app itself are cancelled in the
 * destructor.
 */
#include "app/app.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <exception>
#include <random>
#include <stdexcept>
#include <system_error>

#include "app/export_files.h"
#include "base/user_folders.h"
#include "generator/ascii_tab.h"
#include "generator/riff_code.h"
#include "instrument/instrument.h"
#include "render/wav.h"
#include "share/midi_share.h"

namespace riff::app {

namespace {

// The file holds the riff twice through: it plays once, unlooped.
constexpr int kNoLoops = 0;

// Two draws fill 64 bits, one of them shifted into the high half. This seeds only the numbers in
// riff ids; the generator is seeded from the options, so a fixed seed there does not make the ids
// repeat.
std::uint64_t systemRandomSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

App::App(Services services, Options options)
    : services_(services),
      options_(std::move(options)),
      rng_(options_.seed),
      generator_(rng_, services_.console),
      idNumbers_(systemRandomSeed()),
      storeLines_(services_.console),
      store_(services_.folders.documents, storeLines_) {}

App::~App() {
  // A tuning's recording stops at its next take; what it posts is dropped with the app.
  for (auto& [name, recording] : recordings_) recording.stop.request_stop();
  // The deferred steps and the notice timer capture this directly, so they must not fire once the
  // app is gone.
  cancelDeferred();
  if (noticeTimer_) services_.timers.cancel(*noticeTimer_);
  if (keyHandler_ != 0) services_.stage.removeKeyHandler(keyHandler_);
  // Only the file this app wrote: another instance may have written its own since.
  const std::filesystem::path file = services_.folders.temporary / kPlaybackFile;
  struct stat now {};
  // Device and inode together identify the file that renderAudio recorded. If the path now leads
  // to a different file, it is left in place.
  if (playbackFile_ && ::stat(file.c_str(), &now) == 0 && now.st_dev == playbackFile_->first &&
      now.st_ino == playbackFile_->second) {
    std::error_code ignored;  // a file that cannot go changes nothing
    std::filesystem::remove(file, ignored);
  }
}

// May run again on a live app: pending steps are dropped first, and the playbacks go before the
// screen whose tab they were given. The session must be loaded before the screen is built, because
// the pages and looks are drawn from it.
void App::start() {
  cancelDeferred();
  practicePlayback_.reset();
  playback_.reset();

  const LoadedState loaded = store_.load();
  session_ = Session(loaded.state, loaded.firstEverBoot, options_.platform == "android");
  if (!services_.settingsFile.empty())
    session_.startWithTuning(loadAppSettings(services_.settingsFile, services_.console).tuning);
  if (!services_.namesFile.empty())
    session_.setFavouriteNames(loadFavouriteNames(services_.namesFile, services_.console));
  // The handler reaches the screen through this, so it stays valid when start replaces the screen.
  // Adding it a second time would make each key act twice.
  if (keyHandler_ == 0) {
    keyHandler_ = services_.stage.addKeyHandler([this](const engine::KeyEvent& e) { return keyPressed(e); });
  }

  // The pages go before the screen is replaced, because their widgets live in its groups.
  advancedPage_.reset();
  favouritesPage_.reset();
  screen_ =
      std::make_unique<MainScreen>(services_.stage, options_.area, options_.platform == "android", strings_);
  screen_->onCreate = [this] { create(); };
  screen_->onBack = [this] { goBack(); };
  screen_->onForward = [this] { goForward(); };
  screen_->onPlay = [this] { playOrStop(); };
  screen_->onStar = [this] { toggleStar(); };
  // Share's place holds Export on the desktop.
  screen_->onShare = [this] {
    if (options_.platform == "android") {
      share();
    } else {
      exportRiff();
    }
  };
  screen_->onAdvanced = [this] { openPage(Page::advanced); };
  screen_->onFavorites = [this] { openPage(Page::favourites); };
  // OK, Cancel and the back arrow of the two pages.
  screen_->onAdvancedOk = [this] { show(session_.advancedOk()); };
  screen_->onAdvancedCancel = [this] { show(session_.advancedCancel()); };
  screen_->onAdvancedBack = [this] { show(session_.advancedCancel()); };
  screen_->onFavoritesOk = [this] { show(session_.favouritesOk()); };
  screen_->onFavoritesCancel = [this] { leavePage(); };
  screen_->onFavoritesBack = [this] { leavePage(); };
  // The practice buttons go through the same function as the keys, so both obey the same
  // conditions and have the same effect.
  screen_->onLoop = [this] { practiceKey("l"); };
  screen_->onSlower = [this] { practiceKey("["); };
  screen_->onFaster = [this] { practiceKey("]"); };
  screen_->onTempoReset = [this] { practiceKey("="); };
  buildPages();
  screen_->apply(session_.looks());

  playback_ =
      std::make_unique<Playback>(services_.audio, services_.timers, screen_->tab(), screen_->tabStyle());
  playback_->onEnd = [this] {
    session_.playbackEnded();
    screen_->apply(session_.looks());
  };
  playback_->onLight = [this](int lit) { screen_->keepInView(lit); };
  // Comes after playback_ and its handlers are set: followTuning stops playback_ and builds the
  // practice playback, which copies onEnd and onLight as they stand at that moment. It also sets
  // the tab's tuning before the riff is drawn below.
  followTuning();
  screen_->drawRiff(session_.riff());
}

// Leaves practicePlayback_ null when the current tuning has no practice sounds yet, so every use
// of it tests for null first. It is rebuilt whenever the tuning's sounds change, because it keeps
// to the sounds and tab it was built with.
void App::makePracticePlayback() {
  if (practicePlayback_) practicePlayback_->stop();
  practicePlayback_.reset();
  PracticeSounds* sounds = practiceSounds();
  if (sounds == nullptr) return;
  practicePlayback_ = std::make_unique<PracticePlayback>(
      services_.audio, services_.timers, services_.background, *sounds, screen_->tab(), screen_->tabStyle());
  practicePlayback_->onEnd = playback_->onEnd;
  practicePlayback_->onLight = playback_->onLight;
  // Blocks the screen while the practice playback reports itself busy, in the same way as a
  // deferred step does.
  practicePlayback_->onBusy = [this](bool busy) {
    screen_->showBlocker(busy);
    screen_->enableAllButtons(!busy);
  };
}

void App::setVisibleArea(const VisibleArea& area) {
  options_.area = area;
  // Before start there is nothing to lay out; the stored area is used when the screen is built.
  if (!screen_) return;
  // Read now, because the page and its list are destroyed below and the new list has to be
  // scrolled back to this place.
  const float listScroll = favouritesPage_->list().scrollY();
  // The pages' widgets live in the screen's page groups, which the screen empties.
  advancedPage_.reset();
  favouritesPage_.reset();
  screen_->setVisibleArea(area);
  buildPages();
  showPracticeTexts();
  if (session_.page() == Page::favourites) {
    // The page counts its rows from 1 and takes 0 for no selection, while the session counts from
    // 0: the favourite at index 2 is row 3.
    const std::optional<std::size_t> selected = session_.selectedFavourite();
    favouritesPage_->populateFavoritesScrollView(session_.favouriteRows(),
                                                 selected ? static_cast<int>(*selected) + 1 : 0);
    favouritesPage_->list().scrollTo(listScroll);
  }
}

// Carries out a Change in a fixed order. Playback stops first, because followTuning may swap the
// sounds it uses, and the looks are applied only after the page, riff and tuning have been brought
// up to date. Flags that are not set cost nothing, but the looks are applied every time.
void App::show(const Change& change) {
  if (change.stopPlayback) {
    playback_->stop();
    if (practicePlayback_) practicePlayback_->stop();
  }
  if (change.pageChanged) {
    screen_->showPage(session_.page());
    if (session_.page() == Page::favourites) {
      favouritesPage_->open(session_.favouriteRows());
      if (const auto selected = session_.selectedFavourite())
        favouritesPage_->showSelection(static_cast<int>(*selected) + 1, true);
    }
  }
  if (change.riffShown) {
    screen_->createScrollView();
    screen_->drawRiff(session_.riff());
  }
  if (change.tuningChanged) followTuning();  // the tab drawn anew on the tuning, and its sound
  if (change.riffShown || change.practiceChanged) showPracticeTexts();
  if (change.saveSettings) writeSettings();
  if (change.advancedRestored) advancedPage_->show(session_.advanced());
  screen_->apply(session_.looks());
  if (change.saveNames) writeFavouriteNames();
  if (change.save) {
    writeSavedState();
    if (change.favouritesControl) {
      // The refresh changes what looks returns, so the looks are applied a second time, after the
      // state has been written.
      session_.refreshFavouritesControl();
      screen_->apply(session_.looks());
    }
  }
}

// ---- Deferred steps

void App::defer(std::function<void()> step) {
  // The timer's id is known only once after has returned, yet the callback needs it to take itself
  // out of deferred_. A shared cell filled in by the assignment gives it that id.
  auto id = std::make_shared<engine::TimerId>(0);
  *id = services_.timers.after(kDeferMs, [this, id, step = std::move(step)] {
    // Removed before the step runs, so deferred_ holds only timers still pending and the step may
    // itself defer or cancel others.
    deferred_.erase(*id);
    step();
  });
  deferred_.insert(*id);
}

// Puts the blocker up at once and runs the step kDeferMs later. While the blocker is shown, press
// and mainScreenKeysAct refuse, so a key cannot start a second step in between. Every step passed
// here must finish with endStep, or the buttons stay disabled.
void App::deferBehindOverlay(std::function<void()> step) {
  screen_->showBlocker(true);
  screen_->enableAllButtons(false);
  defer(std::move(step));
}

// Only cancels the timers. The overlay a cancelled step would have taken down is not touched,
// which suits start, where a new screen follows, and the destructor.
void App::cancelDeferred() {
  for (const engine::TimerId id : deferred_) services_.timers.cancel(id);
  deferred_.clear();
}

void App::endStep() {
  screen_->showBlocker(false);
  screen_->enableAllButtons(true);
}

// ---- Create

void App::create() {
  deferBehindOverlay([this] { createStep(); });
}

// The style is read from the generator after createNotes, so it belongs to the riff just made. The
// console's tab is written in the session's tuning, before the session takes the riff.
void App::createStep() {
  const Riff& riff = generator_.createNotes(session_.sliders(), session_.nextCreateNumber());
  displayASCIITab(riff, session_.tuning(), services_.console);
  // The generator's last steps: the overlay goes and the controls come back.
  endStep();
  show(session_.create(riff, newRiffId(), generator_.style()));
}

// ---- Back and Forward

void App::goBack() {
  deferBehindOverlay([this] {
    show(session_.back());
    endStep();
  });
}

void App::goForward() {
  deferBehindOverlay([this] {
    show(session_.forward());
    endStep();
  });
}

// ---- Play and Stop

void App::playOrStop() {
  // Stopping is never held back by a missing sound; only a start is.
  if (!session_.playing() && sayTuningSoundMissing()) return;
  // With the audio ready there is no file to render, so the step runs without the overlay.
  if (session_.audioReady()) {
    defer([this] { playStep(); });
  } else {
    deferBehindOverlay([this] { playStep(); });
  }
}

// Writes the current riff to file and returns whether that worked. An exception from the segments
// or from createWav counts as a failed write. An error in making the folder is not reported on its
// own: it shows up when the file cannot be written.
bool App::renderAudio(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  bool written = false;
  try {
    SegmentSource& source = segments();
    written = createWav(session_.riff(), source.header(), source, file);
  } catch (const std::exception& e) {  // a segment the set lacks could not be recorded
    services_.console.line(std::string("cannot render the riff's audio: ") + e.what());
  }
  struct stat made {};
  // Remembers which file this is, so that the destructor can tell it from another one at the same
  // path.
  if (written && ::stat(file.c_str(), &made) == 0) playbackFile_.emplace(made.st_dev, made.st_ino);
  if (!written) {
    // The file left there holds another riff: better silence than the wrong riff.
    std::filesystem::remove(file, error);
    services_.console.line("cannot write " + file.string());
  }
  return written;
}

// The session switches between playing and stopped, and its Change says which. show has to come
// before startPlayback, because show may stop playback and would otherwise silence what had just
// begun.
void App::playStep() {
  playback_->showColoursAtRest();
  const Change change = session_.playOrStop();
  show(change);
  if (change.startPlayback) startPlayback(change.renderAudio);
  endStep();
}

// Chooses between two ways of playing. Practice settings that differ from a plain run of the riff,
// as practising judges them, go to the practice playback, which needs no file. Otherwise the WAV
// file is played, rendered first when asked. The one not chosen is stopped.
void App::startPlayback(bool render) {
  services_.audio.stopAll();
  if (practicePlayback_ && practising(session_.practice(), session_.riff().tempo)) {
    playback_->stop();
    // The render request is dropped on this path and audioRendered is not called, so the session's
    // audioReady stays as it was and a later plain playback still renders its file.
    practicePlayback_->play(session_.riff(), session_.practice());
    return;
  }
  if (practicePlayback_) practicePlayback_->stop();
  const std::filesystem::path file = services_.folders.temporary / kPlaybackFile;
  // The session is told of a failure as well as a success. After a failure the old file has been
  // removed, so the playback below cannot sound an earlier riff.
  if (render) session_.audioRendered(renderAudio(file));
  playback_->playAudio(kNoLoops, session_.riff(), session_.riff().tempo, file);
}

void App::stopPlayback() { show(session_.stopPlayback()); }

// ---- Share

void App::share() {
  if (!services_.objects || !services_.browser) {
    services_.console.line("share: no object store");
    return;
  }
  // Later callbacks reach the app only while it lives.
  std::weak_ptr<App*> self = self_;
  // The opening callback holds the browser itself and not the app, so the browser has to outlive
  // an upload still under way.
  engine::Browser& browser = *services_.browser;
  share::createAndUploadMidi(
      session_.riff(),
      share::ShareServices{*services_.objects,
                           [&browser](const std::string& address) { return browser.open(address); },
                           services_.console, services_.folders.temporary,
                           [self] {
                             if (const auto app = self.lock()) (*app)->showMidiWarning();
                           }},
      session_.tuning());
}

void App::showMidiWarning() {
  engine::Image& warning = screen_->midiWarning();
  warning.visible = true;
  warning.toFront();
  // Raising the image only orders it within its own group; the group has to be raised too, to
  // stand above its neighbours.
  if (warning.parent()) warning.parent()->toFront();
  // Each failure hides it 4000 ms later; the first of these timers to fire hides it.
  std::weak_ptr<App*> self = self_;
  // This timer is not kept or cancelled, hence the weak pointer. After failures at 0 and 3000 ms
  // the first timer fires at 4000 ms, so the second warning is seen for only 1000 ms.
  services_.timers.after(4000, [self] {
    if (const auto app = self.lock()) (*app)->screen_->midiWarning().visible = false;
  });
}

// ---- Export

std::filesystem::path App::exportFolder() const {
  // A folder given in the services wins, then the user's documents folder, and last the folder of
  // the saved state.
  if (!services_.exportFolder.empty()) return services_.exportFolder;
  try {
    return userDocumentsFolder() / kExportFolderName;
  } catch (const std::runtime_error&) {  // no home folder: beside the saved state
    return services_.folders.documents / kExportFolderName;
  }
}

int App::exportWavTempo() const { return session_.practice().tempo; }

// Returns whether the key was used. A missing tuning sound counts as used, since the user gets a
// notice, while a session that has just booted leaves the key unhandled.
bool App::exportRiff() {
  if (!mainScreenKeysAct() || session_.justBooted()) return false;
  if (sayTuningSoundMissing()) return true;  // its WAV file would be at the wrong pitches
  deferBehindOverlay([this] { exportStep(); });
  return true;
}

void App::exportStep() {
  const std::filesystem::path folder = exportFolder();
  const ExportResult result = exportRiffFiles(
      {session_.riff(), exportWavTempo(), segments(), session_.tuning()}, folder, session_.id());
  // The overlay goes before either dialog opens, so both outcomes leave the controls working.
  endStep();
  if (!result) {
    services_.console.line("export: " + result.problem);
    std::string message = result.problem + ".";
    // The appended full stop guarantees a first character. The cast to unsigned char is needed
    // because toupper is undefined for negative values other than EOF.
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    services_.dialogs.alert("Not exported", message, {strings_.ok}, {});
    return;
  }
  // "In FOLDER, as ID with .mid, -daw.mid, ... and .txt.": the endings after the one stem.
  const std::string stem = fileSafeId(session_.id());
  std::string endings;
  // Names three files x.mid, x-daw.mid and x.txt as ".mid, -daw.mid and .txt". Cutting at the
  // stem's length relies on each written file's name beginning with the stem.
  for (std::size_t i = 0; i < result.written.size(); ++i) {
    if (i > 0) endings += i + 1 == result.written.size() ? " and " : ", ";
    endings += result.written[i].filename().string().substr(stem.size());
  }
  const std::string message = "In " + folder.string() + ", as " + stem + " with " + endings + ".";
  services_.console.line("export: " + message);
  std::weak_ptr<App*> self = self_;
  services_.dialogs.alert("Exported", message, {strings_.ok, strings_.openFolder},
                          [self, folder](int button) {
                            const auto app = self.lock();
                            // Buttons are numbered from 0 in the order of their labels, so 1 is
                            // the one that opens the folder.
                            if (!app || button != 1) return;
                            engine::Browser* browser = (*app)->services_.browser;
                            if (browser == nullptr || !browser->open(fileAddress(folder.string()))) {
                              (*app)->services_.console.line("export: cannot open " + folder.string());
                            }
                          });
}

// ---- Notices

void App::showNotice(const std::string& text) {
  screen_->showNotice(text);
  // The earlier timer is cancelled so that it cannot hide the new notice early; each notice gets
  // its full kNoticeMs.
  if (noticeTimer_) services_.timers.cancel(*noticeTimer_);
  noticeTimer_ = services_.timers.after(kNoticeMs, [this] {
    noticeTimer_.reset();
    screen_->hideNotice();
  });
}

// ---- The star

void App::toggleStar() { show(session_.toggleStar()); }

// storeLines_ collects what the store reports, and is emptied first so that the alert quotes only
// this attempt. The lines are joined with line breaks, and a general sentence stands in when there
// are none, which also keeps why.back() valid.
bool App::writeSavedState() {
  storeLines_.lines.clear();
  if (store_.saveMerged(session_.saved())) return true;
  std::string why;
  for (const std::string& line : storeLines_.lines) why += (why.empty() ? "" : "\n") + line;
  if (why.empty()) why = "The saved state could not be written in " + services_.folders.documents.string();
  if (why.back() != '.') why += '.';
  services_.dialogs.alert("Not saved", why, {strings_.ok}, {});
  return false;
}

void App::writeFavouriteNames() {
  if (services_.namesFile.empty()) return;
  // Passes each line on to the console and keeps the last one, which becomes the alert's text if
  // the write fails.
  struct LastLine final : Console {
    explicit LastLine(Console& to) : next(to) {}
    void line(std::string_view text) override {
      next.line(text);
      last = text;
    }
    Console& next;
    std::string last;
  } lines(services_.console);
  if (saveFavouriteNames(services_.namesFile, session_.favouriteNames(), lines)) return;
  std::string why = lines.last.empty() ? "The names could not be written." : lines.last + ".";
  why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
  services_.dialogs.alert("Not saved", why, {strings_.ok}, {});
}

// ---- The favourites' names and removal

std::optional<std::size_t> App::favouriteForKeys() const {
  // The keys act only on the favourites page with no alert open. The index is checked against the
  // saved list because the callers use it there directly.
  if (session_.page() != Page::favourites || services_.dialogs.openAlerts() > 0) return std::nullopt;
  const std::optional<std::size_t> selected = session_.selectedFavourite();
  if (!selected || *selected >= session_.saved().favourites.size()) return std::nullopt;
  return selected;
}

bool App::askForFavouriteName() {
  const std::optional<std::size_t> index = favouriteForKeys();
  if (!index) return false;
  // The id is kept, not the index: the list may change while the prompt is open. If the favourite
  // is gone by the time of the answer, the loop finds no match and the name is dropped.
  const std::string id = session_.saved().favourites[*index].id;
  const auto named = session_.favouriteNames().find(id);
  std::weak_ptr<App*> self = self_;
  services_.dialogs.prompt(strings_.nameFavourite, "A name for " + id + ":",
                           named != session_.favouriteNames().end() ? named->second : "",
                           {strings_.cancel, strings_.ok}, [self, id](int button, const std::string& name) {
                             const auto app = self.lock();
                             if (!app || button != 1) return;
                             // The favourite the name is for, wherever it stands now.
                             const auto& favourites = (*app)->session_.saved().favourites;
                             for (std::size_t i = 0; i < favourites.size(); ++i) {
                               if (favourites[i].id != id) continue;
                               (*app)->show(*(*app)->session_.nameFavourite(i, name));
                               return;
                             }
                           });
  return true;
}

// Asks first and removes only on button 1. As with naming, the favourite is looked up again by its
// id when the answer comes, so a list that has changed meanwhile cannot lead to the wrong one
// being removed.
bool App::askToRemoveFavourite() {
  const std::optional<std::size_t> index = favouriteForKeys();
  if (!index) return false;
  const std::string id = session_.saved().favourites[*index].id;
  std::weak_ptr<App*> self = self_;
  services_.dialogs.alert(strings_.removeFavourite,
                          "Remove \"" + session_.favouriteLabel(*index) + "\" from the favorites?",
                          {strings_.cancel, strings_.remove}, [self, id](int button) {
                            const auto app = self.lock();
                            if (!app || button != 1) return;
                            const auto& favourites = (*app)->session_.saved().favourites;
                            for (std::size_t i = 0; i < favourites.size(); ++i) {
                              if (favourites[i].id != id) continue;
                              (*app)->show(*(*app)->session_.removeFavourite(i));
                              return;
                            }
                          });
  return true;
}

// ---- Keys and the quit dialog

bool App::press(engine::Button* control) {
  // A key calls onRelease directly, so the conditions a tap would meet are checked here: the main
  // page, no alert, no blocker, and a control that is enabled and visible. False lets the caller
  // try another use of the key.
  if (session_.page() != Page::main || services_.dialogs.openAlerts() > 0) return false;
  if (screen_->blockerShown() || !control->enabled || !engine::shownInTree(control->view())) return false;
  control->onRelease();
  return true;
}

// Returns whether the key was used. Back, Escape and N are handled first because they act on
// release; the keys below the phase test act on the press.
bool App::keyPressed(const engine::KeyEvent& event) {
  if (event.keyName == "back" || event.keyName == "escape") {
    return onBackPressed({"back", event.phase});
  }
  if (event.keyName == "n" && !event.shortcut) {
    return event.phase == engine::KeyEvent::KeyPhase::up && askForFavouriteName();
  }
  if (event.phase != engine::KeyEvent::KeyPhase::down) return false;
  if (event.keyName == "delete" || event.keyName == "backspace") return askToRemoveFavourite();
  if (event.shortcut && event.keyName == "c") return copyRiffCode();
  if (event.shortcut && event.keyName == "v") return pasteRiffCode();
  if (event.shortcut && event.keyName == "s") return exportRiff();
  const MainScreen::Taps& taps = screen_->taps();
  if (event.keyName == "space") return press(taps.play);
  if (event.keyName == "return" || event.keyName == "keypad enter") return press(taps.create);
  // At most one of the two can act: press needs the main page and stepTuningKey the Advanced page.
  if (event.keyName == "left") return press(taps.back) || stepTuningKey(-1);
  if (event.keyName == "right") return press(taps.forward) || stepTuningKey(1);
  if (!event.shortcut) return practiceKey(event.keyName);
  return false;
}

void App::showPracticeTexts() {
  PracticeTexts texts =
      practiceTexts(session_.practice(), session_.riff(), session_.style(), session_.tuning());
  texts.tuning = tuningStatus();
  screen_->showPractice(texts);
}

// Both playbacks are stopped before the restart, because the new settings may move the riff from
// one to the other. The session is asked after show whether it is still playing, and the file is
// rendered only if it is not ready.
void App::practise(const Change& change) {
  show(change);
  // A playback under way starts again with the new settings.
  if (session_.playing()) {
    playback_->stop();
    if (practicePlayback_) practicePlayback_->stop();
    startPlayback(!session_.audioReady());
  }
}

bool App::practiceKey(const std::string& keyName) {
  // Longer key names such as "space" never reach the switch, so keyName[0] is the whole name.
  if (keyName.size() != 1 || !mainScreenKeysAct()) return false;
  const char key = keyName[0];
  switch (key) {
    case 'l': practise(session_.toggleLoop()); return true;
    case '[': practise(session_.stepTempo(-1)); return true;
    case ']': practise(session_.stepTempo(1)); return true;
    case '=': practise(session_.resetTempo()); return true;
    case 't': practise(session_.toggleTrainer()); return true;
    case 'm': practise(session_.toggleClick()); return true;
    case 'k': practise(session_.toggleCountIn()); return true;
    case 'd': practise(session_.toggleDrummer()); return true;
    default: break;
  }
  if (key >= '0' && key <= '9') {
    // '3' - '0' gives 3. A number the session turns down yields no Change, and the key then counts
    // as unused.
    const std::optional<Change> change = session_.chooseBar(key - '0');
    if (change) practise(*change);
    return change.has_value();
  }
  return false;
}

// Acts on the release alone; the press returns false. With an alert open the key is reported as
// used but does nothing here, so it cannot also leave a page or start the quit dialog.
bool App::onBackPressed(const engine::KeyEvent& event) {
  if (event.keyName != "back" || event.phase != engine::KeyEvent::KeyPhase::up) return false;
  if (services_.dialogs.openAlerts() > 0) return true;  // the key belongs to the alert
  switch (session_.backKeyAction()) {
    case BackKeyAction::askToQuit: showQuitDialog(); break;
    case BackKeyAction::goBack: goBack(); break;
    // Leaving a page by the key keeps whatever changed on it and saves nothing.
    case BackKeyAction::leavePage: leavePage(); break;
  }
  return true;
}

// ---- The clipboard: riff codes

bool App::mainScreenKeysAct() const {
  return session_.page() == Page::main && services_.dialogs.openAlerts() == 0 && !screen_->blockerShown();
}

bool App::clipboardKeysAct() const { return services_.clipboard != nullptr && mainScreenKeysAct(); }

// The code carries the tuning as well as the riff, which is what lets a paste switch to it. A
// clipboard that refuses the text still counts as a used key, since a notice says so.
bool App::copyRiffCode() {
  if (!clipboardKeysAct() || session_.justBooted()) return false;
  const std::string code = riffCode(session_.riff(), session_.tuning());
  if (services_.clipboard->setText(code)) {
    services_.console.line("copied the riff's code: " + code);
    showNotice(strings_.codeCopied);
  } else {
    services_.console.line("copy: the clipboard did not take the riff's code");
    showNotice(strings_.codeNotCopied);
  }
  return true;
}

bool App::pasteRiffCode() {
  if (!clipboardKeysAct()) return false;
  const std::optional<std::string> text = services_.clipboard->text();
  // An empty clipboard is turned into a failed read, so it takes the same path to the alert as
  // text that is not a code.
  const RiffCodeResult read = text ? readRiffCode(*text) : RiffCodeResult{{}, "the clipboard holds no text"};
  if (!read) {
    services_.console.line("paste: " + read.problem);
    std::string message = read.problem + ".";
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    services_.dialogs.alert("Not a riff code", message, {strings_.ok}, {});
    return true;
  }
  // newRiffId is passed as a function, so an id is made only if the session calls for one.
  const Change change = session_.paste(
      *read.riff, [this] { return newRiffId(); }, read.tuning);
  show(change);
  if (change.tuningChanged) {
    services_.console.line("pasted a riff from its code, in " + read.tuning.name());
    showNotice("Now in " + tuningLabel(read.tuning) + ", as the code says");
  } else {
    services_.console.line("pasted a riff from its code");
  }
  return true;
}

void App::showQuitDialog() {
  std::weak_ptr<App*> app = self_;
  services_.dialogs.alert(strings_.quit, strings_.doYouWantToQuit, {strings_.cancel, strings_.ok},
                          [app](int button) {
                            if (const auto self = app.lock()) (*self)->answerQuitDialog(button);
                          });
}

// Button 1 is OK; Cancel, or any other number, leaves the app running.
void App::answerQuitDialog(int button) {
  if (button == 1) services_.dialogs.requestQuit();
}

// ---- Pages and favourites

void App::openPage(Page page) { show(session_.openPage(page)); }

void App::leavePage() { show(session_.leavePage()); }

bool App::loadFavourite(std::size_t index) {
  const std::optional<Change> change = session_.loadFavourite(index);
  if (change) show(*change);
  return change.has_value();
}

// Needs the screen's page groups and the session, and runs again after each change of area. Moves
// on the Advanced page go straight into the session without being saved here.
void App::buildPages() {
  advancedPage_ = std::make_unique<AdvancedPage>(services_.stage, screen_->advancedPageGroup(), options_.area,
                                                 strings_, session_.advanced());
  advancedPage_->onSwitch = [this](std::size_t slider, bool on) { session_.setSwitch(slider, on); };
  advancedPage_->onSlide = [this](std::size_t slider, int value) { session_.setPosition(slider, value); };
  advancedPage_->onTuningStep = [this](int steps) {
    // Only the selector's text follows at once. The tab and the sound change when a Change with
    // tuningChanged reaches show.
    session_.stepTuning(steps);
    advancedPage_->showTuning(session_.tuning());
  };

  favouritesPage_ =
      std::make_unique<FavouritesPage>(services_.stage, screen_->favoritesPageGroup(), options_.area);
  favouritesPage_->onRowTapped = [this](int row) {
    // Rows count from 1 and the session's favourites from 0. The selection is read back
    // afterwards, because a tap need not leave one.
    session_.tapFavouriteRow(static_cast<std::size_t>(row - 1));
    favouritesPage_->showSelection(row, session_.selectedFavourite().has_value());
  };
}

// Joins the local date, the time and a random number, which tells apart two riffs made in the same
// second. The date and time follow the locale and may hold slashes or colons, so exportStep passes
// the id through fileSafeId before using it as a file name. If the text did not fit in the buffer,
// strftime would return 0 and the id would begin with the underscore.
std::string App::newRiffId() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  const std::size_t n = std::strftime(when, sizeof when, "%x_%X", &local);
  return std::string(when, n) + "_" + std::to_string(idNumbers_.between(1, 1'000'000));
}

}  // namespace riff::app

namespace riff::app {

// ---- Tunings

bool App::stepTuningKey(int steps) {
  if (session_.page() != Page::advanced || services_.dialogs.openAlerts() > 0) return false;
  session_.stepTuning(steps);
  advancedPage_->showTuning(session_.tuning());
  return true;
}

void App::writeSettings() {
  if (services_.settingsFile.empty()) return;
  saveAppSettings(services_.settingsFile, AppSettings{session_.tuning()}, services_.console);
}

// Falls back to the standard set when no tuned one is open, so playOrStop and exportRiff ask
// sayTuningSoundMissing before they start a step that uses it. The reference may end with tuned_,
// so it should not be kept across a change of tuning.
SegmentSource& App::segments() { return tuned_ ? *tuned_->segments : services_.segments; }

PracticeSounds* App::practiceSounds() {
  if (session_.tuning().isEStandard()) return services_.practice;
  return tuned_ ? tuned_->practice : nullptr;
}

// Brings the sound, tab and texts to the session's tuning. E standard uses the services' own
// sounds and leaves tuned_ empty. Another tuning is opened at once when its sound is ready;
// otherwise a recording starts and tuned_ stays empty until tuningRecorded opens it.
void App::followTuning() {
  const Tuning& tuning = session_.tuning();
  // Nothing plays now (a change of tuning stops playback), so the sounds may change hands.
  playback_->stop();
  tuned_.reset();
  if (!tuning.isEStandard() && services_.tuningSounds != nullptr) {
    if (services_.tuningSounds->ready(tuning)) {
      tuned_ = services_.tuningSounds->open(tuning);
    } else {
      recordTuning(tuning);
    }
  }
  // Needed on every path: it picks up the sounds just opened, or leaves no practice playback while
  // they are still missing.
  makePracticePlayback();
  screen_->setTuning(tuning);  // the tab drawn anew on it
  showPracticeTexts();
}

// Runs at most one recording per tuning name; a second request while one is under way does
// nothing. An earlier failure is forgotten, so the tuning can be tried again.
void App::recordTuning(const Tuning& tuning) {
  if (services_.tuningSounds == nullptr || recordings_.contains(tuning.name())) return;
  soundProblems_.erase(tuning.name());
  const std::stop_source stop;
  // Entered before the work starts, because progress and completion are looked up by name. The
  // stored source shares its state with the token below, which is how the destructor stops the
  // work.
  recordings_[tuning.name()] = TuningRecording{stop};
  services_.console.line("recording the " + tuning.name() + " sound");
  std::weak_ptr<App*> self = self_;
  TuningSounds& sounds = *services_.tuningSounds;
  // May run on another thread, so it touches the app only through post, and there only if the app
  // still lives. The tuning is copied, but sounds is a reference and has to outlive the work.
  const Background::Work work = [&sounds, tuning, token = stop.get_token(),
                                 self](const Background::Post& post) {
    std::size_t shown = 0;  // the whole percent last posted
    const TuningSounds::Progress progress = [&](std::size_t done, std::size_t todo) {
      // Posts only when the whole percent changes: of 200 takes, the second posts 1% and the
      // third, still at 1%, posts nothing. Nothing to do counts as 100%.
      const std::size_t percent = todo > 0 ? done * 100 / todo : 100;
      if (percent == shown) return;
      shown = percent;
      post([self, name = tuning.name(), done, todo] {
        if (const auto app = self.lock()) (*app)->tuningProgress(name, done, todo);
      });
    };
    const std::string problem = sounds.record(tuning, progress, token);
    if (token.stop_requested()) return;  // the app is gone
    post([self, tuning, problem] {
      if (const auto app = self.lock()) (*app)->tuningRecorded(tuning, problem);
    });
  };
  if (services_.background != nullptr) {
    services_.background->start(work);
  } else {
    // Without a background service the work runs here to its end and its posts are called on the
    // spot, so tuningRecorded has already run when recordTuning returns.
    work([](const Background::Callback& callback) { callback(); });
  }
}

// Progress for a recording no longer listed is ignored. For a tuning that is not the current one
// the counts are stored but nothing is redrawn.
void App::tuningProgress(const std::string& name, std::size_t done, std::size_t todo) {
  const auto it = recordings_.find(name);
  if (it == recordings_.end()) return;
  it->second.done = done;
  it->second.todo = todo;
  if (name != session_.tuning().name()) return;
  showPracticeTexts();
  // A notice that the sound is still recording counts on with it while it is up.
  const std::string still = stillRecordingText();
  const std::optional<std::string> notice = screen_->notice();
  // Compares the text before the colon, which stays the same while the percentage changes, so a
  // different notice is not overwritten. It calls the screen directly, which leaves the notice's
  // timer running and does not prolong it.
  if (notice && notice->starts_with(still.substr(0, still.find(':')))) screen_->showNotice(still);
}

// The percentage is rounded down, and is 0 when nothing is being recorded or no total is known
// yet.
std::string App::stillRecordingText() const {
  const auto progress = tuningRecordingProgress();
  const std::size_t percent = progress && progress->second > 0 ? progress->first * 100 / progress->second : 0;
  return tuningLabel(session_.tuning()) + " is still recording: " + std::to_string(percent) + "%";
}

void App::tuningRecorded(const Tuning& tuning, const std::string& problem) {
  // Erased first, so that the status texts below no longer say it is recording and a failed tuning
  // can be recorded again.
  recordings_.erase(tuning.name());
  // The user may have moved to another tuning meanwhile. The result is then logged, and a problem
  // kept, but the screen and the open sounds stay as they are.
  const bool current = tuning == session_.tuning();
  if (!problem.empty()) {
    soundProblems_[tuning.name()] = problem;
    services_.console.line("cannot record the " + tuning.name() + " sound: " + problem);
    if (current) {
      showPracticeTexts();
      showNotice("The " + tuningLabel(tuning) + " sound could not be recorded");
    }
    return;
  }
  services_.console.line("recorded the " + tuning.name() + " sound");
  if (!current || tuned_) return;
  // Nothing of this tuning has played: Play waited for this.
  tuned_ = services_.tuningSounds->open(tuning);
  // Until now there was no practice playback for this tuning, since its sounds were missing.
  makePracticePlayback();
  showPracticeTexts();
  showNotice("The " + tuningLabel(tuning) + " sound is ready");
}

std::optional<std::pair<std::size_t, std::size_t>> App::tuningRecordingProgress() const {
  const auto it = recordings_.find(session_.tuning().name());
  if (it == recordings_.end()) return std::nullopt;
  return std::pair{it->second.done, it->second.todo};
}

// Gives one of three texts: the bare label when the sound is ready, the label with a percentage
// while it records, or the label with "no sound". With 37 of 150 done it shows 24%.
std::string App::tuningStatus() const {
  const Tuning& tuning = session_.tuning();
  const std::string label = tuningLabel(tuning);
  if (tuningSoundReady()) return label;
  if (const auto progress = tuningRecordingProgress()) {
    const std::size_t percent = progress->second > 0 ? progress->first * 100 / progress->second : 0;
    return "Recording " + label + "\u2026 " + std::to_string(percent) + "%";
  }
  return label + ": no sound";
}

// True means that the sound is missing, a notice has been shown and the caller should go no
// further. Calling it can also start a recording, when none is under way and the services can make
// one.
bool App::sayTuningSoundMissing() {
  if (tuningSoundReady()) return false;
  const Tuning& tuning = session_.tuning();
  const std::string label = tuningLabel(tuning);
  if (services_.tuningSounds == nullptr) {
    showNotice("No sound for " + label);
  } else if (tuningRecordingProgress()) {
    showNotice(stillRecordingText());
  } else {
    // The last recording failed: once more.
    showNotice("Recording the " + label + " sound again");
    // Comes after the notice: without a background service the recording ends inside this call,
    // and its own notice about the result has to be the one left showing.
    recordTuning(tuning);
    showPracticeTexts();
  }
  return true;
}

}  // namespace riff::app
