// Export from the window: the file-safe names, the files written by the command line's writers,
// nothing half-written on a failure, and the flow on the headless platform (Export in Share's
// place, Ctrl+S, the alert that says where and opens the folder), with the notice of Ctrl+C.
#include "app/export_files.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher.h"
#include "app_harness.h"
#include "export/midi.h"
#include "export/midi_full.h"
#include "export/musicxml.h"
#include "generator/ascii_tab.h"
#include "generator/riff_code.h"
#include "share/midi_share.h"
#include "support/environment.h"
#include "support/small_riffs.h"

namespace riff::app {
namespace {

namespace fs = std::filesystem;

TEST(FileSafeId, KeepsWhatEveryFileSystemTakesAndReplacesTheRest) {
  struct Case {
    const char* id;
    const char* stem;
  };
  const Case cases[] = {
      {"12/25/26_10:50:44_123456", "12-25-26_10-50-44_123456"},  // "%x_%X_N" in the C locale
      {"25.12.2026_10:50:44_7", "25.12.2026_10-50-44_7"},        // a locale's dots stay
      {"../../etc/passwd", "-.-..-etc-passwd"},                  // no way out of the folder
      {".hidden", "-hidden"},                                    // never a hidden file
      {"a riff \"mine\" <3>|?*\\", "a-riff--mine---3-----"},
      {"tab\tnew\nline", "tab-new-line"},
      {"d\xc3\xa9"
       "c.",
       "d--c."},  // each byte of a non-ASCII character
      {"", "riff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(fileSafeId(c.id), c.stem);
  }
  EXPECT_EQ(fileSafeId(std::string(1000, 'x')), std::string(kMaxFileSafeIdBytes, 'x'));
}

// Every file's bytes, read back.
std::string bytesOf(const fs::path& file) { return readWholeFile(file).value_or("(missing)"); }

std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class ExportFiles : public riff::test::TempFolderTest {
 protected:
  const Riff riff = riff::test::padded(
      {{64, kEighth}, {kChug, kEighth}, {264, kQuarter}, {152, kQuarter}, {kMuted, kQuarter}});
  test::SilentSegments segments;
  ExportInput input{riff, riff.tempo, segments};
};

TEST_F(ExportFiles, EveryFormatIsTheCommandLinesBytesUnderTheRiffsId) {
  const fs::path folder = dir / "riffgen riffs";  // made when missing
  const ExportResult result = exportRiffFiles(input, folder, "12/25/26_10:50:44_9");
  ASSERT_TRUE(result) << result.problem;
  const std::string stem = "12-25-26_10-50-44_9";
  const std::vector<fs::path> expected = {folder / (stem + ".mid"), folder / (stem + "-daw.mid"),
                                          folder / (stem + ".musicxml"), folder / (stem + ".wav"),
                                          folder / (stem + ".txt")};
  ASSERT_EQ(result.written, expected);
  ASSERT_EQ(exportFormats().size(), expected.size());
  EXPECT_EQ(bytesOf(expected[0]), asText(midiBytes(riff)));
  EXPECT_EQ(bytesOf(expected[1]), asText(fullMidiBytes(riff)));
  EXPECT_EQ(bytesOf(expected[2]), musicXml(riff));
  EXPECT_EQ(bytesOf(expected[3]), renderWav(riff, segments.header(), segments, HeaderSizes::exact));
  // The text file: the tempo, the seven lines of the tab, then the code Ctrl+V reads back.
  const std::string text = bytesOf(expected[4]);
  std::string tab;
  for (const std::string& line : asciiTab(riff)) tab += line + "\n";
  EXPECT_EQ(text, "Riff: " + std::to_string(riff.tempo) + " bpm\n" + tab + "\n" + riffCode(riff) + "\n");
  const std::string lastLine = text.substr(text.rfind('\n', text.size() - 2) + 1);
  const RiffCodeResult back = readRiffCode(lastLine);
  ASSERT_TRUE(back) << back.problem;
  EXPECT_EQ(*back.riff, riff);
  // Nothing else in the folder: no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);

  // A second export of the same ID replaces the files whole.
  ASSERT_TRUE(writeWholeFile(expected[0], "old"));
  ASSERT_TRUE(exportRiffFiles(input, folder, "12/25/26_10:50:44_9"));
  EXPECT_EQ(bytesOf(expected[0]), asText(midiBytes(riff)));
}

TEST_F(ExportFiles, AWavAtAnotherTempoIsRenderedAtThatTempo) {
  Riff slower = riff;
  slower.tempo = riff.tempo == 120 ? 180 : 120;  // both in the set: no recording needed
  ExportInput other{riff, slower.tempo, segments};
  ASSERT_TRUE(exportRiffFiles(other, dir, "r"));
  EXPECT_EQ(bytesOf(dir / "r.wav"), renderWav(slower, segments.header(), segments, HeaderSizes::exact));
  EXPECT_EQ(bytesOf(dir / "r.mid"), asText(midiBytes(riff)));  // the others keep the riff's own
}

// A failure found before the first write leaves the folder as it was, and says why.
TEST_F(ExportFiles, AFailureSaysTheReasonAndWritesNothing) {
  struct FailingSegments final : SegmentSource {
    std::string segment(const std::string&, int) override { throw std::runtime_error("no SoundFont"); }
  };
  struct Case {
    const char* name;
    const char* problemHas;
  };
  const Case cases[] = {
      {"a segment that cannot be recorded", "cannot make the WAV file: no SoundFont"},
      {"a folder in a file's place", "r.wav: Is a directory"},
      {"a file in the folder's place", "cannot create the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir / c.name;
    fs::create_directories(root);
    fs::path folder = root / "riffgen riffs";
    const std::string name = c.name;
    FailingSegments failing;
    SegmentSource& source = name.starts_with("a segment") ? static_cast<SegmentSource&>(failing) : segments;
    if (name.starts_with("a folder")) fs::create_directories(folder / "r.wav");
    if (name.starts_with("a file")) {
      ASSERT_TRUE(writeWholeFile(folder, "a file"));
    }
    const ExportResult result = exportRiffFiles({riff, riff.tempo, source}, folder, "r");
    EXPECT_FALSE(result);
    EXPECT_NE(result.problem.find(c.problemHas), std::string::npos) << result.problem;
    EXPECT_TRUE(result.written.empty());
    for (const char* file : {"r.mid", "r-daw.mid", "r.musicxml", "r.txt"}) {
      EXPECT_FALSE(fs::exists(folder / file)) << file;
    }
  }
}

class ExportFlow : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The user's documents folder, as the desktop finds it.
    environment.set("XDG_DOCUMENTS_DIR", (dir / "My Documents").string());
  }
  void create() {
    tap(app->screen().taps().create);
    platform.advance(kDeferMs);
  }
  fs::path folder() const { return dir / "My Documents" / "riffgen riffs"; }

  riff::test::Environment environment;
};

TEST_F(ExportFlow, ExportAndCtrlSWriteEveryFormatAndTheAlertOpensTheFolder) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Ctrl+S" : "the Export control");
    fs::remove_all(folder());
    platform.dialogs.alerts.clear();
    platform.browser.opened.clear();
    launch();
    // Before the first riff Export is grey and the key does nothing.
    EXPECT_TRUE(textShown("Export"));
    EXPECT_FALSE(engine::shownInTree(app->screen().taps().share->view()));
    EXPECT_FALSE(key("s", true));
    create();
    ASSERT_TRUE(engine::shownInTree(app->screen().taps().share->view()));
    if (byKey) {
      EXPECT_TRUE(key("s", true));
    } else {
      tap(app->screen().taps().share);
    }
    // Behind the busy overlay, then written.
    EXPECT_TRUE(app->screen().blockerShown());
    EXPECT_FALSE(fs::exists(folder()));
    platform.advance(kDeferMs);
    EXPECT_FALSE(app->screen().blockerShown());
    const std::string stem = fileSafeId(app->session().id());
    for (const ExportFormat& format : exportFormats()) {
      EXPECT_TRUE(fs::is_regular_file(folder() / (stem + std::string(format.ending)))) << format.what;
    }
    EXPECT_EQ(bytesOf(folder() / (stem + ".mid")), asText(midiBytes(app->session().riff())));
    ASSERT_EQ(platform.dialogs.alerts.size(), 1u);
    const auto& alert = platform.dialogs.alerts[0];
    EXPECT_EQ(alert.title, "Exported");
    EXPECT_EQ(alert.message,
              "In " + folder().string() + ", as " + stem + " with .mid, -daw.mid, .musicxml, .wav and .txt.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Open folder"}));
    // The folder opens only on request.
    EXPECT_TRUE(platform.browser.opened.empty());
    platform.dialogs.answerWaiting(1);  // "Open folder"
    EXPECT_EQ(platform.browser.opened, std::vector<std::string>{fileAddress(folder().string())});
  }
}

