// The tuning on the headless platform, as a user meets it: chosen on the Advanced page (arrows and
// keys, OK and Cancel), shown in the status line, kept in the app's settings across launches,
// its sound recorded on a worker before anything plays in it, and carried by Export, Ctrl+C and
// Ctrl+V.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "app/app_settings.h"
#include "app/export_files.h"
#include "export/midi.h"
#include "generator/ascii_tab.h"
#include "generator/riff_code.h"
#include "support/environment.h"

namespace riff::app {
namespace {

namespace fs = std::filesystem;

const Tuning& named(const char* name) {
  static std::map<std::string, Tuning> tunings;
  return tunings.try_emplace(name, *parseTuning(name).tuning).first->second;
}

// A tuning's sound for the tests: silence, a set "recorded" in four steps on the worker, each
// step held until the test lets it go; a stop requested ends it at the next step, as the real
// builder ends after the takes under way, and nothing is made ready.
class FakeTuningSounds final : public TuningSounds {
 public:
  bool ready(const Tuning& tuning) override {
    const std::lock_guard lock(mutex_);
    return ready_.contains(tuning.name());
  }
  std::string record(const Tuning& tuning, const Progress& progress, std::stop_token stop) override {
    {
      const std::lock_guard lock(mutex_);
      recorded_.push_back(tuning.name());
    }
    begun_.notify_all();
    for (std::size_t done = 1; done <= kSteps; ++done) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return steps_ > 0; });
      --steps_;
      if (stop.stop_requested()) {
        stopped_ = true;
        return "stopped";
      }
      lock.unlock();
      progress(done, kSteps);
    }
    const std::lock_guard lock(mutex_);
    if (!problem.empty()) return problem;
    ready_.insert(tuning.name());
    return {};
  }
  TunedSounds open(const Tuning& tuning) override {
    Opened& o = opened_[tuning.name()];
    if (!o.practice)
      o.practice = std::make_unique<PracticeSounds>(dir / "no set", dir / ("cache " + tuning.name()),
                                                    std::nullopt, nullConsole(), tuning);
    return {&o.segments, o.practice.get()};
  }

  // Lets `n` more steps of recording go.
  void release(int n) {
    {
      const std::lock_guard lock(mutex_);
      steps_ += n;
    }
    released_.notify_all();
  }
  std::vector<std::string> recorded() {
    const std::lock_guard lock(mutex_);
    return recorded_;
  }
  // Waits, at most ten seconds, until `n` recordings have begun.
  bool begun(std::size_t n) {
    std::unique_lock lock(mutex_);
    return begun_.wait_for(lock, std::chrono::seconds(10), [&] { return recorded_.size() >= n; });
  }
  bool stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }
  // What Play and the practice takes of a tuning asked of its sound.
  int segmentCalls(const std::string& name) {
    return opened_.contains(name) ? opened_[name].segments.calls : 0;
  }
  PracticeSounds* practice(const std::string& name) {
    return opened_.contains(name) ? opened_[name].practice.get() : nullptr;
  }

  static constexpr std::size_t kSteps = 4;
  fs::path dir;
  std::string problem;  // what every recording ends in, when set

 private:
  struct Opened {
    riff::test::SilentSegments segments;
    std::unique_ptr<PracticeSounds> practice;
  };
  std::mutex mutex_;
  std::condition_variable released_, begun_;
  int steps_ = 0;
  std::set<std::string> ready_;
  std::vector<std::string> recorded_;
  bool stopped_ = false;
  std::map<std::string, Opened> opened_;
};

