#include "base/files.h"

#include <fcntl.h>
#include <poll.h>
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

#include <sys/sysmacros.h>

#include <iostream>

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
      {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600}, {std::nullopt, 0, 0666}, {0640, 022, 0640},
      {0755, 077, 0755},         {0600, 022, 0600},         {0200, 022, 0200},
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

// Reads a named pipe to its end in a thread of its own. The pipe is opened for reading at once,
// so that a writer never waits; the thread gives up when no writer comes within seconds, so that
// a writer that replaces the pipe instead makes the test fail rather than hang.
class PipeReader {
 public:
  explicit PipeReader(const fs::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << fifo;
    thread_ = std::thread([this] {
      char buffer[4096];
      for (pollfd ready{fd_, POLLIN, 0}; fd_ >= 0 && ::poll(&ready, 1, 5000) > 0;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;  // the writer closed it
        if (n > 0) got_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  // Everything read, once the writer has closed the pipe.
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return got_;
  }
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

 private:
  int fd_;
  std::string got_;
  std::thread thread_;
};

fs::file_type kindOf(const fs::path& path) { return fs::symlink_status(path).type(); }

// What a target is decides how it is written: a regular file (or a name with nothing there)
// is replaced whole; a device or a pipe is written straight through and stays what it is; a
// folder and a write-protected file are refused with the system's reason and stay as they were.
// Device nodes are made here, never the machine's own, and only root may make them.
TEST_F(WholeFiles, TheTargetsKindDecidesHowItIsWritten) {
  const bool root = ::geteuid() == 0;
  const std::string bytes = "MThd riff bytes";
  struct Row {
    const char* what;
    bool needsRoot;
    std::function<fs::path()> make;              // makes the target, returns the path to write
    std::errc error;                             // std::errc() for success
    std::function<void(const fs::path&)> after;  // what must hold afterwards
  };
  std::optional<PipeReader> reader;
  const Row rows[] = {
      {"a new file", false, [&] { return dir / "new.mid"; }, std::errc(),
       [&](const fs::path& p) { EXPECT_EQ(bytesOf(p), bytes); }},
      {"a regular file", false,
       [&] {
         plant(dir / "old.mid", "old");
         return dir / "old.mid";
       },
       std::errc(), [&](const fs::path& p) { EXPECT_EQ(bytesOf(p), bytes); }},
      {"a link to a regular file", false,
       [&] {
         plant(dir / "linked.mid", "theirs");
         fs::create_symlink(dir / "linked.mid", dir / "link.mid");
         return dir / "link.mid";
       },
       std::errc(),
       [&](const fs::path& p) {
         EXPECT_EQ(kindOf(p), fs::file_type::regular);  // the link replaced, its target untouched
         EXPECT_EQ(bytesOf(p), bytes);
         EXPECT_EQ(bytesOf(dir / "linked.mid"), "theirs");
       }},
      {"a named pipe with a reader", false,
       [&] {
         EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         reader.emplace(dir / "pipe");
         return dir / "pipe";
       },
       std::errc(),
       [&](const fs::path& p) {
         EXPECT_EQ(reader->received(), bytes);
         EXPECT_EQ(kindOf(p), fs::file_type::fifo);
       }},
      {"a device node", true,
       [&] {
         EXPECT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
         return dir / "null";
       },
       std::errc(), [&](const fs::path& p) { EXPECT_EQ(kindOf(p), fs::file_type::character); }},
      {"a link to a device node", true,
       [&] {
         EXPECT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
         fs::create_symlink(dir / "null", dir / "stdout");
         return dir / "stdout";
       },
       std::errc(),
       [&](const fs::path& p) {
         EXPECT_EQ(kindOf(p), fs::file_type::symlink);
         EXPECT_EQ(kindOf(dir / "null"), fs::file_type::character);
       }},
      {"a full device", true,
       [&] {
         EXPECT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
         return dir / "full";
       },
       std::errc::no_space_on_device,
       [&](const fs::path& p) { EXPECT_EQ(kindOf(p), fs::file_type::character); }},
      {"a folder", false,
       [&] {
         fs::create_directories(dir / "folder");
         plant(dir / "folder" / "inside", "kept");
         return dir / "folder";
       },
       std::errc::is_a_directory, [&](const fs::path& p) { EXPECT_EQ(bytesOf(p / "inside"), "kept"); }},
      {"a link to a folder", false,
       [&] {
         fs::create_directories(dir / "folder");
         fs::create_symlink(dir / "folder", dir / "to-folder");
         return dir / "to-folder";
       },
       std::errc::is_a_directory, [&](const fs::path& p) { EXPECT_EQ(kindOf(p), fs::file_type::symlink); }},
      {"a file of mode 444", false,
       [&] {
         plant(dir / "kept.mid", "old");
         EXPECT_EQ(::chmod((dir / "kept.mid").c_str(), 0444), 0);
         return dir / "kept.mid";
       },
       std::errc::permission_denied,
       [&](const fs::path& p) {
         EXPECT_EQ(bytesOf(p), "old");
         EXPECT_EQ(modeOf(p), 0444u);
       }},
      {"a file of mode 400", false,
       [&] {
         plant(dir / "kept.mid", "old");
         EXPECT_EQ(::chmod((dir / "kept.mid").c_str(), 0400), 0);
         return dir / "kept.mid";
       },
       std::errc::permission_denied, [&](const fs::path& p) { EXPECT_EQ(bytesOf(p), "old"); }},
      {"a missing folder", false, [&] { return dir / "missing" / "riff.mid"; },
       std::errc::no_such_file_or_directory,
       [&](const fs::path&) { EXPECT_FALSE(fs::exists(dir / "missing")); }},
      {"a file under a file", false,
       [&] {
         plant(dir / "plain", "x");
         return dir / "plain" / "riff.mid";
       },
       std::errc::not_a_directory, [&](const fs::path&) { EXPECT_EQ(bytesOf(dir / "plain"), "x"); }},
      {"a name too long", false, [&] { return dir / std::string(256, 'n'); }, std::errc::filename_too_long,
       [&](const fs::path&) {}},
      // The longest name allowed: its temporary file's name, longer still, must fit as well.
      {"a name of 255 bytes", false, [&] { return dir / std::string(255, 'n'); }, std::errc(),
       [&](const fs::path& p) { EXPECT_EQ(bytesOf(p), bytes); }},
      {"no name", false, [&] { return fs::path(); }, std::errc::no_such_file_or_directory,
       [&](const fs::path&) {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsRoot && !root) {
      std::cout << "skipped \"" << row.what << "\": only root may make a device node\n";
      continue;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    reader.reset();
    const fs::path target = row.make();
    const WriteResult result = writeWholeFile(target, bytes);
    if (row.error == std::errc()) {
      EXPECT_TRUE(result.ok()) << result.reason();
    } else {
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.error(), std::make_error_code(row.error)) << result.reason();
      EXPECT_EQ(result.reason(), std::make_error_code(row.error).message());
    }
    row.after(target);
    for (const auto& entry : fs::directory_iterator(dir))  // no temporary file left
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// A name already taken, even by a hard link to someone's file, is never opened as the
// temporary file: the write moves on to the next name.
TEST_F(WholeFiles, TheTemporaryFileIsAlwaysCreatedNew) {
  plant(dir / "victim", "mine, all mine");
  const std::string taken = ".out.mid.tmp-" + std::to_string(::getpid()) + "-Taken1";
  ASSERT_EQ(::link((dir / "victim").c_str(), (dir / taken).c_str()), 0);
  std::vector<std::string> suffixes = {"Taken1", "Fresh1"};
  WriteSeams seams;
  seams.suffix = [&] {
    const std::string next = suffixes.front();
    if (suffixes.size() > 1) suffixes.erase(suffixes.begin());
    return next;
  };
  ASSERT_TRUE(writeWholeFile(dir / "out.mid", "new", Durability::synced, AtSymlink::replaceLink, seams));
  EXPECT_EQ(bytesOf(dir / "out.mid"), "new");
  EXPECT_EQ(bytesOf(dir / "victim"), "mine, all mine");
  EXPECT_EQ(bytesOf(dir / taken), "mine, all mine");
}

// A synced write syncs the file before the rename and its folder after it, so that a crash
// leaves the old file or the new one; a scratch write syncs nothing.
TEST_F(WholeFiles, ASyncedWriteSyncsTheFileThenTheFolderAfterTheRename) {
  const fs::path out = dir / "saveTable.json";
  struct Sync {
    bool folder;         // the synced descriptor is a folder's
    std::string target;  // what the target held at that moment
    bool operator==(const Sync&) const = default;
  };
  for (const Durability durable : {Durability::synced, Durability::scratch}) {
    plant(out, "old");
    std::vector<Sync> syncs;
    WriteSeams seams;
    seams.sync = [&](int fd) {
      struct stat st {};
      EXPECT_EQ(::fstat(fd, &st), 0);
      syncs.push_back({S_ISDIR(st.st_mode), bytesOf(out)});
      return ::fsync(fd);
    };
    ASSERT_TRUE(writeWholeFile(out, "new", durable, AtSymlink::replaceLink, seams));
    const std::vector<Sync> expected = durable == Durability::synced
                                           ? std::vector<Sync>{{false, "old"}, {true, "new"}}
                                           : std::vector<Sync>{};
    EXPECT_EQ(syncs, expected) << (durable == Durability::synced ? "synced" : "scratch");
  }
}

TEST_F(WholeFiles, ReadingAFolderOrAMissingFileGivesNothing) {
  EXPECT_EQ(readWholeFile(dir), std::nullopt);
  EXPECT_EQ(readWholeFile(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace riff
