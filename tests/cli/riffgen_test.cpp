#include "cli/riffgen.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <streambuf>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/console.h"
#include "base/random.h"
#include "cli/json_line.h"
#include "generator/generator.h"
#include "generator/riff_code.h"
#include "support/temp_folder.h"

namespace riff::cli {
namespace {

struct Result {
  int status;
  std::string out, err;
};

Result runWith(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = run(args, in, out, err);
  return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Riffgen, PrintsATitledSevenLineTabPerRiff) {
  const Result r = runWith({"--seed", "5", "--count", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 3u * 8 + 2);
  for (int k = 0; k < 3; ++k) {
    const int at = k * 9;
    EXPECT_TRUE(out[at].starts_with("Riff " + std::to_string(k + 1) + ": ")) << out[at];
    for (int l = 1; l <= 6; ++l) EXPECT_EQ(out[at + l].front(), '|');
    for (int l = 2; l <= 7; ++l) EXPECT_EQ(out[at + l].size(), out[at + 1].size());
  }
  EXPECT_EQ(r.err, "");
}

TEST(Riffgen, JsonLinesAreReproducibleAndCarryTheSliders) {
  const std::vector<std::string> args = {"--json",    "--seed", "1",         "--count", "3",
                                         "--texture", "100",    "--counter", "20"};
  const Result a = runWith(args), b = runWith(args);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  const auto out = lines(a.out);
  ASSERT_EQ(out.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const auto j = nlohmann::json::parse(out[k]);
    EXPECT_EQ(j["counter"], 20 + k);
    ASSERT_EQ(j["style"].size(), 5u);
    EXPECT_EQ(j["style"][4], 100);
    EXPECT_TRUE(j["label"].is_string());
    EXPECT_EQ(j["param"]["tempo"], j["riff"][0]["tempo"]);
    double beats = 0;
    for (const auto& e : j["riff"]) beats += e["sleep"].get<double>();
    EXPECT_NEAR(beats, 16, 1e-9);
    EXPECT_EQ(j["riff"][0]["repeats"], 1);
    EXPECT_EQ(j["riff"][0]["bars"], 4);
    EXPECT_FALSE(j["riff"][1].contains("tempo"));
  }
  EXPECT_NE(runWith({"--json", "--seed", "2"}).out, runWith({"--json", "--seed", "1"}).out);
}

TEST(Riffgen, TheCounterStartsAtOneAndTheTourAppliesToTheFirstCreates) {
  const auto j = nlohmann::json::parse(runWith({"--json", "--seed", "9"}).out);
  EXPECT_EQ(j["counter"], 1);
  EXPECT_EQ(j["style"][0], 75);  // the first create's Difficulty
  EXPECT_EQ(j["style"][2], 50);
  EXPECT_EQ(j["style"][4], 80);
}

std::string readFile(const std::string& name) {
  std::ifstream in(std::string(RIFF_TEST_DATA_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Golden outputs pin what a seed composes; tests/data/README.md says how to regenerate them.
TEST(Riffgen, ASeedComposesTheSameRiffsAsTheGoldenFiles) {
  const struct {
    const char* file;
    std::vector<std::string> args;
  } cases[] = {
      {"riffgen-seed1-count3.jsonl", {"--json", "--seed", "1", "--count", "3"}},
      {"riffgen-seed7-extremes.jsonl",
       {"--json", "--seed", "7", "--count", "2", "--counter", "40", "--difficulty", "100", "--character",
        "100", "--rhythm", "90", "--repetition", "20", "--texture", "95"}},
  };
  for (const auto& c : cases) {
    const std::string golden = readFile(c.file);
    ASSERT_FALSE(golden.empty()) << c.file;
    EXPECT_EQ(runWith(c.args).out, golden) << c.file;
  }
}

TEST(Riffgen, BadArgumentsGetOneLineAndStatusTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--difficulty", "101"},
                                                                                    {"--rhythm", "-1"},
                                                                                    {"--texture", "soft"},
                                                                                    {"--count", "0"},
                                                                                    {"--seed", "x"},
                                                                                    {"--seed", "-1"},
                                                                                    {"--bogus"},
                                                                                    {"--character", "2.5"},
                                                                                    {"--counter", "0"},
                                                                                    {"extra"}}) {
    const Result r = runWith(args);
    EXPECT_EQ(r.status, kBadArgument) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("riffgen: ")) << r.err;
  }
}

class RiffgenFiles : public test::TempFolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

TEST_F(RiffgenFiles, WritesTheLastRiffsMidiAndRendersARiffFileToTheSameBytes) {
  const Result made = runWith({"--seed", "4", "--count", "2", "--json", "--midi", path("riff.mid"),
                               "--midi-full", path("full.mid"), "--musicxml", path("riff.musicxml")});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto last = lines(made.out).back();
  write("last.json", last);                                         // a line of riffgen --json
  write("list.json", nlohmann::json::parse(last)["riff"].dump(2));  // the riff note list itself
  for (const char* input : {"last.json", "list.json"}) {
    const Result r = runWith({"render", path(input), "--midi", path("again.mid"), "--midi-full",
                              path("again-full.mid"), "--musicxml", path("again.musicxml")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [first, second] :
         {std::pair{"riff.mid", "again.mid"}, std::pair{"full.mid", "again-full.mid"},
          std::pair{"riff.musicxml", "again.musicxml"}}) {
      std::ifstream a(path(first), std::ios::binary), b(path(second), std::ios::binary);
      const std::string x((std::istreambuf_iterator<char>(a)), {}),
          y((std::istreambuf_iterator<char>(b)), {});
      EXPECT_FALSE(x.empty()) << first;
      EXPECT_EQ(x, y) << input << ": " << second;
    }
  }
}

// --code prints a line after each tab that render takes in place of a file; a damaged code or
// one of another version is one line and status 2.
TEST_F(RiffgenFiles, ARiffCodeStandsForItsRiffWhereverAFileDoes) {
  const Result made = runWith({"--seed", "4", "--code", "--midi", path("riff.mid")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::string> out = lines(made.out);
  ASSERT_EQ(out.size(), 9u);  // title, seven tab lines, the code
  const std::string code = out.back();
  EXPECT_TRUE(code.starts_with("rg1-")) << code;
  const Result r = runWith({"render", code, "--midi", path("again.mid")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream a(path("riff.mid"), std::ios::binary), b(path("again.mid"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(a)), {}),
            std::string((std::istreambuf_iterator<char>(b)), {}));
  std::string damaged = code;
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {damaged, code.substr(0, code.size() - 6), "rg9-" + code.substr(4)}) {
    const Result refused = runWith({"render", bad, "--midi", path("bad.mid")});
    EXPECT_EQ(refused.status, kBadArgument) << bad;
    EXPECT_EQ(lines(refused.err).size(), 1u) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("riffgen: ")) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(path("bad.mid")));
  }
}

// A code as a chat hands it over stands for its riff too, but a file of the name given wins.
TEST_F(RiffgenFiles, ACodeFromAChatIsReadAsTheCodeUnlessAFileHasThatName) {
  const Result made = runWith({"--seed", "4", "--code", "--midi", path("riff.mid")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string code = lines(made.out).back();
  const auto bytes = [&](const char* name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  for (const std::string& pasted :
       {"\"RG" + code.substr(2) + "\".", " `" + code.substr(0, 20) + "\n" + code.substr(20) + "` ",
        "https://example.com/riffs/" + code}) {
    const Result r = runWith({"render", pasted, "--midi", path("again.mid")});
    ASSERT_EQ(r.status, 0) << pasted << ": " << r.err;
    EXPECT_EQ(bytes("again.mid"), bytes("riff.mid")) << pasted;
  }
  // A file named as the code, holding another riff, is read as the file it is.
  const Result other = runWith({"--seed", "5", "--json", "--midi", path("other.mid")});
  ASSERT_EQ(other.status, 0) << other.err;
  write(code, lines(other.out).back());
  const Result r = runWith({"render", path(code), "--midi", path("file.mid")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bytes("file.mid"), bytes("other.mid"));
}

// A riff note list riffgen composed, padded with spaces to `bytes`.
std::string paddedRiff(std::size_t bytes) {
  const std::string line = runWith({"--json", "--seed", "4"}).out;
  std::string text = nlohmann::json::parse(line)["riff"].dump();
  text.resize(bytes, ' ');
  return text;
}

TEST_F(RiffgenFiles, BadRiffFilesAndUnwritablePathsGetOneLineAndNoOutput) {
  write("text.json", "this is not json");
  write("object.json", R"({"note": 52})");
  write("short.json", R"([{"note": 52, "sleep": 0.5, "tempo": 120}])");
  write("code.json", nlohmann::json::parse(R"([{"note": 99, "sleep": 4, "tempo": 120}])").dump());
  write("image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  write("huge.json", paddedRiff((std::size_t{1} << 20) + 1));  // a riff, but one byte over 1 MiB
  // 100 KB nesting a note 50,000 deep, which a recursive parser cannot survive.
  write("deep.json", std::string(50000, '[') + R"({"note": 52, "sleep": 4})" + std::string(50000, ']'));
  const std::string seedRange = "a whole number from 0 to 2^64 - 1";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"render", path("text.json"), "--midi", path("out.mid")}, "not JSON"},
      {{"render", path("image.png"), "--midi", path("out.mid")}, "not JSON"},
      {{"render", path("object.json"), "--midi", path("out.mid")}, "not a riff note list"},
      {{"render", path("short.json"), "--wav", path("out.wav")}, "add up to"},
      {{"render", path("code.json"), "--midi", path("out.mid")}, "no pitch code 99"},
      {{"render", path("missing.json"), "--midi", path("out.mid")}, "cannot read"},
      {{"render", path("short.json")},
       "add up to"},  // with no file option, the tab of a riff that must be whole
      {{"render", path("deep.json"), "--midi", path("out.mid")}, "nests deeper than 8 levels"},
      {{"share", path("deep.json")}, "nests deeper than 8 levels"},
      {{"play", path("deep.json")}, "nests deeper than 8 levels"},
      {{"--seed", "1", "--midi", ""}, "--midi: an empty path names no file"},
      {{"render", path("short.json"), "--wav", ""}, "--wav: an empty path names no file"},
      {{"--seed", "1", "--midi", "-", "--musicxml", "-"},
       "only one of --midi, --midi-full, --musicxml and --wav"},
      {{"--seed", "1", "--json", "--midi", "-"},
       "--midi - puts the file alone on standard output, so --json"},
      {{"--seed", "1", "--code", "--midi-full", "-"}, "so --code cannot print there"},
      {{"--seed", "1", "--share", "--musicxml", "-"}, "so share cannot print there"},
      {{"play", "--seed", "1", "--midi", "-"}, "so play cannot print there"},
      {{"render", path("short.json"), "--code", "--midi", "-"}, "so --code cannot print there"},
      {{"render", dir.string(), "--midi", path("out.mid")}, "a folder, not a riff file"},
      {{"render", "/dev/zero", "--midi", path("out.mid")}, "/dev/zero: not a regular file"},
      {{"render", path("huge.json"), "--midi", path("out.mid")}, "more than 1 MiB"},
      {{"--seed", "18446744073709551616", "--midi", path("out.mid")}, "too large: the seed is " + seedRange},
      {{"--seed", "99999999999999999999", "--midi", path("out.mid")}, "too large: the seed is " + seedRange},
      {{"--seed", "-1", "--midi", path("out.mid")}, "-1 is not " + seedRange},
      {{"--seed", "abc", "--midi", path("out.mid")}, "abc is not " + seedRange},
      {{"--seed", "1", "--wav", path("out.wav"), "--samples", path("no-set")},
       "does not exist: " + path("no-set")},
      {{"--seed", "1", "--wav", path("out.wav"), "--soundfont", path("no.sf2")},
       "does not exist: " + path("no.sf2")},
      {{"render", path("short.json"), "--wav", path("out.wav"), "--samples", path("no-set")},
       "does not exist"},
  };
  for (const Case& c : cases) {
    const std::size_t before = entries();
    const Result r = runWith(c.args);
    EXPECT_EQ(r.status, kBadArgument) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("riffgen: ")) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(entries(), before) << "output left behind for " << c.message;
  }
}

TEST_F(RiffgenFiles, TheBoundsThemselvesAreAccepted) {
  write("full.json", paddedRiff(std::size_t{1} << 20));  // exactly 1 MiB
  const Result r = runWith({"render", path("full.json"), "--midi", path("out.mid")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(path("out.mid")));
  const Result largest = runWith({"--json", "--seed", "18446744073709551615"});
  EXPECT_EQ(largest.status, 0) << largest.err;
  EXPECT_NE(largest.out, runWith({"--json", "--seed", "18446744073709551614"}).out);
  EXPECT_EQ(runWith({"--json", "--seed", "0"}).status, 0);
}

// Standard output on a full disk or a closed pipe: every write fails.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// riffgen share with the storage settings of the environment: none (the files go to a folder
// of the documents), half of them, and a bucket that cannot be reached.
TEST_F(RiffgenFiles, ShareReportsThePagesAddressOrOneLineForWhatWentWrong) {
  for (const char* name : {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_REGION", "AWS_DEFAULT_REGION",
                           "AWS_ENDPOINT_URL_S3", "AWS_ENDPOINT_URL", "RIFFGEN_S3_BUCKET"}) {
    ::unsetenv(name);
  }
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (dir / "documents").c_str(), 1);
  write("riff.json", nlohmann::json::parse(runWith({"--json", "--seed", "4"}).out)["riff"].dump());

  const Result local = runWith({"share", path("riff.json")});
  ASSERT_EQ(local.status, 0) << local.err;
  ASSERT_EQ(lines(local.out).size(), 1u);
  const std::string address = lines(local.out)[0];
  const std::string prefix = "file://" + (dir / "documents").string() + "/riffgen%20shares/";
  ASSERT_TRUE(address.starts_with(prefix) && address.ends_with(".html")) << address;
  const std::string number = address.substr(prefix.size(), address.size() - prefix.size() - 5);
  EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "riffgen shares" / (number + ".mid")));
  EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "riffgen shares" / (number + ".html")));