class TuningFlow : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    sounds.dir = dir;
    environment.set("XDG_DOCUMENTS_DIR", (dir / "My Documents").string());
  }
  void TearDown() override {
    app.reset();
    sounds.release(100);  // a recording the app stopped ends at its next step
    AppTest::TearDown();
  }
  App& start() {
    tuningSounds = &sounds;
    return launch();
  }
  void settle() { platform.advance(kDeferMs); }
  void create() {
    tap(app->screen().taps().create);
    settle();
  }
  // Chooses a tuning on the Advanced page with the arrow on, and leaves with OK.
  void choose(const char* name) {
    app->openPage(Page::advanced);
    for (int i = 0; i < 20 && app->session().tuning().name() != name; ++i)
      tap(&app->advancedPage().tuningOn());
    ASSERT_EQ(app->session().tuning().name(), name);
    tap(app->screen().taps().advancedOk);
  }
  // Lets the recording go `steps` steps further and delivers what it posted.
  void recordSteps(int steps) {
    released_ += static_cast<std::size_t>(steps);
    sounds.release(steps);
    const std::size_t done = std::min(released_, FakeTuningSounds::kSteps);
    for (int i = 0; i < 600; ++i) {
      const auto progress = app->tuningRecordingProgress();
      if (progress && progress->first >= done) return;
      platform.background.waitAndDeliver(std::chrono::milliseconds(50));
    }
    FAIL() << "the recording did not get to step " << done;
  }
  void recordAll() {
    sounds.release(100);
    ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
    platform.background.deliver();
  }
  std::string status() const { return app->screen().practiceShown().tuning; }
  // Whether a sound was made ready to play: the riff's file loaded, or a take's samples.
  bool played() const {
    return std::any_of(platform.audio.lines.begin(), platform.audio.lines.end(), [](const std::string& l) {
      return l.rfind("load ", 0) == 0 || l.rfind("samples ", 0) == 0;
    });
  }
  fs::path settingsFile() const { return dir / "config" / "settings.json"; }

  FakeTuningSounds sounds;
  std::size_t released_ = 0;
  riff::test::Environment environment;
};

TEST_F(TuningFlow, TheAdvancedPageStepsThroughTheNamedTuningsWithArrowsAndKeysAndShowsTheirNotes) {
  start();
  app->openPage(Page::advanced);
  AdvancedPage& page = app->advancedPage();
  EXPECT_EQ(page.tuningName().text, "Tuning");
  EXPECT_EQ(page.tuningText().text, "e-standard  E A D G B e");
  for (int i = 0; i < 8; ++i) tap(&page.tuningOn());
  EXPECT_EQ(page.tuningText().text, "drop-c  C G C F A D");
  EXPECT_TRUE(key("left"));
  EXPECT_EQ(page.tuningText().text, "drop-c#  C# G# C# F# A# D#");
  EXPECT_TRUE(key("right"));
  EXPECT_TRUE(key("right"));
  EXPECT_EQ(page.tuningText().text, "drop-b  B F# B E G# C#");
  tap(&page.tuningBack());
  EXPECT_EQ(app->session().tuning().name(), "drop-c");
  // Every named tuning's text fits between the arrows.
  const float room = engine::positionInRoot(page.tuningOn().view()).x -
                     engine::positionInRoot(page.tuningBack().view()).x - page.tuningOn().area().width;
  for (std::size_t i = 0; i < namedTunings().size(); ++i) {
    SCOPED_TRACE(page.tuningText().text);
    EXPECT_LE(tabTextWidth(page.tuningText().text, page.tuningText().size), room + 0.01f);
    tap(&page.tuningOn());
  }
  // Nothing applies before the page is left: the status line still says E standard.
  EXPECT_EQ(status(), "E standard");
  tap(app->screen().taps().advancedCancel);
  EXPECT_EQ(app->session().tuning(), eStandard());
  EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(TuningFlow, OkAppliesTheTuningShowsItInTheStatusLineAndKeepsItForTheNextLaunch) {
  start();
  EXPECT_EQ(status(), "E standard");
  choose("drop-c");
  EXPECT_EQ(app->session().page(), Page::main);
  EXPECT_EQ(app->session().tuning().name(), "drop-c");
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(settingsFile()))["tuning"], "drop-c");
  EXPECT_EQ(status(), "Recording Drop C\u2026 0%");
  recordAll();
  EXPECT_EQ(status(), "Drop C");
  EXPECT_EQ(app->screen().notice(), "The Drop C sound is ready");
  // The tab of the next riff is drawn on the tuning, and the console's text tab too.
  console.lines.clear();
  create();
  const std::vector<std::string> tab = asciiTab(app->session().riff(), named("drop-c"));
  for (const std::string& line : tab)
    EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), line), console.lines.end()) << line;

  launch();  // the set is ready now: it opens at once
  EXPECT_EQ(app->session().tuning().name(), "drop-c");
  EXPECT_EQ(status(), "Drop C");
  EXPECT_TRUE(app->tuningSoundReady());
  EXPECT_EQ(sounds.recorded(), std::vector<std::string>{"drop-c"});
}

