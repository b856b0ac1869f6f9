#include "app/app.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <exception>
#include <random>
#include <system_error>

#include "generator/ascii_tab.h"
#include "generator/riff_code.h"
#include "instrument/instrument.h"
#include "render/wav.h"

namespace riff::app {

namespace {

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
  cancelDeferred();
  if (keyHandler_ != 0) services_.stage.removeKeyHandler(keyHandler_);
  // Only the file this app wrote: another instance may have written its own since.
  const std::filesystem::path file = services_.folders.temporary / kPlaybackFile;
  struct stat now {};
  if (playbackFile_ && ::stat(file.c_str(), &now) == 0 && now.st_dev == playbackFile_->first &&
      now.st_ino == playbackFile_->second) {
    std::error_code ignored;  // a file that cannot go changes nothing
    std::filesystem::remove(file, ignored);
  }
}

ControlContext App::controlContext() const {
  return {options_.platform == "android", !saveTable_.favourites.empty(), status_.firstEverBoot};
}

void App::start() {
  cancelDeferred();
  playback_.reset();
  status_ = Status{};
  notes_ = Notes{};
  musicVars_ = MusicVars{};

  const LoadedState loaded = store_.load();
  saveTable_ = loaded.state;
  status_.firstEverBoot = loaded.firstEverBoot;
  musicVars_.manualChords = false;
  musicVars_.numberOfManualBars = saveTable_.numberOfManualBars;
  musicVars_.numberOfManualRepeats = saveTable_.numberOfManualRepeats;
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    sliderValues_[i] = saveTable_.sliderStartingValues[i];
    musicVars_.sliderOnOff[i] = false;
    musicVars_.tempSliderPosition[i] = sliderValues_[i];
    musicVars_.tempSliderOnOff[i] = false;
  }
  if (keyHandler_ == 0) {
    keyHandler_ = services_.stage.addKeyHandler([this](const engine::KeyEvent& e) { return keyPressed(e); });
  }

  advancedPage_.reset();
  favouritesPage_.reset();
  screen_ =
      std::make_unique<MainScreen>(services_.stage, options_.area, options_.platform == "android", strings_);
  screen_->onCreate = [this] { createListener(); };
  screen_->onBack = [this] { backListenerFunction(); };
  screen_->onForward = [this] { forwardListener(); };
  screen_->onPlay = [this] { playListener(); };
  screen_->onStar = [this] { topStarListener(); };
  screen_->onShare = [this] { shareListener(); };
  screen_->onAdvanced = [this] { openPage("advanced"); };
  screen_->onFavorites = [this] { openPage("favorites"); };
  buildPages();
  screen_->apply(turnOnCorrectButtons(screen_->looks(), status_.justBooted, controlContext()));

  playback_ =
      std::make_unique<Playback>(services_.audio, services_.timers, screen_->tab(), screen_->tabStyle());
  playback_->onEnd = [this] {
    // Playback ended by itself: the play state back to idle.
    status_.isPlaying = false;
    ControlLooks looks = screen_->looks();
    looks.playShowsStop = false;
    screen_->apply(looks);
  };

  notes_.current = placeholderRiff();
  screen_->drawRiff(notes_.current);
}

void App::setVisibleArea(const VisibleArea& area) {
  options_.area = area;
  if (!screen_) return;
  const float listScroll = favouritesPage_->list().scrollY();
  // The pages' widgets live in the screen's page groups, which the screen empties.
  advancedPage_.reset();
  favouritesPage_.reset();
  screen_->setVisibleArea(area);
  // Built from the sliders' values and switches as they are now.
  buildPages();
  if (status_.currentPage == "favorites") {
    favouritesPage_->populateFavoritesScrollView(saveTable_.favourites);
    favouritesPage_->list().scrollTo(listScroll);
  }
}

// ---- Deferred steps

void App::defer(std::function<void()> step) {
  auto id = std::make_shared<engine::TimerId>(0);
  *id = services_.timers.after(kDeferMs, [this, id, step = std::move(step)] {
    deferred_.erase(*id);
    step();
  });
  deferred_.insert(*id);
}

void App::deferBehindOverlay(std::function<void()> step) {
  screen_->showBlocker(true);
  screen_->enableAllButtons(false);
  defer(std::move(step));
}

void App::cancelDeferred() {
  for (const engine::TimerId id : deferred_) services_.timers.cancel(id);
  deferred_.clear();
}

void App::endStep() {
  screen_->showBlocker(false);
  screen_->enableAllButtons(true);
}

// ---- Create

void App::createListener() {
  deferBehindOverlay([this] { createMusic(); });
}

