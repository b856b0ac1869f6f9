#include "cli/riffgen.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_folder.h"

namespace riff::cli {
namespace {

struct Result {
  int status;
  std::string out, err;
};

Result runWith(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = run(args, out, err);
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
      {{"render", path("short.json")}, "say what to write with --midi"},
      {{"render", dir.string(), "--midi", path("out.mid")}, "a folder, not a riff file"},
      {{"render", "/dev/zero", "--midi", path("out.mid")}, "/dev/zero: not a regular file"},
      {{"render", path("huge.json"), "--midi", path("out.mid")}, "more than 1 MiB"},
      {{"--seed", "1", "--midi", path("no-folder/out.mid")}, "cannot write"},
      {{"--seed", "1", "--wav", dir.string()}, "it is a folder"},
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
