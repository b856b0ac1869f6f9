#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) { return readWholeFile(path).value_or("<unreadable>"); }

void plant(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

unsigned modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

// The number of a process that has exited.
pid_t deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Sets a file's (or a link's own) modification time `age` into the past.
void makeOld(const fs::path& path, std::chrono::seconds age) {
  const timespec times[2] = {{std::time(nullptr) - age.count(), 0}, {std::time(nullptr) - age.count(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class WholeFiles : public test::TempFolderTest {
 protected:
  // What the folder holds besides `keep`: leftovers such as temporary files.
  std::vector<std::string> othersThan(const std::vector<std::string>& keep) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (std::find(keep.begin(), keep.end(), name) == keep.end()) found.push_back(name);
    }
    return found;
  }
};

TEST_F(WholeFiles, WriteReplacesTheFileWholeAndLeavesNothingElse) {
  const fs::path out = dir / "riff.mid";
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  for (const std::string& bytes : {std::string("first"), big, std::string()}) {
    for (const Durability durable : {Durability::synced, Durability::scratch}) {
      ASSERT_TRUE(writeWholeFile(out, bytes, durable));
      EXPECT_EQ(readWholeFile(out), bytes);
      EXPECT_EQ(othersThan({"riff.mid"}), std::vector<std::string>{});
    }
  }
}

TEST_F(WholeFiles, WritesThatCannotHappenChangeNothing) {
  EXPECT_FALSE(writeWholeFile(dir / "missing" / "riff.mid", "x"));
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // A folder in the file's place stays as it was.
  fs::create_directories(dir / "taken");
  plant(dir / "taken" / "inside", "kept");
  EXPECT_FALSE(writeWholeFile(dir / "taken", "x"));
  EXPECT_EQ(bytesOf(dir / "taken" / "inside"), "kept");
  EXPECT_EQ(othersThan({"taken"}), std::vector<std::string>{});
}

TEST_F(WholeFiles, ANewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode) {
  struct Row {
    std::optional<unsigned> before;  // the mode of the file replaced; none for a new file
    mode_t umask;
    unsigned after;
  };
  const Row rows[] = {
      {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600}, {std::nullopt, 0, 0666},
      {0640, 022, 0640},         {0755, 077, 0755},         {0400, 022, 0400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "before " << row.before.value_or(0) << " umask " << row.umask);
    const fs::path out = dir / "out.wav";
    fs::remove(out);
    if (row.before) {
      plant(out, "old");
      ASSERT_EQ(::chmod(out.c_str(), *row.before), 0);
    }
    const Umask mask(row.umask);
    ASSERT_TRUE(writeWholeFile(out, "new"));
    EXPECT_EQ(modeOf(out), row.after);
    EXPECT_EQ(bytesOf(out), "new");
  }
}

TEST_F(WholeFiles, AReplacedFileKeepsItsOwnerWhenTheWriterMaySetIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path out = dir / "saveTable.json";
  plant(out, "old");
  ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(writeWholeFile(out, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// Links planted in a shared folder, under the file's name and under the name the temporary file
// had before it was made unpredictable, point at a file of the writer's own and at a name where
// a file would be created.
TEST_F(WholeFiles, PlantedSymlinksAreNeverWrittenThrough) {
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "home");
  const fs::path victim = dir / "home" / ".profile";
  plant(victim, "mine");
  const std::string oldTemp = ".riff.mid.tmp-" + std::to_string(::getpid());
  fs::create_symlink(victim, dir / "shared" / oldTemp);
  fs::create_symlink(dir / "home" / "created", dir / "shared" / (oldTemp + "-AAAAAA"));
  fs::create_symlink(victim, dir / "shared" / "riff.mid");

  ASSERT_TRUE(writeWholeFile(dir / "shared" / "riff.mid", "riff bytes"));
  EXPECT_EQ(bytesOf(victim), "mine");
  EXPECT_FALSE(fs::exists(dir / "home" / "created"));
  EXPECT_FALSE(fs::is_symlink(dir / "shared" / "riff.mid"));
  EXPECT_EQ(bytesOf(dir / "shared" / "riff.mid"), "riff bytes");
  EXPECT_TRUE(fs::is_symlink(dir / "shared" / oldTemp));  // someone else's link is left alone
}

TEST_F(WholeFiles, UpdatingThroughALinkWritesTheFileAtItsEnd) {
  fs::create_directories(dir / "docs");
  fs::create_directories(dir / "synced");
  const fs::path real = dir / "synced" / "saveTable.json";
  plant(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  // docs/saveTable.json -> ../synced/middle (relative) -> synced/saveTable.json (absolute)
  fs::create_symlink(real, dir / "synced" / "middle");
  fs::create_symlink(fs::path("..") / "synced" / "middle", dir / "docs" / "saveTable.json");

  ASSERT_TRUE(
      writeWholeFile(dir / "docs" / "saveTable.json", "new", Durability::synced, AtSymlink::updateTarget));
  EXPECT_EQ(bytesOf(real), "new");
  EXPECT_FALSE(fs::is_symlink(real));
  EXPECT_EQ(modeOf(real), 0600u);
  EXPECT_TRUE(fs::is_symlink(dir / "docs" / "saveTable.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "synced" / "middle"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "docs"), {}), 1);  // the link, no temporary file
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "synced"), {}), 2);

  // A link to a file not made yet makes it; a loop of links is refused.
  fs::create_symlink("later.json", dir / "docs" / "dangling");
  ASSERT_TRUE(writeWholeFile(dir / "docs" / "dangling", "made", Durability::synced, AtSymlink::updateTarget));
  EXPECT_EQ(bytesOf(dir / "docs" / "later.json"), "made");
  EXPECT_TRUE(fs::is_symlink(dir / "docs" / "dangling"));
  fs::create_symlink("loop-b", dir / "docs" / "loop-a");
  fs::create_symlink("loop-a", dir / "docs" / "loop-b");
  EXPECT_FALSE(writeWholeFile(dir / "docs" / "loop-a", "x", Durability::synced, AtSymlink::updateTarget));
  EXPECT_TRUE(fs::is_symlink(dir / "docs" / "loop-a"));
}

// Temporary files of the target left by killed runs go at its next write; a live writer's, other
// targets' and anything not made by the writer stay.
TEST_F(WholeFiles, TemporaryFilesOfKilledRunsAreRemovedAtTheNextWrite) {
  using std::chrono::hours;
  using std::chrono::seconds;
  const std::string dead = std::to_string(deadPid());
  const std::string ours = std::to_string(::getpid());
  const std::string parent = std::to_string(::getppid());
  struct Row {
    std::string name;
    seconds age;
    bool removed;
  };
  const Row rows[] = {
      {".out.wav.tmp-" + dead + "-AbC123", seconds(120), true},     // killed mid-write
      {".out.wav.tmp-" + dead, seconds(3600), true},                // the name of earlier versions
      {".out.wav.tmp-" + parent + "-AbC123", hours(25), true},      // abandoned, its number taken again
      {".out.wav.tmp-" + dead + "-Fresh1", seconds(5), false},      // may be a writer elsewhere, busy now
      {".out.wav.tmp-" + ours + "-Live01", seconds(120), false},    // a writer of this process
      {".out.wav.tmp-" + parent + "-Live02", seconds(120), false},  // a writer alive elsewhere
      {".other.wav.tmp-" + dead + "-AbC123", seconds(120), false},  // another target
      {".out.wav.tmp-notapid", seconds(3600), false},
      {".out.wav.tmp-" + dead + "x", seconds(3600), false},
      {"out.wav.tmp-" + dead + "-AbC123", seconds(3600), false},
      {".out.wav.tmp-0-AbC123", seconds(3600), false},
  };
  std::vector<std::string> kept = {"out.wav", "victim"};
  for (const Row& row : rows) {
    plant(dir / row.name, "left over");
    makeOld(dir / row.name, row.age);
    if (!row.removed) kept.push_back(row.name);
  }
  // A link of the pattern is not a temporary file of the writer's.
  plant(dir / "victim", "mine");
  const std::string link = ".out.wav.tmp-" + dead + "-Link01";
  fs::create_symlink(dir / "victim", dir / link);
  makeOld(dir / link, seconds(3600));
  kept.push_back(link);

  ASSERT_TRUE(writeWholeFile(dir / "out.wav", "new", Durability::scratch));
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> found = othersThan({});
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, kept);
  EXPECT_EQ(bytesOf(dir / "victim"), "mine");
}

// Writers in two threads replacing the same file: every write succeeds and the file is always one
// of them whole.
TEST_F(WholeFiles, TwoWritersOfOneFileDoNotDisturbEachOther) {
  const fs::path out = dir / "cache.wav";
  const std::string a(50000, 'a'), b(70000, 'b');
  ASSERT_TRUE(writeWholeFile(out, a));
  std::atomic<int> failures{0};
  const auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 100; ++i) {
      if (!writeWholeFile(out, bytes, Durability::scratch)) ++failures;
    }
  };
  std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
  int torn = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string now = bytesOf(out);
    if (now != a && now != b) ++torn;
  }
  first.join();
  second.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(othersThan({"cache.wav"}), std::vector<std::string>{});
}

TEST_F(WholeFiles, ReadingAFolderOrAMissingFileGivesNothing) {
  EXPECT_EQ(readWholeFile(dir), std::nullopt);
  EXPECT_EQ(readWholeFile(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace riff
