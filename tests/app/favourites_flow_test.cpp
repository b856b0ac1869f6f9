// The favourites page left without OK, pressed through the app's own controls: Cancel, the back
// arrow and the back key close the page, load nothing and save nothing, whichever row was
// selected.
#include <sys/stat.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app_harness.h"

namespace riff::app {
namespace {

class FavouritesCancelFlow : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    for (int i = 0; i < 2; ++i) {
      press(app->screen().taps().create);
      press(app->screen().taps().star);
    }
    ASSERT_EQ(app->session().saved().favourites.size(), 2u);
  }

  // A tap followed by the 100 ms of a deferred step.
  void press(engine::Button* button) {
    tap(button);
    platform.advance(kDeferMs);
  }

  // The saved file's bytes and inode: a save replaces the file, so a new inode shows one even
  // when the bytes come out the same.
  struct FileSeen {
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const FileSeen&) const = default;
  };
  FileSeen savedFileSeen() const {
    const auto path = platform.folders.documents / "saveTable.json";
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return {readWholeFile(path).value_or(""), st.st_ino};
  }

  // Opens the favourites page through its control and selects row 2 by tapping it.
  void openAndSelectTheSecond() {
    press(app->screen().taps().favorites);
    ASSERT_EQ(app->session().page(), Page::favourites);
    press(&app->favouritesPage().row(2));
    ASSERT_EQ(app->session().selectedFavourite(), 1u);
  }
};

TEST_F(FavouritesCancelFlow, LeavingWithoutOkLoadsNothingAndSavesNothing) {
  struct Way {
    const char* name;
    std::function<void()> leave;
  };
  const Way ways[] = {
      {"Cancel", [this] { press(app->screen().taps().favoritesCancel); }},
      {"the back arrow", [this] { press(app->screen().taps().favoritesBack); }},
      {"the back key",
       [this] {
         key("escape");
         platform.advance(kDeferMs);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    launch("linux", 8);
    press(app->screen().taps().create);
    const Session before = app->session();
    const FileSeen file = savedFileSeen();

    openAndSelectTheSecond();
    way.leave();
    EXPECT_EQ(app->session().page(), Page::main);
    EXPECT_EQ(app->session().position(), before.position());
    EXPECT_EQ(app->session().history(), before.history());
    EXPECT_EQ(app->screen().looks().star, StarFace::empty);
    EXPECT_EQ(savedFileSeen(), file);
  }

  // OK from the same place loads the selected favourite and saves: what the checks above would
  // have seen had any way out done the same.
  const Session before = app->session();
  const FileSeen file = savedFileSeen();
  openAndSelectTheSecond();
  press(app->screen().taps().favoritesOk);
  EXPECT_EQ(app->session().position(), *before.position() + 1);
  EXPECT_EQ(app->session().riff(), app->session().saved().favourites[1].riff);
  EXPECT_NE(savedFileSeen().inode, file.inode);
}

}  // namespace
}  // namespace riff::app
