/*
 * Runs the riffgen command line inside the test process: argument lists go to run() through
 * runWith, with string streams in place of the standard ones, and the status, output and error
 * text that come back are checked. Expected results come from golden files, from the library
 * functions behind the command (midiBytes, asciiTab, riffCode and others), or from the same riff
 * taken by a second route. Tests that need files use the RiffgenFiles fixture, whose temporary
 * folder holds their inputs and outputs. Seeds tie the steps together, since the same seed and
 * sliders must give the same riff in each run. Environment variables are shared by the whole
 * process, so tests that depend on them set or clear them before calling run().
 */
#include "cli/riffgen.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/console.h"
#include "base/random.h"
#include "cli/json_line.h"
#include "export/midi.h"
#include "export/midi_full.h"
#include "export/musicxml.h"
#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "generator/riff_code.h"
#include "generator/tuning.h"
#include "render/sample_set.h"
#include "render/tuning_sets.h"
#include "render/wav.h"
#include "support/temp_folder.h"

namespace riff::cli {
namespace {

// What one run left behind. The two streams are kept apart so that a test can demand that one of
// them is empty while it reads the other.
struct Result {
  int status;
  std::string out, err;
};

// `input` becomes the run's standard input. By default it is empty, so a command that reads "-"
// meets the end of its input at once instead of waiting for a terminal.
Result runWith(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = run(args, in, out, err);
  return {status, out.str(), err.str()};
}

// std::getline drops the line ends, and a final newline adds no empty element: "a\n\nb\n" gives
// "a", "" and "b". Empty text gives an empty vector, so callers make sure there was output before
// they use back() or index 0.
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
  // Each riff takes 8 lines, a title and seven of tab, and one more line separates neighbours: 3 *
  // 8 + 2 = 26.
  ASSERT_EQ(out.size(), 3u * 8 + 2);
  for (int k = 0; k < 3; ++k) {
    const int at = k * 9;
    EXPECT_TRUE(out[at].starts_with("Riff " + std::to_string(k + 1) + ": ")) << out[at];
    // Only the first six tab lines must open with a bar; the seventh is held to the common width
    // alone, by the next check.
    for (int l = 1; l <= 6; ++l) EXPECT_EQ(out[at + l].front(), '|');
    for (int l = 2; l <= 7; ++l) EXPECT_EQ(out[at + l].size(), out[at + 1].size());
  }
  EXPECT_EQ(r.err, "");
}

TEST(Riffgen, JsonLinesAreReproducibleAndCarryTheSliders) {
  const std::vector<std::string> args = {"--json",    "--seed", "1",         "--count", "3",
                                         "--texture", "100",    "--counter", "20"};
  // Two separate runs with equal arguments: nothing but the seed and the sliders may influence the
  // output, so a clock or leftover state would show up as a difference.
  const Result a = runWith(args), b = runWith(args);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  const auto out = lines(a.out);
  ASSERT_EQ(out.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const auto j = nlohmann::json::parse(out[k]);
    // --counter sets the number of the first riff and each further riff adds one: 20, 21, 22.
    EXPECT_EQ(j["counter"], 20 + k);
    ASSERT_EQ(j["style"].size(), 5u);
    // The style array follows the fixed order of the sliders, with texture last, at index 4.
    EXPECT_EQ(j["style"][4], 100);
    EXPECT_TRUE(j["label"].is_string());
    // The tempo appears both among the parameters and on the first note, and the two must agree.
    EXPECT_EQ(j["param"]["tempo"], j["riff"][0]["tempo"]);
    double beats = 0;
    for (const auto& e : j["riff"]) beats += e["sleep"].get<double>();
    // Sleeps are lengths in beats, and four bars of four make 16. The tolerance allows for
    // rounding when many doubles are added.
    EXPECT_NEAR(beats, 16, 1e-9);
    EXPECT_EQ(j["riff"][0]["repeats"], 1);
    EXPECT_EQ(j["riff"][0]["bars"], 4);
    // Tempo, repeats and bars belong to the whole riff, so the first note carries them and the
    // second has no tempo.
    EXPECT_FALSE(j["riff"][1].contains("tempo"));
  }
  // Guards against a seed that is ignored: constant output would pass the comparison of equal runs
  // above.
  EXPECT_NE(runWith({"--json", "--seed", "2"}).out, runWith({"--json", "--seed", "1"}).out);
}

TEST(Riffgen, TheCounterStartsAtOneAndTheTourAppliesToTheFirstCreates) {
  // No slider and no counter is given, so the values checked below are those the program picks by
  // itself for riff number 1.
  const auto j = nlohmann::json::parse(runWith({"--json", "--seed", "9"}).out);
  EXPECT_EQ(j["counter"], 1);
  EXPECT_EQ(j["style"][0], 75);  // the first create's Difficulty
  EXPECT_EQ(j["style"][2], 50);
  EXPECT_EQ(j["style"][4], 80);
}

std::string readFile(const std::string& name) {
  // RIFF_TEST_DATA_DIR is a macro that must come from the build. A file that cannot be opened
  // yields an empty string rather than an error, which is why the golden test checks for empty
  // text first.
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
  // The whole text is compared, line ends included, so a change to the random draws, to the order
  // of keys or to the way numbers are written shows here even if the riffs still sound the same.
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
    // The streamed args[0] names the failing option, since all the cases share this one loop.
    EXPECT_EQ(r.status, kBadArgument) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    // Counting newlines proves two things at once: the message is a single line, and that line is
    // ended.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("riffgen: ")) << r.err;
  }
}