TEST_F(ExportFlow, UnderTheLauncherCtrlSExportsAndTakesNoScreenshot) {
  stage = std::make_unique<engine::Stage>();
  Services services{*stage,  platform.timers,  platform.audio, platform.dialogs,
                    console, platform.folders, segments};
  Options options;
  options.seed = 3;
  auto launcher =
      std::make_unique<Launcher>(LaunchServices{services, platform.store, platform.capture}, options);
  launcher->launch();
  platform.advance(kSplashMs);
  launcher->startScreen()->startButtonReleaseCode();
  ASSERT_NE(launcher->app(), nullptr);
  EXPECT_TRUE(key("return"));
  platform.advance(kDeferMs);
  EXPECT_TRUE(key("s", true));
  platform.advance(kDeferMs);
  EXPECT_TRUE(fs::is_regular_file(folder() / (fileSafeId(launcher->app()->session().id()) + ".wav")));
  EXPECT_EQ(platform.capture.captures, 0);
  launcher.reset();  // before the stage
}

TEST_F(ExportFlow, OKLeavesTheFolderClosedAndAFailureSaysWhy) {
  launch();
  create();
  platform.dialogs.answers = {0, 0};
  ASSERT_TRUE(key("s", true));
  platform.advance(kDeferMs);
  platform.advance(0);
  EXPECT_TRUE(platform.browser.opened.empty());

  // A file where the folder should be: the alert says so, and nothing is written.
  fs::remove_all(folder());
  ASSERT_TRUE(writeWholeFile(folder(), "in the way"));
  ASSERT_TRUE(key("s", true));
  platform.advance(kDeferMs);
  ASSERT_EQ(platform.dialogs.alerts.size(), 2u);
  EXPECT_EQ(platform.dialogs.alerts[1].title, "Not exported");
  EXPECT_NE(platform.dialogs.alerts[1].message.find("Cannot create the folder " + folder().string()),
            std::string::npos)
      << platform.dialogs.alerts[1].message;
  EXPECT_EQ(bytesOf(folder()), "in the way");
}

