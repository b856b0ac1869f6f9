// The user's documents folder, as the desktop's user-dirs.dirs and the XDG variables name it.
#include "base/user_folders.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;
using test::Environment;

using FoldersTest = test::TempFolderTest;

// The documents folder as the desktop's user-dirs.dirs names it, read as the shell that sources
// it would.
TEST_F(FoldersTest, TheDocumentsFolderFollowsUserDirsWithHomeExpanded) {
  Environment env;
  // Only a path for now: nothing creates this folder until the last case, so the check after the
  // loop can tell whether a lookup made it.
  const fs::path home = dir / "home";
  env.set("HOME", home.string());
  env.set("XDG_CONFIG_HOME", (dir / "config").string());
  // The variable wins over the file, so a value inherited from the desktop session would hide what
  // the rows test.
  env.set("XDG_DOCUMENTS_DIR", std::nullopt);
  struct Case {
    const char* what;
    std::optional<std::string> dirs;  // user-dirs.dirs; nothing: no such file
    fs::path documents;
  };
  // Rows whose line is refused expect Documents under home, the same answer as with no file. In
  // the row with escaped characters, the file's \"hi\" and \$5 lose their backslashes and become
  // "hi" and $5, so that dollar sign starts no variable.
  const Case cases[] = {
      {"no file", std::nullopt, home / "Documents"},
      {"under home", "# written by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home / "Papers"},
      {"deeper under home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/a/b c\"\n",
       home / "a" / "b c"},
      {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n",
       home / "New"},
      {"escaped characters", "XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\" \\$5\"\n", home / "say \"hi\" $5"},
      {"indented, with a comment after", "  XDG_DOCUMENTS_DIR=\"$HOME/Docs\"  # mine\n", home / "Docs"},
      {"relative is ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", home / "Documents"},
      {"$HOMEX is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", home / "Documents"},
      {"unquoted is ignored", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", home / "Documents"},
      {"unclosed is ignored", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", home / "Documents"},
      {"another name", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\nMY_XDG_DOCUMENTS_DIR=\"/x\"\n",
       home / "Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous row's file, so that a row without one really runs without one.
    fs::remove_all(dir / "config");
    if (c.dirs) {
      fs::create_directories(dir / "config");
      std::ofstream(dir / "config" / "user-dirs.dirs") << *c.dirs;
    }
    EXPECT_EQ(userDocumentsFolder(), c.documents);
  }
  EXPECT_FALSE(fs::exists(home)) << "looking up the folder made it";

  // The variable wins when absolute; a relative one is ignored.
  env.set("XDG_DOCUMENTS_DIR", "/var/documents");
  EXPECT_EQ(userDocumentsFolder(), "/var/documents");
  env.set("XDG_DOCUMENTS_DIR", "documents");
  // The file left by the last row sets only similar names, not XDG_DOCUMENTS_DIR itself, so once
  // the relative variable is ignored the default remains.
  EXPECT_EQ(userDocumentsFolder(), home / "Documents");
  // Without an absolute XDG_CONFIG_HOME, ~/.config/user-dirs.dirs.
  env.set("XDG_CONFIG_HOME", "config");
  // Home comes into being only here, after the check that no lookup created it. XDG_DOCUMENTS_DIR
  // is still the relative value from above and so still ignored, which leaves the answer to the
  // file under .config.
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(userDocumentsFolder(), home / "Dokumente");
}

}  // namespace
}  // namespace riff