// The fixture for tests that work with files. TempFolderTest supplies the folder `dir` and the
// entry count that expectRefused compares.
class RiffgenFiles : public test::TempFolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a following run opens it. The string is written by its length, so zero bytes in it survive.
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  // `args` refused as a bad argument: status 2, nothing on standard output, one line on standard
  // error saying `message`, and nothing left behind in the folder.
  void expectRefused(const std::vector<std::string>& args, const std::string& message) const {
    // Taken before the run because many tests have already written their inputs here. A partial
    // output or a forgotten temporary file would raise the count afterwards.
    const std::size_t before = entries();
    const Result r = runWith(args);
    EXPECT_EQ(r.status, kBadArgument) << message;
    EXPECT_EQ(r.out, "") << message;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("riffgen: ")) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(entries(), before) << "output left behind for " << message;
  }
};

TEST_F(RiffgenFiles, WritesTheLastRiffsMidiAndRendersARiffFileToTheSameBytes) {
  const Result made = runWith({"--seed", "4", "--count", "2", "--json", "--midi", path("riff.mid"),
                               "--midi-full", path("full.mid"), "--musicxml", path("riff.musicxml")});
  ASSERT_EQ(made.status, 0) << made.err;
  // With --count 2 the file options keep the last riff only, so the matching JSON is the last line
  // and not the first.
  const auto last = lines(made.out).back();
  write("last.json", last);                                         // a line of riffgen --json
  write("list.json", nlohmann::json::parse(last)["riff"].dump(2));  // the riff note list itself
  // render accepts both shapes, the whole JSON object and the bare array of notes. The again files
  // are overwritten in the second round, so each input is compared on its own output.
  for (const char* input : {"last.json", "list.json"}) {
    const Result r = runWith({"render", path(input), "--midi", path("again.mid"), "--midi-full",
                              path("again-full.mid"), "--musicxml", path("again.musicxml")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [first, second] :
         {std::pair{"riff.mid", "again.mid"}, std::pair{"full.mid", "again-full.mid"},
          std::pair{"riff.musicxml", "again.musicxml"}}) {
      std::ifstream a(path(first), std::ios::binary), b(path(second), std::ios::binary);
      // Streambuf iterators copy raw bytes; formatted reading would skip whitespace and corrupt
      // the comparison.
      const std::string x((std::istreambuf_iterator<char>(a)), {}),
          y((std::istreambuf_iterator<char>(b)), {});
      // Two missing files would both read as empty and compare equal, so the first must be shown
      // to hold something.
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
  // The code takes the place of the file name, with no file of that name in sight, so the riff can
  // only come from the text itself.
  const Result r = runWith({"render", code, "--midi", path("again.mid")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream a(path("riff.mid"), std::ios::binary), b(path("again.mid"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(a)), {}),
            std::string((std::istreambuf_iterator<char>(b)), {}));
  std::string damaged = code;
  // Index 10 lies past the four characters of "rg1-", so the prefix stays valid and the content is
  // what changes. Choosing between A and B guarantees a different character whatever stood there.
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  // Three kinds of damage: one character altered, the last six cut off, and another version number
  // in front of the same content, since substr(4) removes exactly "rg1-".
  for (const std::string& bad : {damaged, code.substr(0, code.size() - 6), "rg9-" + code.substr(4)}) {
    const Result refused = runWith({"render", bad, "--midi", path("bad.mid")});
    EXPECT_EQ(refused.status, kBadArgument) << bad;
    EXPECT_EQ(lines(refused.err).size(), 1u) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("riffgen: ")) << refused.err;
    // The code must be decoded in full before the output is opened, otherwise a refused riff would
    // leave an empty or partial file.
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
  // Three ways a code gets changed on its way: a capitalised prefix inside quotes with a full
  // stop, a line break after 20 characters between backticks, and a web address that ends in the
  // code.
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
  // Seed 5's riff goes into a file whose name is the code of seed 4's, so the resulting MIDI tells
  // which of the two was read.
  write(code, lines(other.out).back());
  // This path ends in a slash and the code, much like the web address above, so only the existence
  // of the file makes render read it as a file.
  const Result r = runWith({"render", path(code), "--midi", path("file.mid")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bytes("file.mid"), bytes("other.mid"));
}

// A riff note list riffgen composed, padded with spaces to `bytes`.
std::string paddedRiff(std::size_t bytes) {
  const std::string line = runWith({"--json", "--seed", "4"}).out;
  std::string text = nlohmann::json::parse(line)["riff"].dump();
  // JSON allows spaces after the value, so the text keeps its meaning at the new size. resize
  // would cut a text longer than `bytes`, so the size asked for must exceed the riff's own length;
  // both callers pass 1 MiB or more.
  text.resize(bytes, ' ');
  return text;
}

TEST_F(RiffgenFiles, BadRiffFilesAndUnwritablePathsGetOneLineAndNoOutput) {
  write("text.json", "this is not json");
  write("object.json", R"({"note": 52})");
  write("short.json", R"([{"note": 52, "sleep": 0.5, "tempo": 120}])");
  write("code.json", nlohmann::json::parse(R"([{"note": 99, "sleep": 4, "tempo": 120}])").dump());
  // The length is given because the text holds zero bytes. Without it the string would end at the
  // first of them, after 8 of the 16 bytes.
  write("image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  write("huge.json", paddedRiff((std::size_t{1} << 20) + 1));  // a riff, but one byte over 1 MiB
  // 100 KB nesting a note 50,000 deep, which a recursive parser cannot survive.
  write("deep.json", std::string(50000, '[') + R"({"note": 52, "sleep": 4})" + std::string(50000, ']'));
  // Shared by the four seed cases, so a number too large, a negative one and a word are all
  // answered with the same range. The first of them, 18446744073709551616, is 2^64, one above the
  // largest seed.
  const std::string seedRange = "a whole number from 0 to 2^64 - 1";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is a fragment to be found somewhere in the error line. Several cases give
  // short.json, itself a bad riff, along with a bad option and expect the option's message: an
  // empty --wav path, a clash over "-" or a missing sample folder is reported before the riff's
  // length is.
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
  // expectRefused also compares the folder's entries, so each case proves that neither out.mid nor
  // out.wav was started.
  for (const Case& c : cases) expectRefused(c.args, c.message);
}

TEST_F(RiffgenFiles, TheBoundsThemselvesAreAccepted) {
  // 1 << 20 is 1048576 bytes; together with huge.json, which has one byte more, this pins the
  // limit from both sides.
  write("full.json", paddedRiff(std::size_t{1} << 20));  // exactly 1 MiB
  const Result r = runWith({"render", path("full.json"), "--midi", path("out.mid")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(path("out.mid")));
  // The largest 64-bit seed, 2^64 - 1. Its neighbour must give another riff: a seed passed through
  // a double would round both to 2^64 and make them the same.
  const Result largest = runWith({"--json", "--seed", "18446744073709551615"});
  EXPECT_EQ(largest.status, 0) << largest.err;
  EXPECT_NE(largest.out, runWith({"--json", "--seed", "18446744073709551614"}).out);
  EXPECT_EQ(runWith({"--json", "--seed", "0"}).status, 0);
}

// Standard output on a full disk or a closed pipe: every write fails.
class RefusingBuffer : public std::streambuf {
 protected:
  // This buffer never sets up a put area, so each single character comes here, and returning eof
  // makes the stream set its bad state.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Blocks of text come this way. Reporting 0 characters taken, fewer than asked, is how a
  // streambuf tells the stream that the write failed.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// riffgen share with the storage settings of the environment: none (the files go to a folder
// of the documents), half of them, and a bucket that cannot be reached.
TEST_F(RiffgenFiles, ShareReportsThePagesAddressOrOneLineForWhatWentWrong) {
  // Cleared first so that the storage settings of the machine running the test cannot send a share
  // to a real bucket. The home, configuration and documents folders are then pointed into the
  // temporary folder, where the local shares land.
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
  // The folder's name contains a space, written as %20 in the address but as a plain space in the
  // paths on disk checked below.
  const std::string prefix = "file://" + (dir / "documents").string() + "/riffgen%20shares/";
  ASSERT_TRUE(address.starts_with(prefix) && address.ends_with(".html")) << address;
  // What is left after removing the prefix and the five characters of ".html" is the name that the
  // page and its MIDI file have in common.
  const std::string number = address.substr(prefix.size(), address.size() - prefix.size() - 5);
  EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "riffgen shares" / (number + ".mid")));
  EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "riffgen shares" / (number + ".html")));

  // A riff shared in a tuning is shared as its MIDI file in that tuning: from a line that carries
  // it, and composed with --tuning.
  const Tuning dropC = *parseTuning("drop-c").tuning;
  const std::string line = runWith({"--json", "--seed", "4", "--tuning", "drop-c"}).out;
  write("line.json", line);
  // The notes without their tuning; the tuning is handed to midiBytes separately, which makes the
  // expected file independent of how share reads it.
  const Riff riff = riffFromJson(nlohmann::json::parse(line)["riff"]);
  const std::string dropCMidi = [&] {
    const std::vector<std::uint8_t> bytes = midiBytes(riff, dropC);
    return std::string(bytes.begin(), bytes.end());
  }();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"share", path("line.json")}, {"--seed", "4", "--tuning", "drop-c", "--share"}}) {
    const Result tuned = runWith(args);
    ASSERT_EQ(tuned.status, 0) << tuned.err;
    // With --share the riff's tab is printed before the address, so the address is the last line.
    // The share command prints it alone, and back() fits both.
    const std::string page = lines(tuned.out).back();
    const std::string n = page.substr(prefix.size(), page.size() - prefix.size() - 5);
    std::ifstream midi(dir / "documents" / "riffgen shares" / (n + ".mid"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(midi), {}), dropCMidi) << args[0];
  }

  ::setenv("AWS_ACCESS_KEY_ID", "AKIDCLITEST", 1);
  // One key without the rest is a mistake in the settings. It must be reported, not taken as a
  // wish for the local folder used when none is set.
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
  // The settings are complete now, so the trouble lies in the run and not in what was asked: the
  // status is kFailure where the half-set case gave kBadArgument.
  const Result refused = runWith({"--seed", "4", "--share"});
  EXPECT_EQ(refused.status, kFailure);
  EXPECT_EQ(lines(refused.out).size(), 8u);  // the riff's title and tab, and no address
  // The reason is spelled out for one failed upload, and the other refers back to it, so the same
  // long explanation does not appear twice.
  EXPECT_NE(refused.err.find(": upload failed: CouldNotConnect: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(": upload failed the same way (CouldNotConnect)"), std::string::npos)
      << refused.err;
  // The secret is searched for in the whole error text, since the connection's own message is
  // passed on to the user.
  EXPECT_EQ(refused.err.find("cli-test-secret-never-printed"), std::string::npos);
}

TEST(Riffgen, AnOutputThatCannotBeWrittenGetsOneLineAndStatusOne) {
  // One case for each kind of printing: tabs, JSON lines and the help text.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--seed", "1", "--count", "3"}, {"--json", "--seed", "1"}, {"--help"}}) {
    RefusingBuffer refusing;
    // Made anew in each round because an ostream keeps its failed state once a write has been
    // refused.
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(run(args, out, err), kFailure) << args[0];
    const std::string said = err.str();
    EXPECT_TRUE(said.starts_with("riffgen: cannot write to standard output")) << said;
    // The first case composes three riffs, yet the failure must be told once and not for each
    // riff.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Every whole-number option says what it takes, whatever was wrong with the value.
TEST(Riffgen, AWholeNumberOptionSaysItTakesAWholeNumberFromItsBounds) {
  struct Case {
    std::vector<std::string> option;  // the option, after its subcommand if it has one
    std::string bounds, tooLarge;
  };
  // Each row has the option, the bounds as the message words them, and a whole number outside
  // them. For --speed that number is 49, below the lower bound; for --counter it is too large even
  // for 64 bits and must still get the ordinary message.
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
    // Several of these would pass a lenient parser: std::stoi reads "50.0" as 50, "1e2" as 1, and
    // accepts "+5" and " 7". Nine options with six values each make 54 runs.
    for (const std::string& value : {std::string("50.0"), std::string("abc"), std::string("1e2"),
                                     std::string("+5"), std::string(" 7"), c.tooLarge}) {
      std::vector<std::string> args = c.option;
      args.push_back(value);
      const Result r = runWith(args);
      EXPECT_EQ(r.status, kBadArgument) << c.option.back() << " " << value;
      // The last element of `option` is the option's own name, so a subcommand stays out of the
      // message. For play --loop 1001 the line reads "riffgen: --loop: 1001 is not a whole number
      // from 0 to 1000 (see riffgen --help)".
      EXPECT_EQ(r.err, "riffgen: " + c.option.back() + ": " + value + " is not a whole number from " +
                           c.bounds + " (see riffgen --help)\n");
    }
  }
}

std::string fileBytes(const std::filesystem::path& path) {
  // Reads to the end of the input. For a regular file that is its size; for a named pipe it is the
  // moment the writer closes its end, which the pipe test relies on.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// "-" as a file option puts that file, and nothing else, on standard output; "-" as a riff reads
// it from standard input.
TEST_F(RiffgenFiles, ADashIsStandardOutputForAFileAndStandardInputForARiff) {
  // The JSON line of the same seed serves as standard input below, so all four routes, composed or
  // read, to a file or to standard output, must give the same bytes.
  const std::string line = runWith({"--json", "--seed", "6"}).out;
  for (const char* option : {"--midi", "--midi-full", "--musicxml"}) {
    SCOPED_TRACE(option);
    const Result toFile = runWith({"--seed", "6", option, path("riff.out")});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const std::string bytes = fileBytes(path("riff.out"));
    ASSERT_FALSE(bytes.empty());

    const Result toOut = runWith({"--seed", "6", option, "-"});
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    // An exact comparison, so even a trailing newline added after the file's own bytes would fail.
    EXPECT_EQ(toOut.out, bytes);  // no tab around it
    EXPECT_EQ(toOut.err, "");
    const Result fromIn = runWith({"render", "-", option, "-"}, line);
    EXPECT_EQ(fromIn.status, 0) << fromIn.err;
    EXPECT_EQ(fromIn.out, bytes);
    const Result both = runWith({"render", "-", option, path("again.out")}, line);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(fileBytes(path("again.out")), bytes);
  }
  // Empty input is treated as a riff that is not JSON, a bad argument, and the message says
  // "standard input" where a file's path would stand.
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
    // Device 1, 7 is Linux's /dev/full, which fails each write with "No space left on device". It
    // gets a node of its own here, so a run that replaced its target would not touch the system's.
    ASSERT_EQ(::mknod(path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  }
  struct Case {
    std::string target;
    std::string reason;
    bool needsRoot = false;
  };
  // The targets cover a missing folder, a folder itself, a read-only file, a name of 300
  // characters where Linux file systems commonly allow 255, and a path that uses a file as a
  // folder.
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
      // Only this row is passed over; skipping with GTEST_SKIP would have ended the test and lost
      // the checks after the loop.
      continue;
    }
    for (const char* option : {"--midi", "--musicxml"}) {
      const Result r = runWith({"--seed", "6", option, c.target});
      EXPECT_EQ(r.status, kFailure) << c.reason;
      EXPECT_EQ(r.err, "riffgen: cannot write " + c.target + ": " + c.reason + "\n");
      // A full device opens without complaint and fails only when written to, by which time the
      // tab may have been printed, so its standard output is not checked.
      if (!c.needsRoot) {
        EXPECT_EQ(r.out, "");  // found before anything is composed
      }
    }
  }
  // The refused runs must have left the old content in place, neither truncated nor replaced.
  EXPECT_EQ(fileBytes(path("kept.mid")), "kept");
  if (root) {
    // Writing a temporary file and renaming it over the target would have turned the device into a
    // regular file.
    EXPECT_TRUE(std::filesystem::is_character_file(path("full")));
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir))  // no temporary file left
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

  // A named pipe with a reader gets the file and stays a pipe.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  // Opening a named pipe for reading blocks until a writer opens it, so the reader needs its own
  // thread; on this one the test would never reach the run that writes.
  std::thread reader([&] { received = fileBytes(path("pipe")); });
  const Result piped = runWith({"--seed", "6", "--midi", path("pipe")});
  // Joined before `received` is looked at, since the thread writes to it until the pipe is closed.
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
  // Leaves out the title at the front and the code at the back, because render prints a different
  // title above the same seven lines.
  const std::vector<std::string> staff(tabLines.begin() + 1, tabLines.end() - 1);

  const Result json = runWith({"--seed", "8", "--code", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto line = nlohmann::json::parse(json.out);
  EXPECT_EQ(line["code"], code);
  // The key must be absent without --code, not present and empty.
  EXPECT_EQ(runWith({"--seed", "8", "--json"}).out.find("\"code\""), std::string::npos);

  const Result fromCode = runWith({"render", code});
  ASSERT_EQ(fromCode.status, 0) << fromCode.err;
  std::vector<std::string> shown = lines(fromCode.out);
  ASSERT_EQ(shown.size(), 8u);
  // A riff that is read back has no number or label, so its title is made from the tempo alone,
  // which the first note holds.
  EXPECT_EQ(shown[0], "Riff: " + std::to_string(line["riff"][0]["tempo"].get<int>()) + " bpm");
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), staff);

  // A file that cannot be written is found before anything is printed.
  const Result unwritable = runWith({"render", "-", "--code", "--midi", "no-such-folder/riff.mid"}, json.out);
  EXPECT_EQ(unwritable.status, kFailure);
  // Standard output is empty although --code was asked for: the target must be checked before the
  // code is printed.
  EXPECT_EQ(unwritable.out, "");
  const Result printed = runWith({"render", "-", "--code"}, json.out);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(lines(printed.out).back(), code);
}

// The lines of --json are written straight out: byte for byte what nlohmann's dump() gives for
// the same keys, over riffs of every kind the sliders and the tour of the first creates make.
TEST(Riffgen, JsonLinesAreTheBytesNlohmannWrites) {
  // Builds the expected line with ordered_json, which keeps keys in the order of insertion; the
  // plain json type would sort them and put "label" ahead of "style". An empty tuning or code
  // leaves its key out.
  const auto reference = [](int counter, const Generator& g, const Riff& riff, const std::string& code,
                            const std::string& tuning) {
    nlohmann::ordered_json line;
    line["counter"] = counter;
    line["style"] = g.style().inOrder();
    line["label"] = std::string(name(g.lastLabel()));
    line["param"] = g.param();
    line["riff"] = toJson(riff);
    if (!tuning.empty()) line["tuning"] = tuning;
    if (!code.empty()) line["code"] = code;
    return line.dump();
  };
  int compared = 0;
  // Three seeds, three slider settings and 20 riffs each give 3 * 3 * 20 = 180 comparisons, the
  // total checked after the loops.
  for (const std::uint64_t seed : {1u, 2u, 77u}) {
    for (const std::optional<int> slider :
         {std::optional<int>(), std::optional<int>(0), std::optional<int>(100)}) {
      Random rng(seed);
      Generator generator(rng, nullConsole());
      Sliders sliders;
      for (std::size_t i = 0; i < kSliderCount; ++i) {
        // Spreads the sliders out while the remainder by 101 keeps them within 0 to 100. Starting
        // from 0 they are 0, 37, 74, 10 and 47; starting from 100 they are 100, 36, 73, 9 and 46.
        // Without a value the sliders stay as they were made.
        if (slider) sliders[i] = Slider{true, (*slider + static_cast<int>(i) * 37) % 101};
      }
      for (int counter = 1; counter <= 20; ++counter) {
        const Riff& riff = generator.createNotes(sliders, counter);
        // The code comes and goes every second riff and the tuning changes in a cycle of three, so
        // any six riffs in a row cover all six pairings of the two optional keys.
        const std::string code = counter % 2 == 0 ? riffCode(riff) : std::string();
        const std::string tuning = counter % 3 == 0   ? ""
                                   : counter % 3 == 1 ? "e-standard"
                                                      : "C# F# B E G# c#";
        std::string fast;
        cli::appendJsonLine(fast, {counter, generator.style().inOrder(), name(generator.lastLabel()),
                                   generator.param(), riff, code, tuning});
        ASSERT_EQ(fast, reference(counter, generator, riff, code, tuning))
            << "seed " << seed << " counter " << counter;
        ++compared;
      }
    }
  }
  // Proves that the loops really ran; a loop that compared nothing would otherwise pass.
  EXPECT_EQ(compared, 180);

  // Numbers and strings no composed riff holds: how dump() writes doubles and escapes text.
  Param odd;
  // Each value tests a rule for writing doubles: shortest digits for 0.1 and a third, an exponent
  // for 1e21, the sign of negative zero, the smallest positive double, and ".0" after a whole
  // number. NaN has no JSON form, and dump() writes null for it.
  odd.RNGnn = 0.1;
  odd.RNGnc = 1e21;
  odd.RNGcn = -0.0;
  odd.RNGcc = 5e-324;
  odd.powChrd8th = 1.0 / 3;
  odd.crotchetPowChrd = 123456789.0;
  odd.bendChance = std::numeric_limits<double>::quiet_NaN();
  const Riff riff{{{kMuted, 25}, {52, 33}, {-1, 1600}}, 180, 2, 4};
  // Mixes what JSON must escape (quote, backslash, tab and a control character) with bytes that
  // dump() passes through unchanged by default: DEL and a two-byte UTF-8 letter.
  const std::string label = "quote \" backslash \\ tab \t bell \x07 del \x7f \xc3\xa9";
  std::string fast;
  // The tuning is left out of the braces and so stays empty; the reference below has no "tuning"
  // key for the same reason.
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

// ---- Tunings

std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RiffgenTuning, TheListNamesEveryTuningAndItsNotesFromTheLowest) {
  const Result r = runWith({"--tuning", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), namedTunings().size());
  // Collects the column where each line's notes begin. A set keeps distinct values only, so a size
  // of 1 at the end means that they all line up.
  std::set<std::size_t> columns;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Tuning& t = namedTunings()[i];
    const std::string& line = out[i];
    ASSERT_TRUE(line.starts_with(t.name() + "  ")) << line;
    // The notes after the name, all in one column, read back as the tuning.
    const std::size_t column = line.find_first_not_of(' ', t.name().size());
    columns.insert(column);
    // Parsing the printed notes and comparing with the table's entry catches a wrong note or order
    // without a second list of tunings here.
    const TuningResult back = parseTuning(line.substr(column));
    ASSERT_TRUE(back) << line << ": " << back.problem;
    EXPECT_EQ(*back.tuning, t) << line;
  }
  EXPECT_EQ(columns.size(), 1u);
  EXPECT_EQ(out[8], "drop-c           C G C F A D");
}

TEST_F(RiffgenFiles, ATuningThatIsNoneGetsOneLineAndStatusTwo) {
  // A complete riff, one quarter note for each of kBeats beats, so that the tuning is the only
  // thing render, share and play can object to.
  const std::string code = riffCode(Riff{std::vector<NoteEvent>(kBeats, {kChug, kQuarter})});
  const Result line = runWith({"--json", "--seed", "2"});
  // One good line is changed three times and saved each time, so the three files differ only in
  // their tuning: an unknown name, a number instead of text, and strings that do not rise.
  nlohmann::json parsed = nlohmann::json::parse(line.out);
  parsed["tuning"] = "drop-z";
  write("unknown.json", parsed.dump());
  parsed["tuning"] = 7;
  write("number.json", parsed.dump());
  parsed["tuning"] = "E2 A2 D3 G3 B3 B3";
  write("unordered.json", parsed.dump());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A tuning read from a file is reported with the file's path and the key in front, whereas one
  // from --tuning is reported alone. The rows go through the composing form and through render,
  // share and play, which must all check it.
  const Case cases[] = {
      {{"--tuning", "nonsense"},
       "riffgen: unknown tuning \"nonsense\": give a tuning's name or its open strings"},
      {{"--tuning", ""}, "riffgen: unknown tuning \"\""},
      {{"--tuning", "E B G"}, "riffgen: a tuning has 6, 7 or 8 strings; \"E B G\" has 3"},
      {{"--tuning", "E2 A2 D3 G3 B3 B3"}, "do not rise from low to high: B3 is not above B3"},
      {{"--tuning", "C1 G1 C2 F2 A2 D3"}, "a tuning's lowest string lies from F1 to E2"},
      {{"--tuning", "E A D G B X"}, "\"X\" in \"E A D G B X\" is not a note"},
      {{"--seed", "1", "--tuning", "drop-z", "--midi", path("out.mid")}, "unknown tuning \"drop-z\""},
      {{"render", code, "--tuning", "drop-z"}, "unknown tuning"},
      {{"share", code, "--tuning", "drop-z"}, "unknown tuning"},
      {{"play", "--seed", "1", "--tuning", "drop-z"}, "unknown tuning"},
      {{"play", code, "--tuning", "drop-z"}, "unknown tuning"},
      {{"render", path("unknown.json")}, path("unknown.json") + ": \"tuning\": unknown tuning \"drop-z\""},
      {{"render", path("number.json")}, path("number.json") + ": \"tuning\" is 7, not a tuning's name"},
      {{"play", path("unordered.json")}, "\"tuning\": the strings of \"E2 A2 D3 G3 B3 B3\" do not rise"},
  };
  for (const Case& c : cases) expectRefused(c.args, c.message);
  EXPECT_FALSE(std::filesystem::exists(path("out.mid")));
  // An explicit tuning wins over the file's, which is then not read.
  EXPECT_EQ(runWith({"render", path("unknown.json"), "--tuning", "drop-c"}).status, 0);
}

// The tab, its title, the JSON line and the code of a riff composed for a tuning, and the same
// riff read back from each of them in that tuning.
TEST_F(RiffgenFiles, TheTabJsonAndCodeCarryTheTuningAndReadBackInIt) {
  const Result plain = runWith({"--seed", "3", "--code"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // E standard as before, named or not.
  EXPECT_EQ(runWith({"--seed", "3", "--code", "--tuning", "e-standard"}).out, plain.out);
  EXPECT_EQ(runWith({"--seed", "3", "--code", "--tuning", "E A D G B E"}).out, plain.out);
  const auto eLine = nlohmann::json::parse(runWith({"--seed", "3", "--json"}).out);
  EXPECT_EQ(eLine["tuning"], "e-standard");
  // One set of notes serves all the tunings below, because a tuning changes how a riff is written
  // down and not what is composed; the loop checks this against each JSON line.
  const Riff riff = riffFromJson(eLine["riff"]);

  struct Case {
    const char* given;
    const char* name;
    const char* title;  // what the title line ends with
  };
  // `name` is the form the program settles on: capitals are folded, strings that match a listed
  // tuning take its name, and others are written out with single spaces and no commas. Only a
  // listed name has its strings added in brackets in the title.
  const Case cases[] = {
      {"drop-c", "drop-c", "  tuning: drop-c (C G C F A D)"},
      {"Drop-D", "drop-d", "  tuning: drop-d (D A D G B E)"},
      {"B E A D G B E", "7-string", "  tuning: 7-string (B E A D G B E)"},
      {"8-string", "8-string", "  tuning: 8-string (F# B E A D G B E)"},
      {"D, A, D, G, A, D", "D A D G A D", "  tuning: D A D G A D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Tuning tuning = *parseTuning(c.given).tuning;
    ASSERT_EQ(tuning.name(), c.name);
    const Result tab = runWith({"--seed", "3", "--code", "--tuning", c.given});
    ASSERT_EQ(tab.status, 0) << tab.err;
    const std::vector<std::string> out = lines(tab.out);
    // The tab has one line more than the tuning has strings, and the title and the code add two: 9
    // lines for six strings, 10 for seven, 11 for eight.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(tuning.strings()) + 3);  // title, tab, code
    EXPECT_EQ(out[0], lines(plain.out)[0] + c.title);
    const std::vector<std::string> staff(out.begin() + 1, out.end() - 1);
    EXPECT_EQ(staff, asciiTab(riff, tuning));
    const std::string code = out.back();
    EXPECT_EQ(code, riffCode(riff, tuning));

    const Result json = runWith({"--seed", "3", "--json", "--code", "--tuning", c.given});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto line = nlohmann::json::parse(json.out);
    EXPECT_EQ(line["tuning"], c.name);
    EXPECT_EQ(line["code"], code);
    EXPECT_EQ(line["riff"], eLine["riff"]);  // the composition itself is unchanged
    write("line.json", json.out);

    // render shows the tab in the tuning the line or the code carries; --tuning wins over both.
    const std::string shown = "Riff: " + std::to_string(riff.tempo) + " bpm" + c.title;
    // The file carries the tuning under its "tuning" key and the code carries it within itself.
    // Neither run gets --tuning, so what is shown can come only from there.
    for (const std::string& from : {path("line.json"), code}) {
      const Result back = runWith({"render", from, "--code"});
      ASSERT_EQ(back.status, 0) << back.err;
      const std::vector<std::string> again = lines(back.out);
      ASSERT_FALSE(again.empty());
      EXPECT_EQ(again.front(), shown);
      EXPECT_EQ(std::vector<std::string>(again.begin() + 1, again.end() - 1), staff);
      EXPECT_EQ(again.back(), code);
      std::string asEStandard = "Riff: " + std::to_string(riff.tempo) + " bpm\n";
      const std::vector<std::string> plainLines = lines(plain.out);
      // Starts at 1 to replace the composed title with the one render prints. The last line of
      // `plain` is its code, so the expected text also says that the code printed under --tuning
      // e-standard is the plain one.
      for (std::size_t l = 1; l < plainLines.size(); ++l) asEStandard += plainLines[l] + "\n";
      EXPECT_EQ(runWith({"render", from, "--code", "--tuning", "e-standard"}).out, asEStandard);
    }
  }
  // A riff note list without a tuning, and an old code, are E standard.
  write("list.json", eLine["riff"].dump());
  // The title and seven lines of tab, the size of a six-string tab, so no other tuning was
  // assumed.
  EXPECT_EQ(lines(runWith({"render", path("list.json")}).out).size(), 8u);
  EXPECT_EQ(lines(runWith({"render", riffCode(riff)}).out).size(), 8u);
}

TEST_F(RiffgenFiles, TheMidiFilesAndTheScoreAreThoseOfTheTuning) {
  const auto eLine = nlohmann::json::parse(runWith({"--seed", "6", "--json"}).out);
  const Riff riff = riffFromJson(eLine["riff"]);
  for (const char* name : {"drop-c", "7-string", "d-standard"}) {
    SCOPED_TRACE(name);
    const Tuning tuning = *parseTuning(name).tuning;
    const std::vector<std::string> files = {"--midi",         path("riff.mid"), "--midi-full",
                                            path("full.mid"), "--musicxml",     path("riff.musicxml")};
    std::vector<std::string> args = {"--seed", "6", "--json", "--tuning", name};
    args.insert(args.end(), files.begin(), files.end());
    const Result made = runWith(args);
    ASSERT_EQ(made.status, 0) << made.err;
    // The library returns bytes as numbers and the files are read as text, so this brings both to
    // one type for comparison.
    const auto bytes = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(readAll(path("riff.mid")), bytes(midiBytes(riff, tuning)));
    EXPECT_EQ(readAll(path("full.mid")), bytes(fullMidiBytes(riff, tuning)));
    EXPECT_EQ(readAll(path("riff.musicxml")), musicXml(riff, tuning));
    // Makes sure the tuning reaches the file at all: these notes must differ from those of the
    // same riff in the default tuning.
    EXPECT_NE(readAll(path("riff.mid")), bytes(midiBytes(riff)));
    // The line read back writes the same files; so does share's copy (--midi beside it).
    write("line.json", made.out);
    // No --tuning here, so the files match only if render takes the tuning from the line.
    std::vector<std::string> again = {"render",          path("line.json"), "--midi",
                                      path("again.mid"), "--musicxml",      path("again.musicxml")};
    ASSERT_EQ(runWith(again).status, 0);
    EXPECT_EQ(readAll(path("again.mid")), readAll(path("riff.mid")));
    EXPECT_EQ(readAll(path("again.musicxml")), readAll(path("riff.musicxml")));
  }
}

// A tuning's sound is recorded once, whole, into the user's cache, its progress on standard
// error; after that the set is played from at once. The recording of a whole set takes a few
// seconds with Debian's small SoundFont.
TEST_F(RiffgenFiles, TheWavOfATuningPlaysItsOwnSetRecordedOnceWithProgress) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole set's recording takes minutes under the sanitizer (the plain build runs this)";
#endif
  const std::filesystem::path font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  // The SoundFont belongs to a system package, so a machine without it skips the test and does not
  // fail it.
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "no " << font;
  const std::string cache = path("cache");
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // The folder has to exist, because a missing --samples folder is refused, and it stays empty, so
  // it has no recorded set to offer.
  std::filesystem::create_directory(path("no-set"));
  const Tuning dropC = *parseTuning("drop-c").tuning;
  const std::vector<std::string> args = {"--seed",      "3",         "--json",        "--tuning",
                                         "drop-c",      "--samples", path("no-set"),  "--soundfont",
                                         font.string(), "--wav",     path("riff.wav")};
  const Result first = runWith(args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> progress = lines(first.err);
  // The announcement and at least two progress lines. The upper bound of 7 below keeps a log from
  // filling with one line for each sample.
  ASSERT_GE(progress.size(), 3u) << first.err;
  const std::filesystem::path set = std::filesystem::path(cache) / "riffgen" / "sets" / "drop-c";
  EXPECT_EQ(progress.front(), "riffgen: the drop-c sound is recorded once, into " + set.string());
  // Off a terminal: a few plain lines, counting up to the whole set.
  EXPECT_LE(progress.size(), 7u);
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_TRUE(progress[i].starts_with("riffgen: recording the drop-c sound: ")) << progress[i];
  const std::string& last = progress.back();
  // Takes the total after the last space, then asks that the same number also stand before "of": a
  // line ending in "40 of 40" passes, while "39 of 40" does not.
  const std::string count = last.substr(last.rfind(' ') + 1);
  EXPECT_TRUE(last.ends_with(count + " of " + count)) << last;
  EXPECT_TRUE(tuningSetReady(dropC, path("no-set"), font));

  // The WAV is the riff rendered from that set.
  const Riff riff = riffFromJson(nlohmann::json::parse(first.out)["riff"]);
  // Opens the recorded folder directly and renders the riff from it, so the WAV is compared with
  // the set on disk and not merely with another run of the command.
  SampleSet fromSet(set, path("scratch"), std::nullopt, nullConsole(), dropC);
  const std::string wav = readAll(path("riff.wav"));
  EXPECT_EQ(wav, renderWav(riff, fromSet.header(), fromSet, HeaderSizes::exact));

  // The same arguments again. An empty error stream shows that nothing was recorded this time, and
  // the bytes must not depend on whether the set was fresh.
  const Result second = runWith(args);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(readAll(path("riff.wav")), wav);
  ::unsetenv("XDG_CACHE_HOME");
}

TEST(Riffgen, HelpExplainsEveryOption) {
  const Result r = runWith({"--help"});
  EXPECT_EQ(r.status, 0);
  // The list is kept by hand, so a new option is covered only once it is added here. The help must
  // go to standard output with status 0, since asking for it is not an error.
  for (const char* option : {"--difficulty", "--character", "--rhythm", "--repetition", "--texture",
                             "--count", "--counter", "--seed", "--json", "--midi", "--wav", "--samples",
                             "--soundfont", "--tuning", "riffgen --tuning list", "render"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace riff::cli