TEST_F(ExportFlow, TheWavPlaysAtThePracticeTempoAndTheOtherFilesAtTheRiffsOwn) {
  launch();
  create();
  const Riff riff = app->session().riff();
  ASSERT_TRUE(key("["));  // 5 bpm slower
  ASSERT_EQ(app->session().practice().tempo, riff.tempo - 5);
  ASSERT_TRUE(key("s", true));
  platform.advance(kDeferMs);
  const std::string stem = fileSafeId(app->session().id());
  Riff slower = riff;
  slower.tempo -= 5;
  EXPECT_EQ(bytesOf(folder() / (stem + ".wav")),
            renderWav(slower, segments.header(), segments, HeaderSizes::exact));
  EXPECT_EQ(bytesOf(folder() / (stem + ".mid")), asText(midiBytes(riff)));
}

TEST_F(ExportFlow, AndroidKeepsShareInItsPlace) {
  launch("android");
  create();
  EXPECT_FALSE(textShown("Export"));
  EXPECT_TRUE(imageShown("UI/midi.png"));
  tap(app->screen().taps().share);  // no object store: Share says so, and nothing is exported
  platform.advance(kDeferMs);
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_TRUE(platform.dialogs.alerts.empty());
}

TEST_F(ExportFlow, CtrlCShowsAShortNoticeThatGoesByItself) {
  launch();
  create();
  ASSERT_TRUE(key("c", true));
  EXPECT_EQ(app->screen().notice(), "Riff code copied");
  EXPECT_TRUE(textShown("Riff code copied"));
  EXPECT_EQ(platform.dialogs.openAlerts(), 0u);  // not a dialog: nothing waits for an answer
  EXPECT_TRUE(key("return"));                    // the keys go on acting
  platform.advance(kNoticeMs - 1);
  EXPECT_TRUE(app->screen().notice());
  platform.advance(1);
  EXPECT_FALSE(app->screen().notice());
  // A clipboard that fails says so the same way.
  platform.clipboard.works = false;
  ASSERT_TRUE(key("c", true));
  EXPECT_EQ(app->screen().notice(), "The clipboard did not take the code");
  // A later copy shows its notice for its own time.
  platform.clipboard.works = true;
  platform.advance(kNoticeMs - 100);
  ASSERT_TRUE(key("c", true));
  platform.advance(200);
  EXPECT_EQ(app->screen().notice(), "Riff code copied");
}

}  // namespace
}  // namespace riff::app