  ::setenv("AWS_ACCESS_KEY_ID", "AKIDCLITEST", 1);
  const Result half = runWith({"share", path("riff.json")});
  EXPECT_EQ(half.status, kBadArgument);
  EXPECT_EQ(half.out, "");
  EXPECT_EQ(lines(half.err).size(), 1u) << half.err;
  EXPECT_TRUE(half.err.starts_with("riffgen: storage settings: ")) << half.err;

  // A port nothing listens on: the upload fails and says how, without the secret.
  ::setenv("AWS_SECRET_ACCESS_KEY", "cli-test-secret-never-printed", 1);
  ::setenv("AWS_REGION", "us-east-1", 1);
  ::setenv("RIFFGEN_S3_BUCKET", "riffs", 1);
  ::setenv("AWS_ENDPOINT_URL_S3", "http://127.0.0.1:9", 1);
  const Result refused = runWith({"--seed", "4", "--share"});
  EXPECT_EQ(refused.status, kFailure);
  EXPECT_EQ(lines(refused.out).size(), 8u);  // the riff's title and tab, and no address
  EXPECT_NE(refused.err.find(": upload failed: CouldNotConnect: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(": upload failed the same way (CouldNotConnect)"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("cli-test-secret-never-printed"), std::string::npos);
}

TEST(Riffgen, AnOutputThatCannotBeWrittenGetsOneLineAndStatusOne) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--seed", "1", "--count", "3"}, {"--json", "--seed", "1"}, {"--help"}}) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(run(args, out, err), kFailure) << args[0];
    const std::string said = err.str();
    EXPECT_TRUE(said.starts_with("riffgen: cannot write to standard output")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Every whole-number option says what it takes, whatever was wrong with the value.
TEST(Riffgen, AWholeNumberOptionSaysItTakesAWholeNumberFromItsBounds) {
  struct Case {
    std::vector<std::string> option;  // the option, after its subcommand if it has one
    std::string bounds, tooLarge;
  };
  const Case cases[] = {
      {{"--difficulty"}, "0 to 100", "101"},
      {{"--character"}, "0 to 100", "101"},
      {{"--rhythm"}, "0 to 100", "101"},
      {{"--repetition"}, "0 to 100", "101"},
      {{"--texture"}, "0 to 100", "101"},
      {{"--count"}, "1 to 100000000", "100000001"},
      {{"--counter"}, "1 to 1000000000", "99999999999999999999"},
      {{"play", "--loop"}, "0 to 1000", "1001"},
      {{"play", "--speed"}, "50 to 100", "49"},
  };
  for (const Case& c : cases) {
    for (const std::string& value : {std::string("50.0"), std::string("abc"), std::string("1e2"),
                                     std::string("+5"), std::string(" 7"), c.tooLarge}) {
      std::vector<std::string> args = c.option;
      args.push_back(value);
      const Result r = runWith(args);
      EXPECT_EQ(r.status, kBadArgument) << c.option.back() << " " << value;
      EXPECT_EQ(r.err, "riffgen: " + c.option.back() + ": " + value + " is not a whole number from " +
                           c.bounds + " (see riffgen --help)\n");
    }
  }
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// "-" as a file option puts that file, and nothing else, on standard output; "-" as a riff reads
// it from standard input.
TEST_F(RiffgenFiles, ADashIsStandardOutputForAFileAndStandardInputForARiff) {
  const std::string line = runWith({"--json", "--seed", "6"}).out;
  for (const char* option : {"--midi", "--midi-full", "--musicxml"}) {
    SCOPED_TRACE(option);
    const Result toFile = runWith({"--seed", "6", option, path("riff.out")});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const std::string bytes = fileBytes(path("riff.out"));
    ASSERT_FALSE(bytes.empty());

    const Result toOut = runWith({"--seed", "6", option, "-"});
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    EXPECT_EQ(toOut.out, bytes);  // no tab around it
    EXPECT_EQ(toOut.err, "");
    const Result fromIn = runWith({"render", "-", option, "-"}, line);
    EXPECT_EQ(fromIn.status, 0) << fromIn.err;
    EXPECT_EQ(fromIn.out, bytes);
    const Result both = runWith({"render", "-", option, path("again.out")}, line);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(fileBytes(path("again.out")), bytes);
  }
  const Result empty = runWith({"render", "-", "--midi", path("x.mid")}, "");
  EXPECT_EQ(empty.status, kBadArgument);
  EXPECT_TRUE(empty.err.starts_with("riffgen: standard input: is not JSON")) << empty.err;
}

// An output that cannot be written is a failure of the run (status 1), not a bad argument, and
// its line gives the system's reason; what can be written straight through (a pipe with a
// reader, a device) is, and stays what it was.
TEST_F(RiffgenFiles, OutputsThatCannotBeWrittenSayWhyAndGiveStatusOne) {
  const bool root = ::geteuid() == 0;
  write("kept.mid", "kept");
  ASSERT_EQ(::chmod(path("kept.mid").c_str(), 0444), 0);
  if (root) {
    ASSERT_EQ(::mknod(path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  }
  struct Case {
    std::string target;
    std::string reason;
    bool needsRoot = false;
  };
  const Case cases[] = {
      {path("no-folder/out.mid"), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {path("kept.mid"), "Permission denied"},
      {path(std::string(300, 'n')), "File name too long"},
      {path("kept.mid/out.mid"), "Not a directory"},
      {path("full"), "No space left on device", true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !root) {
      std::cout << "skipped a full device: only root may make a device node\n";
      continue;
    }
    for (const char* option : {"--midi", "--musicxml"}) {
      const Result r = runWith({"--seed", "6", option, c.target});
      EXPECT_EQ(r.status, kFailure) << c.reason;
      EXPECT_EQ(r.err, "riffgen: cannot write " + c.target + ": " + c.reason + "\n");
      if (!c.needsRoot) {
        EXPECT_EQ(r.out, "");  // found before anything is composed
      }
    }
  }
  EXPECT_EQ(fileBytes(path("kept.mid")), "kept");
  if (root) {
    EXPECT_TRUE(std::filesystem::is_character_file(path("full")));
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir))  // no temporary file left
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

  // A named pipe with a reader gets the file and stays a pipe.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = fileBytes(path("pipe")); });
  const Result piped = runWith({"--seed", "6", "--midi", path("pipe")});
  reader.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(received, runWith({"--seed", "6", "--midi", "-"}).out);
  EXPECT_TRUE(std::filesystem::is_fifo(path("pipe")));
}

// --code adds the code to each JSON line, render prints the code of what it reads, and render
// with no file option prints the riff's tab: one riff, the same code and tab every way.
TEST(Riffgen, TheCodeAndTheTabOfARiffWhereverItComesFrom) {
  const Result tab = runWith({"--seed", "8", "--code"});
  ASSERT_EQ(tab.status, 0) << tab.err;
  const std::vector<std::string> tabLines = lines(tab.out);
  ASSERT_EQ(tabLines.size(), 9u);  // title, seven tab lines, the code
  const std::string code = tabLines.back();
  const std::vector<std::string> staff(tabLines.begin() + 1, tabLines.end() - 1);

  const Result json = runWith({"--seed", "8", "--code", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto line = nlohmann::json::parse(json.out);
  EXPECT_EQ(line["code"], code);
  EXPECT_EQ(runWith({"--seed", "8", "--json"}).out.find("\"code\""), std::string::npos);

  const Result fromCode = runWith({"render", code});
  ASSERT_EQ(fromCode.status, 0) << fromCode.err;
  std::vector<std::string> shown = lines(fromCode.out);
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0], "Riff: " + std::to_string(line["riff"][0]["tempo"].get<int>()) + " bpm");
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), staff);

  // A file that cannot be written is found before anything is printed.
  const Result unwritable = runWith({"render", "-", "--code", "--midi", "no-such-folder/riff.mid"}, json.out);
  EXPECT_EQ(unwritable.status, kFailure);
  EXPECT_EQ(unwritable.out, "");
  const Result printed = runWith({"render", "-", "--code"}, json.out);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(lines(printed.out).back(), code);
}

// The lines of --json are written straight out: byte for byte what nlohmann's dump() gives for
// the same keys, over riffs of every kind the sliders and the tour of the first creates make.
TEST(Riffgen, JsonLinesAreTheBytesNlohmannWrites) {
  const auto reference = [](int counter, const Generator& g, const Riff& riff, const std::string& code) {
    nlohmann::ordered_json line;
    line["counter"] = counter;
    line["style"] = g.style().inOrder();
    line["label"] = std::string(name(g.lastLabel()));
    line["param"] = g.param();
    line["riff"] = toJson(riff);
    if (!code.empty()) line["code"] = code;
    return line.dump();
  };
  int compared = 0;
  for (const std::uint64_t seed : {1u, 2u, 77u}) {
    for (const std::optional<int> slider :
         {std::optional<int>(), std::optional<int>(0), std::optional<int>(100)}) {
      Random rng(seed);
      Generator generator(rng, nullConsole());
      Sliders sliders;
      for (std::size_t i = 0; i < kSliderCount; ++i) {
        if (slider) sliders[i] = Slider{true, (*slider + static_cast<int>(i) * 37) % 101};
      }
      for (int counter = 1; counter <= 20; ++counter) {
        const Riff& riff = generator.createNotes(sliders, counter);
        const std::string code = counter % 2 == 0 ? riffCode(riff) : std::string();
        std::string fast;
        cli::appendJsonLine(fast, {counter, generator.style().inOrder(), name(generator.lastLabel()),
                                   generator.param(), riff, code});
        ASSERT_EQ(fast, reference(counter, generator, riff, code))
            << "seed " << seed << " counter " << counter;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 180);

  // Numbers and strings no composed riff holds: how dump() writes doubles and escapes text.
  Param odd;
  odd.RNGnn = 0.1;
  odd.RNGnc = 1e21;
  odd.RNGcn = -0.0;
  odd.RNGcc = 5e-324;
  odd.powChrd8th = 1.0 / 3;
  odd.crotchetPowChrd = 123456789.0;
  odd.bendChance = std::numeric_limits<double>::quiet_NaN();
  const Riff riff{{{kMuted, 25}, {52, 33}, {-1, 1600}}, 180, 2, 4};
  const std::string label = "quote \" backslash \\ tab \t bell \x07 del \x7f \xc3\xa9";
  std::string fast;
  cli::appendJsonLine(fast, {-3, {0, 100, 5, 6, 7}, label, odd, riff, "rg1-x"});
  nlohmann::ordered_json line;
  line["counter"] = -3;
  line["style"] = PerSlider<int>{0, 100, 5, 6, 7};
  line["label"] = label;
  line["param"] = odd;
  line["riff"] = toJson(riff);
  line["code"] = "rg1-x";
  EXPECT_EQ(fast, line.dump());
}

TEST(Riffgen, HelpExplainsEveryOption) {
  const Result r = runWith({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option :
       {"--difficulty", "--character", "--rhythm", "--repetition", "--texture", "--count", "--counter",
        "--seed", "--json", "--midi", "--wav", "--samples", "--soundfont", "render"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace riff::cli