void App::createMusic() {
  showPlayButton();
  musicVars_.audioAlreadyBuilt = false;
  status_.justBooted = false;
  notes_.createCounter += 1;
  notes_.availableHistory = notes_.createCounter;
  screen_->createScrollView();
  musicVars_.numberOfBars = musicVars_.numberOfManualBars;
  musicVars_.numberOfRepeats = musicVars_.numberOfManualRepeats;

  Sliders sliders;
  for (std::size_t i = 0; i < kSliderCount; ++i)
    sliders[i] = Slider{musicVars_.sliderOnOff[i], sliderValues_[i]};
  notes_.current = generator_.createNotes(sliders, notes_.createCounter);
  displayASCIITab(notes_.current, services_.console);
  // The generator's last steps: the overlay goes and the controls come back.
  endStep();

  notes_.store(notes_.createCounter, notes_.current, newRiffId());
  screen_->drawRiff(notes_.current);
  ControlLooks looks = turnOnCorrectButtons(screen_->looks(), false, controlContext());
  looks.back = notes_.createCounter > 1 ? Look::active : Look::grey;
  looks.forward = Look::grey;
  screen_->apply(looks);
}

// ---- Back and Forward

void App::showRiff(const Riff& riff) {
  musicVars_.numberOfRepeats = riff.repeats;
  musicVars_.numberOfBars = riff.bars;
  musicVars_.tempo = riff.tempo;
  screen_->createScrollView();
  screen_->drawRiff(riff);
  screen_->apply(turnOnCorrectButtons(screen_->looks(), false, controlContext()));
}

bool App::isFavourite(const std::string& id) const {
  if (id.empty()) return false;  // no riff at this position
  for (const Favourite& f : saveTable_.favourites) {
    if (f.id == id) return true;
  }
  return false;
}

void App::backListenerFunction() {
  deferBehindOverlay([this] { backStep(); });
}

void App::forwardListener() {
  deferBehindOverlay([this] { forwardStep(); });
}

void App::backStep() {
  musicVars_.audioAlreadyBuilt = false;
  ControlLooks looks = screen_->looks();
  looks.star = StarFace::empty;
  screen_->apply(looks);
  showPlayButton();
  if (notes_.createCounter > 1) {
    notes_.createCounter -= 1;
    notes_.current = notes_.history[static_cast<std::size_t>(notes_.createCounter)];
    showRiff(notes_.current);
    if (notes_.createCounter < 2) {
      looks = screen_->looks();
      looks.back = Look::grey;
      screen_->apply(looks);
    }
  }
  if (isFavourite(notes_.ID[static_cast<std::size_t>(notes_.createCounter)])) {
    looks = screen_->looks();
    looks.star = StarFace::filled;
    screen_->apply(looks);
  }
  endStep();
}

void App::forwardStep() {
  musicVars_.audioAlreadyBuilt = false;
  ControlLooks looks = screen_->looks();
  looks.star = StarFace::empty;
  screen_->apply(looks);
  showPlayButton();
  if (notes_.createCounter < notes_.availableHistory) {
    notes_.createCounter += 1;
    notes_.current = notes_.history[static_cast<std::size_t>(notes_.createCounter)];
    showRiff(notes_.current);
  }
  looks = screen_->looks();
  if (notes_.createCounter >= notes_.availableHistory) looks.forward = Look::grey;
  if (isFavourite(notes_.ID[static_cast<std::size_t>(notes_.createCounter)])) looks.star = StarFace::filled;
  screen_->apply(looks);
  endStep();
}

// ---- Play and Stop

void App::playListener() {
  if (musicVars_.audioAlreadyBuilt) {
    defer([this] { playStep(); });
  } else {
    deferBehindOverlay([this] { playStep(); });
  }
}

bool App::renderAudio(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  bool written = false;
  try {
    written = createWav(notes_.current, services_.segments.header(), services_.segments, file);
  } catch (const std::exception& e) {  // a segment the set lacks could not be recorded
    services_.console.line(std::string("cannot render the riff's audio: ") + e.what());
  }
  struct stat made {};
  if (written && ::stat(file.c_str(), &made) == 0) playbackFile_.emplace(made.st_dev, made.st_ino);
  if (!written) {
    // The file left there holds another riff: better silence than the wrong riff.
    std::filesystem::remove(file, error);
    services_.console.line("cannot write " + file.string());
  }
  return written;
}

void App::playStep() {
  playback_->showColoursAtRest();
  if (!status_.isPlaying) {
    status_.isPlaying = true;
    ControlLooks looks = screen_->looks();
    looks.playShowsStop = true;
    screen_->apply(looks);
    services_.audio.stopAll();
    musicVars_.tempo = notes_.current.tempo;
    const std::filesystem::path file = services_.folders.temporary / kPlaybackFile;
    if (!musicVars_.audioAlreadyBuilt) musicVars_.audioAlreadyBuilt = renderAudio(file);
    playback_->playAudio(musicVars_.audioLoops, notes_.current, musicVars_.tempo, file);
  } else {
    showPlayButton();
  }
  endStep();
}

