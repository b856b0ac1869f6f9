#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform.h"
#include "support/temp_folder.h"

namespace riff::engine {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts back what was there before.
class Environment {
 public:
  Environment() = default;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // Sets a variable, or removes it for nullopt.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

unsigned permissions(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

using FoldersTest = test::TempFolderTest;

TEST_F(FoldersTest, FollowTheXdgVariablesWhenAbsoluteAndFallBackOtherwise) {
  const std::string uidFolder = "riffgen-" + std::to_string(::getuid());
  struct Case {
    const char* name;
    std::optional<std::string> dataHome, runtime;
    fs::path documents, temporary;  // relative to the test folder
  };
  const Case cases[] = {
      {"both set", "/data", "/run", "data/riffgen", "run/riffgen"},
      {"both unset", std::nullopt, std::nullopt, "home/.local/share/riffgen", fs::path("tmp") / uidFolder},
      {"both empty", "", "", "home/.local/share/riffgen", fs::path("tmp") / uidFolder},
      {"both relative", "data", "run", "home/.local/share/riffgen", fs::path("tmp") / uidFolder},
  };
  for (const Case& c : cases) {
    const fs::path root = dir / c.name;
    fs::create_directories(root / "tmp");
    Environment env;
    env.set("HOME", (root / "home").string());
    env.set("TMPDIR", (root / "tmp").string());
    const auto under = [&](const std::optional<std::string>& v) {
      return v && !v->empty() && v->front() == '/' ? std::optional((root.string() + *v)) : v;
    };
    env.set("XDG_DATA_HOME", under(c.dataHome));
    env.set("XDG_RUNTIME_DIR", under(c.runtime));
    const Folders folders = Folders::desktop("/opt/riffgen");
    EXPECT_EQ(folders.resources, "/opt/riffgen") << c.name;
    EXPECT_EQ(folders.documents, root / c.documents) << c.name;
    EXPECT_EQ(folders.temporary, root / c.temporary) << c.name;
    EXPECT_TRUE(fs::is_directory(folders.documents)) << c.name;
    EXPECT_TRUE(fs::is_directory(folders.temporary)) << c.name;
    EXPECT_EQ(permissions(folders.temporary), 0700u) << c.name;
  }
}

TEST_F(FoldersTest, AnExistingTemporaryFolderIsMadePrivateAndALinkIsRefused) {
  Environment env;
  env.set("HOME", (dir / "home").string());
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("XDG_RUNTIME_DIR", dir.string());
  fs::create_directories(dir / "riffgen");
  fs::permissions(dir / "riffgen", fs::perms(0755));
  fs::create_directories(dir / "home/.local/share/riffgen");
  std::ofstream(dir / "home/.local/share/riffgen/saveTable.json") << "{}";
  const Folders folders = Folders::desktop("res");
  EXPECT_EQ(permissions(folders.temporary), 0700u);
  EXPECT_TRUE(fs::exists(folders.documents / "saveTable.json"));  // left as it was

  fs::remove(dir / "riffgen");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "riffgen");
  EXPECT_THROW(Folders::desktop("res"), std::runtime_error);
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeThrows) {
  Environment env;
  std::ofstream(dir / "file") << "not a folder";
  env.set("XDG_DATA_HOME", (dir / "file").string());
  env.set("XDG_RUNTIME_DIR", dir.string());
  EXPECT_THROW(Folders::desktop("res"), fs::filesystem_error);
}

TEST_F(FoldersTest, AGivenDocumentsFolderIsTheOnlyOneMadeAndNeedsNoUsableDefault) {
  Environment env;
  std::ofstream(dir / "file") << "not a folder";
  env.set("XDG_RUNTIME_DIR", dir.string());
  struct Case {
    const char* name;
    std::optional<std::string> home, dataHome;
  };
  const Case cases[] = {
      {"default under a file", (dir / "file").string(), (dir / "file" / "data").string()},
      {"a usable default", (dir / "home").string(), std::nullopt},
  };
  for (const Case& c : cases) {
    env.set("HOME", c.home);
    env.set("XDG_DATA_HOME", c.dataHome);
    const fs::path given = dir / c.name / "documents";
    const Folders folders = Folders::desktop("res", given);
    EXPECT_EQ(folders.documents, given) << c.name;
    EXPECT_TRUE(fs::is_directory(given)) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir / "home")) << "the default documents folder was made";

  std::ofstream(dir / "file") << "still not a folder";
  EXPECT_THROW(Folders::desktop("res", dir / "file" / "documents"), fs::filesystem_error);
}

// The documents folder as the desktop's user-dirs.dirs names it, read as the shell that sources
// it would.
TEST_F(FoldersTest, TheDocumentsFolderFollowsUserDirsWithHomeExpanded) {
  Environment env;
  const fs::path home = dir / "home";
  env.set("HOME", home.string());
  env.set("XDG_CONFIG_HOME", (dir / "config").string());
  env.set("XDG_DOCUMENTS_DIR", std::nullopt);
  struct Case {
    const char* what;
    std::optional<std::string> dirs;  // user-dirs.dirs; nothing: no such file
    fs::path documents;
  };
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
  EXPECT_EQ(userDocumentsFolder(), home / "Documents");
  // Without an absolute XDG_CONFIG_HOME, ~/.config/user-dirs.dirs.
  env.set("XDG_CONFIG_HOME", "config");
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(userDocumentsFolder(), home / "Dokumente");
}

}  // namespace
}  // namespace riff::engine
