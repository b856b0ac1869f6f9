#include "app/app.h"

#include "generator/ascii_tab.h"

#include <ctime>

namespace riff::app {

App::App(Services services, Options options)
    : services_(services),
      options_(std::move(options)),
      rng_(options_.seed),
      generator_(rng_, services_.console),
      store_(services_.folders.documents, services_.console) {}

App::~App() = default;

ControlContext App::controlContext() const {
  return {options_.platform == "android", !saveTable_.favourites.empty(), status_.firstEverBoot};
}

void App::start() {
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

  screen_ =
      std::make_unique<MainScreen>(services_.stage, options_.area, options_.platform == "android", strings_);
  screen_->onCreate = [this] { createListener(); };
  screen_->onAdvanced = [this] { openPage("advanced"); };
  screen_->onFavorites = [this] { openPage("favorites"); };
  for (auto* leave : {&screen_->onAdvancedBack, &screen_->onAdvancedCancel, &screen_->onAdvancedOk,
                      &screen_->onFavoritesBack, &screen_->onFavoritesCancel, &screen_->onFavoritesOk}) {
    *leave = [this] { leavePage(); };
  }
  screen_->apply(turnOnCorrectButtons(screen_->looks(), status_.justBooted, controlContext()));

  notes_.current = placeholderRiff();
  screen_->drawRiff(notes_.current);
}

void App::createListener() {
  screen_->showBlocker(true);
  screen_->enableAllButtons(false);
  services_.timers.after(kDeferMs, [this] { createMusic(); });
}

void App::showPlayButton() {
  status_.isPlaying = false;
  ControlLooks looks = screen_->looks();
  looks.playShowsStop = false;
  screen_->apply(looks);
  services_.audio.stopAll();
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
  screen_->showBlocker(false);
  screen_->enableAllButtons(true);

  notes_.store(notes_.createCounter, notes_.current, newRiffId());
  screen_->drawRiff(notes_.current);
  ControlLooks looks = turnOnCorrectButtons(screen_->looks(), false, controlContext());
  looks.back = notes_.createCounter > 1 ? Look::active : Look::grey;
  looks.forward = Look::grey;
  screen_->apply(looks);
}

void App::openPage(const std::string& page) {
  screen_->showPage(page);
  status_.currentPage = page;
}

void App::leavePage() {
  screen_->showPage("main");
  status_.currentPage = "main";
  showPlayButton();
}

std::string App::newRiffId() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  const std::size_t n = std::strftime(when, sizeof when, "%x_%X", &local);
  return std::string(when, n) + "_" + std::to_string(rng_.between(1, 1'000'000));
}

}  // namespace riff::app