void App::showPlayButton() {
  status_.isPlaying = false;
  ControlLooks looks = screen_->looks();
  looks.playShowsStop = false;
  screen_->apply(looks);
  playback_->stop();
}

// ---- The star

void App::shareListener() {
  if (!services_.objects || !services_.browser) {
    services_.console.line("share: no object store");
    return;
  }
  // Later callbacks reach the app only while it lives.
  std::weak_ptr<App*> self = self_;
  engine::Browser& browser = *services_.browser;
  share::createAndUploadMidi(
      notes_.current,
      share::ShareServices{*services_.objects,
                           [&browser](const std::string& address) { return browser.open(address); },
                           services_.console, services_.folders.temporary,
                           [self] {
                             if (const auto app = self.lock()) (*app)->showMidiWarning();
                           }});
}

void App::showMidiWarning() {
  engine::Image& warning = screen_->midiWarning();
  warning.visible = true;
  warning.toFront();
  if (warning.parent()) warning.parent()->toFront();
  // Each failure hides it 4000 ms later; the first of these timers to fire hides it.
  std::weak_ptr<App*> self = self_;
  services_.timers.after(4000, [self] {
    if (const auto app = self.lock()) (*app)->screen_->midiWarning().visible = false;
  });
}

void App::topStarListener() {
  const std::string& id = notes_.ID[static_cast<std::size_t>(notes_.createCounter)];
  ControlLooks looks = screen_->looks();
  auto& favourites = saveTable_.favourites;
  if (looks.star == StarFace::filled) {
    looks.star = StarFace::empty;
    for (std::size_t i = 0; i < favourites.size(); ++i) {
      if (favourites[i].id != id) continue;
      favourites.erase(favourites.begin() + static_cast<std::ptrdiff_t>(i));
      if (saveTable_.chords.is_array() && i < saveTable_.chords.size()) saveTable_.chords.erase(i);
      break;
    }
  } else {
    favourites.push_back({id, notes_.current});
    looks.star = StarFace::filled;
  }
  writeSavedState();
  looks.favorites = favourites.empty() ? Look::grey : Look::active;
  screen_->apply(looks);
}

bool App::writeSavedState() {
  storeLines_.lines.clear();
  if (store_.saveMerged(saveTable_)) return true;
  std::string why;
  for (const std::string& line : storeLines_.lines) why += (why.empty() ? "" : "\n") + line;
  if (why.empty()) why = "The saved state could not be written in " + services_.folders.documents.string();
  if (why.back() != '.') why += '.';
  services_.dialogs.alert("Not saved", why, {strings_.ok}, {});
  return false;
}

// ---- Keys and the quit dialog

bool App::press(engine::Button* control) {
  if (status_.currentPage != "main" || services_.dialogs.openAlerts() > 0) return false;
  if (screen_->blockerShown() || !control->enabled || !engine::shownInTree(control->view())) return false;
  control->onRelease();
  return true;
}

bool App::keyPressed(const engine::KeyEvent& event) {
  if (event.keyName == "back" || event.keyName == "escape") {
    return androidBackButton({"back", event.phase});
  }
  if (event.phase != engine::KeyEvent::KeyPhase::down) return false;
  if (event.shortcut && event.keyName == "c") return copyRiffCode();
  if (event.shortcut && event.keyName == "v") return pasteRiffCode();
  const MainScreen::Taps& taps = screen_->taps();
  if (event.keyName == "space") return press(taps.play);
  if (event.keyName == "return" || event.keyName == "keypad enter") return press(taps.create);
  if (event.keyName == "left") return press(taps.back);
  if (event.keyName == "right") return press(taps.forward);
  return false;
}

bool App::androidBackButton(const engine::KeyEvent& event) {
  if (event.keyName != "back" || event.phase != engine::KeyEvent::KeyPhase::up) return false;
  if (services_.dialogs.openAlerts() > 0) return true;  // the key belongs to the alert
  if (status_.currentPage == "main") {
    if (notes_.createCounter < 2) {
      showQuitDialog();
    } else {
      backListenerFunction();
    }
  } else {
    // Leaving a page by the key keeps whatever changed on it and saves nothing.
    leavePage();
  }
  return true;
}

// ---- The clipboard: riff codes

bool App::clipboardKeysAct() const {
  return services_.clipboard != nullptr && status_.currentPage == "main" &&
         services_.dialogs.openAlerts() == 0 && !screen_->blockerShown();
}

bool App::copyRiffCode() {
  if (!clipboardKeysAct() || notes_.createCounter == 0) return false;
  const std::string code = riffCode(notes_.current);
  if (services_.clipboard->setText(code)) {
    services_.console.line("copied the riff's code: " + code);
  } else {
    services_.console.line("copy: the clipboard did not take the riff's code");
  }
  return true;
}