// The tab has a line per string of the tuning from the launch on, and follows each change.
TEST_F(TuningFlow, TheTabIsDrawnOnTheTuningsStrings) {
  for (const char* name : {"e-standard", "drop-c", "7-string", "8-string"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(saveAppSettings(settingsFile(), {named(name)}, console));
    start();
    const int strings = named(name).strings();
    EXPECT_EQ(app->screen().tuning(), named(name));
    EXPECT_EQ(app->screen().tab().strings, strings);
    EXPECT_NE(app->screen().tab().horizontalLines[3][static_cast<std::size_t>(strings - 1)], nullptr);
    create();
    EXPECT_EQ(app->screen().tab().strings, strings);
    EXPECT_FALSE(app->screen().tab().numbers().empty());
  }
  choose("e-standard");  // from the last round to the first
  EXPECT_EQ(app->screen().tab().strings, 6);
}

TEST_F(TuningFlow, ABadTuningInTheSettingsStartsInEStandardWithALine) {
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << R"({"tuning": "drop-q"})";
  start();
  EXPECT_EQ(app->session().tuning(), eStandard());
  EXPECT_EQ(status(), "E standard");
  EXPECT_TRUE(std::any_of(console.lines.begin(), console.lines.end(), [](const std::string& l) {
    return l.find("drop-q") != std::string::npos && l.find("e-standard") != std::string::npos;
  }));
  EXPECT_TRUE(sounds.recorded().empty());
}

TEST_F(TuningFlow, PlayWaitsForTheTuningsSoundAndSaysSoThenPlaysFromIt) {
  start();
  create();
  choose("drop-c");
  recordSteps(1);
  EXPECT_EQ(status(), "Recording Drop C\u2026 25%");
  // Play and Export say the sound is not there yet, and neither plays nor writes anything.
  tap(app->screen().taps().play);
  settle();
  EXPECT_EQ(app->screen().notice(), "Drop C is still recording: 25%");
  recordSteps(1);  // the notice counts on while it is up
  EXPECT_EQ(app->screen().notice(), "Drop C is still recording: 50%");
  EXPECT_FALSE(app->session().playing());
  EXPECT_FALSE(played());
  EXPECT_TRUE(key("s", true));
  settle();
  EXPECT_FALSE(fs::exists(dir / "My Documents" / "riffgen riffs"));
  EXPECT_EQ(segments.calls, 0);
  // The window goes on meanwhile: a riff is made and drawn on the tuning.
  create();
  EXPECT_EQ(app->session().history().size(), 2u);

  recordAll();
  EXPECT_EQ(status(), "Drop C");
  tap(app->screen().taps().play);
  settle();
  EXPECT_TRUE(app->session().playing());
  EXPECT_TRUE(played());
  EXPECT_GT(sounds.segmentCalls("drop-c"), 0);
  EXPECT_EQ(segments.calls, 0);  // nothing of E standard's set
  // A practice take comes from the tuning's practice sounds.
  EXPECT_TRUE(key("space"));
  settle();
  EXPECT_TRUE(key("l"));
  EXPECT_TRUE(key("space"));
  settle();
  ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
  platform.background.deliver();
  ASSERT_NE(sounds.practice("drop-c"), nullptr);
  EXPECT_TRUE(sounds.practice("drop-c")->hasGuitar(app->session().riff(), app->session().riff().tempo));
  EXPECT_FALSE(practiceSounds->hasGuitar(app->session().riff(), app->session().riff().tempo));

  // Back in E standard the app's own set plays again, at once.
  key("space");
  settle();
  app->openPage(Page::advanced);
  for (int i = 0; i < 8; ++i) tap(&app->advancedPage().tuningBack());
  tap(app->screen().taps().advancedOk);
  ASSERT_EQ(app->session().tuning(), eStandard());
  EXPECT_EQ(status(), "E standard");
  key("l");
  tap(app->screen().taps().play);
  settle();
  EXPECT_GT(segments.calls, 0);
}

TEST_F(TuningFlow, QuittingWhileATuningRecordsStopsTheRecordingAndLeavesItUnready) {
  start();
  choose("7-string");
  recordSteps(1);
  app.reset();
  sounds.release(100);
  ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
  platform.background.deliver();  // what it posted reaches no app
  EXPECT_TRUE(sounds.stopped());
  EXPECT_FALSE(sounds.ready(named("7-string")));
  // The next launch records it again.
  start();
  EXPECT_EQ(status(), "Recording 7-string\u2026 0%");
  ASSERT_TRUE(sounds.begun(2));
  EXPECT_EQ(sounds.recorded(), (std::vector<std::string>{"7-string", "7-string"}));
}

TEST_F(TuningFlow, AFailedRecordingIsSaidAndPlayRecordsAgain) {
  sounds.problem = "the disk is full";
  start();
  create();
  choose("d-standard");
  recordAll();
  EXPECT_EQ(status(), "D standard: no sound");
  EXPECT_EQ(app->screen().notice(), "The D standard sound could not be recorded");
  sounds.problem.clear();
  tap(app->screen().taps().play);
  settle();
  EXPECT_EQ(app->screen().notice(), "Recording the D standard sound again");
  EXPECT_FALSE(played());
  recordAll();
  EXPECT_EQ(status(), "D standard");
  EXPECT_EQ(sounds.recorded(), (std::vector<std::string>{"d-standard", "d-standard"}));
}

TEST_F(TuningFlow, CopiedCodesCarryTheTuningAndAPastedOneSwitchesToIts) {
  start();
  create();
  choose("drop-c");
  ASSERT_TRUE(key("c", true));
  ASSERT_TRUE(platform.clipboard.held);
  const RiffCodeResult read = readRiffCode(*platform.clipboard.held);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read.riff, app->session().riff());
  EXPECT_EQ(read.tuning.name(), "drop-c");

  // A code of a 7-string riff switches the app to the 7-string, says so and keeps it.
  const Riff other = *read.riff;
  platform.clipboard.held = riffCode(other, named("7-string"));
  ASSERT_TRUE(key("v", true));
  EXPECT_EQ(app->session().tuning().name(), "7-string");
  EXPECT_EQ(app->screen().notice(), "Now in 7-string, as the code says");
  EXPECT_EQ(app->screen().tab().strings, 7);
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(settingsFile()))["tuning"], "7-string");
  // An old code is E standard.
  platform.clipboard.held = riffCode(other);
  ASSERT_TRUE(key("v", true));
  EXPECT_EQ(app->session().tuning(), eStandard());
  EXPECT_EQ(app->screen().tab().strings, 6);
}

TEST_F(TuningFlow, ExportWritesEveryFileInTheTuning) {
  start();
  choose("drop-c");
  recordAll();
  create();
  ASSERT_TRUE(key("s", true));
  settle();
  const fs::path folder = dir / "My Documents" / "riffgen riffs";
  const std::string stem = fileSafeId(app->session().id());
  const Riff& riff = app->session().riff();
  const std::string mid = *readWholeFile(folder / (stem + ".mid"));
  const std::vector<std::uint8_t> expected = midiBytes(riff, named("drop-c"));
  EXPECT_EQ(mid, std::string(expected.begin(), expected.end()));
  EXPECT_EQ(*readWholeFile(folder / (stem + ".txt")), tabText(riff, named("drop-c")));
  EXPECT_NE(tabText(riff, named("drop-c")), tabText(riff));
  EXPECT_GT(sounds.segmentCalls("drop-c"), 0);  // the WAV file's
  EXPECT_EQ(segments.calls, 0);
}

}  // namespace
}  // namespace riff::app
