// Share on the main screen: the uploads' callbacks, the failure image for 4000 ms, the page
// opened after both uploads, and no Share at all off Android.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "app/app_settings.h"
#include "export/midi.h"
#include "share/midi_upload.h"

namespace riff::app {
namespace {

// Uploads that end when the test says.
class ScriptedStore final : public share::ObjectStore {
 public:
  std::string publicAddress(const std::string& object) const override {
    return "https://store.test/riffs/" + object;
  }
  void putObject(const std::filesystem::path&, const std::string&, const std::string& object,
                 const std::string&, Callback callback) override {
    objects.push_back(object);
    callbacks.push_back(std::move(callback));
  }
  std::vector<std::string> objects;
  std::vector<Callback> callbacks;
};

class ShareFlowTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::filesystem::create_directories(platform.folders.temporary);
    objects = &store;
  }
  // An Android launch with a riff on screen, then Share pressed.
  void createAndShare() {
    launch("android");
    platform.advance(0);
    tap(app->screen().taps().create);
    platform.advance(kDeferMs);
    tap(app->screen().taps().share);
    ASSERT_EQ(store.callbacks.size(), 2u);
  }
  bool warningShown() const { return imageShown("UI/midiwarning.png"); }

  ScriptedStore store;
  const share::UploadEvent failed{share::UploadEvent::Error{"AccessDenied", "Access Denied", 403}, {}};
  const share::UploadEvent done{};
};

// The MIDI file shared sounds the riff in the app's tuning.
TEST_F(ShareFlowTest, TheSharedMidiFileIsInTheAppsTuning) {
  const Tuning tuning = *parseTuning("7-string").tuning;
  ASSERT_TRUE(saveAppSettings(dir / "config" / "settings.json", {tuning}, console));
  createAndShare();
  const std::vector<std::uint8_t> expected = midiBytes(app->session().riff(), tuning);
  EXPECT_EQ(*readWholeFile(platform.folders.temporary / "final.mid"),
            std::string(expected.begin(), expected.end()));
  EXPECT_NE(expected, midiBytes(app->session().riff()));
}

TEST_F(ShareFlowTest, AFailedUploadShowsTheWarningForFourSecondsAndThePageNeverOpens) {
  createAndShare();
  store.callbacks[1](failed);
  EXPECT_TRUE(warningShown());
  store.callbacks[0](done);
  platform.advance(3999);
  EXPECT_TRUE(warningShown());
  platform.advance(1);
  EXPECT_FALSE(warningShown());
  EXPECT_TRUE(platform.browser.opened.empty());
}

TEST_F(ShareFlowTest, BothUploadsFailingShowTheWarningTwiceAndTheFirstTimerHidesIt) {
  createAndShare();
  store.callbacks[0](failed);
  platform.advance(1000);
  store.callbacks[1](failed);
  EXPECT_TRUE(warningShown());
  platform.advance(3000);  // 4000 ms after the first failure
  EXPECT_FALSE(warningShown());
  platform.advance(1000);  // the second timer hides what is already hidden
  EXPECT_FALSE(warningShown());
  // Said once: the second failure is the same as the first.
  const auto endingIn = [&](const std::string& end) {
    return std::count_if(console.lines.begin(), console.lines.end(),
                         [&](const std::string& line) { return line.ends_with(end); });
  };
  EXPECT_EQ(endingIn(": upload failed: AccessDenied: Access Denied (HTTP 403)"), 1);
  EXPECT_EQ(endingIn(": upload failed the same way (AccessDenied)"), 1);
  EXPECT_TRUE(platform.browser.opened.empty());
}

TEST_F(ShareFlowTest, ThePageOpensOnceAfterBothUploadsWhicheverEndsFirst) {
  createAndShare();
  store.callbacks[1](done);
  EXPECT_TRUE(platform.browser.opened.empty());
  store.callbacks[0](done);
  ASSERT_EQ(platform.browser.opened.size(), 1u);
  EXPECT_EQ(platform.browser.opened[0], "https://store.test/riffs/" + store.objects[1]);
  EXPECT_EQ(store.objects[0].substr(0, store.objects[0].size() - 4),
            store.objects[1].substr(0, store.objects[1].size() - 5));
  EXPECT_FALSE(warningShown());
}

TEST_F(ShareFlowTest, OffAndroidShareIsNeverShown) {
  launch("linux");
  platform.advance(0);
  tap(app->screen().taps().create);
  platform.advance(kDeferMs);
  EXPECT_FALSE(imageShown("UI/midi.png"));
  EXPECT_FALSE(imageShown("UI/midigrey.png"));
  tap(app->screen().taps().share);
  EXPECT_TRUE(store.callbacks.empty());
}

}  // namespace
}  // namespace riff::app