bool App::pasteRiffCode() {
  if (!clipboardKeysAct()) return false;
  const std::optional<std::string> text = services_.clipboard->text();
  const RiffCodeResult read = text ? readRiffCode(*text) : RiffCodeResult{{}, "the clipboard holds no text"};
  if (!read) {
    services_.console.line("paste: " + read.problem);
    std::string message = read.problem + ".";
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    services_.dialogs.alert("Not a riff code", message, {strings_.ok}, {});
    return true;
  }
  showPastedRiff(*read.riff);
  services_.console.line("pasted a riff from its code");
  return true;
}

void App::showPastedRiff(const Riff& riff) {
  // A favourite's riff keeps its ID, so that the star takes that favourite out.
  std::string id;
  for (const Favourite& f : saveTable_.favourites) {
    if (f.riff == riff) {
      id = f.id;
      break;
    }
  }
  const bool favourite = !id.empty();
  if (!favourite) id = newRiffId();
  musicVars_.audioAlreadyBuilt = false;
  showPlayButton();
  notes_.createCounter += 1;
  notes_.availableHistory = notes_.createCounter;
  notes_.current = riff;
  notes_.store(notes_.createCounter, riff, id);
  status_.justBooted = false;
  showRiff(notes_.current);
  ControlLooks looks = screen_->looks();
  looks.star = favourite ? StarFace::filled : StarFace::empty;
  looks.back = notes_.createCounter > 1 ? Look::active : Look::grey;
  looks.forward = Look::grey;
  screen_->apply(looks);
}

void App::showQuitDialog() {
  std::weak_ptr<App*> app = self_;
  services_.dialogs.alert(strings_.quit, strings_.doYouWantToQuit, {strings_.cancel, strings_.ok},
                          [app](int button) {
                            if (const auto self = app.lock()) (*self)->warningOnComplete(button);
                          });
}

void App::warningOnComplete(int button) {
  if (button == 1) services_.dialogs.requestQuit();
}

// ---- Pages and favourites

void App::openPage(const std::string& page) {
  screen_->showPage(page);
  status_.currentPage = page;
  if (page == "advanced") advancedPage_->open();
  if (page == "favorites") favouritesPage_->open(saveTable_.favourites);
}

void App::leavePage() {
  screen_->showPage("main");
  status_.currentPage = "main";
  showPlayButton();
}

bool App::loadFavourite(int index) {
  if (index < 1 || index > static_cast<int>(saveTable_.favourites.size())) return false;
  const Favourite favourite = saveTable_.favourites[static_cast<std::size_t>(index - 1)];
  musicVars_.audioAlreadyBuilt = false;
  showPlayButton();
  notes_.createCounter += 1;
  notes_.availableHistory = notes_.createCounter;
  notes_.current = favourite.riff;
  notes_.store(notes_.createCounter, favourite.riff, favourite.id);
  status_.justBooted = false;
  showRiff(notes_.current);
  ControlLooks looks = screen_->looks();
  looks.star = StarFace::filled;
  looks.back = notes_.createCounter > 1 ? Look::active : Look::grey;
  looks.forward = Look::grey;
  screen_->apply(looks);
  return true;
}

void App::buildPages() {
  advancedPage_ = std::make_unique<AdvancedPage>(services_.stage, screen_->advancedPageGroup(), options_.area,
                                                 strings_, musicVars_, sliderValues_);
  advancedPage_->backToMainFromAdvanced = [this] { leavePage(); };
  advancedPage_->onSave = [this](const PerSlider<int>& positions) {
    saveTable_.sliderStartingValues = positions;
    writeSavedState();
  };
  screen_->onAdvancedOk = [this] { advancedPage_->okAdvancedListener(); };
  screen_->onAdvancedCancel = [this] { advancedPage_->cancelAdvancedListener(); };
  screen_->onAdvancedBack = [this] { advancedPage_->advancedBackListener(); };

  favouritesPage_ = std::make_unique<FavouritesPage>(services_.stage, screen_->favoritesPageGroup(),
                                                     options_.area, status_, musicVars_);
  favouritesPage_->backToMainFromFavorites = [this] { leavePage(); };
  favouritesPage_->onLoad = [this](int k) { loadFavourite(k); };
  favouritesPage_->onSave = [this] { writeSavedState(); };
  screen_->onFavoritesOk = [this] { favouritesPage_->okFavoritesListener(); };
  screen_->onFavoritesCancel = [this] { favouritesPage_->cancelFavoritesListener(); };
  screen_->onFavoritesBack = [this] { favouritesPage_->favoritesBackListener(); };
}

std::string App::newRiffId() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  const std::size_t n = std::strftime(when, sizeof when, "%x_%X", &local);
  return std::string(when, n) + "_" + std::to_string(idNumbers_.between(1, 1'000'000));
}

}  // namespace riff::app
