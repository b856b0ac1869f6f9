/*
 * Checks Folders::desktop against real directories. Each test first points the environment
 * variables it needs at places below its own test folder, then calls desktop and looks at the
 * paths it returns and at what now exists on disk. Between them the tests cover which variable
 * decides a path, the private mode of the temporary folder, and the cases that must throw instead
 * of falling back.
 */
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
#include "support/environment.h"
#include "support/temp_folder.h"

namespace riff::engine {
namespace {

namespace fs = std::filesystem;
using test::Environment;

// Uses lstat, so a symbolic link would report its own mode, not its target's. The mask keeps the
// nine permission bits and drops the file type. If the call fails, the zeroed info gives 0 and the
// test is marked failed but goes on.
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
    // Only tmp is made beforehand; home and everything below it is left for desktop to create.
    fs::create_directories(root / "tmp");
    Environment env;
    env.set("HOME", (root / "home").string());
    env.set("TMPDIR", (root / "tmp").string());
    // Moves an absolute value below this case's root by joining strings: "/data" becomes root +
    // "/data", where the path operator / would drop root. Unset, empty and relative values pass
    // through unchanged, as they are the cases under test.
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
  // Starts readable by group and others, so the 0700 below shows that the mode of an existing
  // folder is changed.
  fs::permissions(dir / "riffgen", fs::perms(0755));
  fs::create_directories(dir / "home/.local/share/riffgen");
  std::ofstream(dir / "home/.local/share/riffgen/saveTable.json") << "{}";
  const Folders folders = Folders::desktop("res");
  EXPECT_EQ(permissions(folders.temporary), 0700u);
  EXPECT_TRUE(fs::exists(folders.documents / "saveTable.json"));  // left as it was

  fs::remove(dir / "riffgen");
  fs::create_directories(dir / "elsewhere");
  // The link leads to a real directory, so a check that followed it would find nothing wrong.
  fs::create_directory_symlink(dir / "elsewhere", dir / "riffgen");
  EXPECT_THROW(Folders::desktop("res"), std::runtime_error);
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeThrows) {
  Environment env;
  std::ofstream(dir / "file") << "not a folder";
  // An absolute path, so it is not passed over for HOME, but nothing can be made below a regular
  // file.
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
  // In the first case making the default would fail; in the second it would succeed and leave home
  // behind, which the check after the loop would find.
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

}  // namespace
}  // namespace riff::engine
