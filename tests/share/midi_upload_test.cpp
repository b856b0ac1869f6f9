// A riff's share: the page and the number, the order of its callbacks, and the whole share
// against the S3 test server and the faults of a network.
#include "share/midi_upload.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/background.h"
#include "export/midi.h"
#include "generator/generator.h"
#include "share/loopback_server.h"
#include "share/midi_share.h"
#include "share/s3rver_process.h"
#include "support/temp_folder.h"

namespace riff::share {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The page's links and text, as a browser would find them.
std::string linkOf(const std::string& page) {
  std::smatch m;
  // Only an anchor whose sole attribute is a double-quoted href matches, and the first one on the
  // page wins. With no match the result is empty, so a page without its link fails the comparison
  // in the calling test.
  return std::regex_search(page, m, std::regex("<a href=\"([^\"]*)\">")) ? m[1].str() : "";
}

TEST(DownloadPage, HoldsTheLinkTheFormOfItsAddressAndOnlyPlainAscii) {
  const std::string page = downloadPage("https://s3.eu-west-1.amazonaws.com/riffs/42.mid",
                                        "https://s3.eu-west-1.amazonaws.com/riffs/UNIQUENUMBER.html");
  // The two addresses passed in differ in name and extension, so a page that swapped them would
  // fail here.
  EXPECT_EQ(linkOf(page), "https://s3.eu-west-1.amazonaws.com/riffs/42.mid");
  for (const char* part : {"<h2><b>Midi Export</b></h2>", "<b>DOWNLOAD YOUR MIDI FILE HERE</b>",
                           "<b>What is a midi file?</b><br>", "<b>How to download your midi file:</b><br>",
                           "<b>Android</b>", "<b>Apple iOS version 11 and above (iPad and iPhone)</b>",
                           "<b>Apple iOS older versions</b>", "<b>Desktop and laptop computers</b>",
                           "<p>https://s3.eu-west-1.amazonaws.com/riffs/UNIQUENUMBER.html</p>"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // The paragraphs in the order a reader meets them.
  EXPECT_LT(page.find("Midi Export"), page.find("DOWNLOAD"));
  // `find` gives npos, the largest value, for a text that is absent, so these comparisons alone
  // would pass with their right-hand text missing. The loop over the parts above has to hold for
  // them to prove an order.
  EXPECT_LT(page.find("DOWNLOAD"), page.find("What is a midi file?"));
  EXPECT_LT(page.find("Desktop and laptop"), page.find("UNIQUENUMBER"));
  // The tags are searched without their closing bracket, so one carrying attributes is caught too.
  for (const char* absent : {"<html", "<head", "<body", "<style", "<script"})
    EXPECT_EQ(page.find(absent), std::string::npos);
  // Only the newline and 0x20 to 0x7E pass. A byte of 0x80 or more fails whether `char` is signed
  // (it is negative, below 0x20) or unsigned (it is not below 0x7F).
  EXPECT_TRUE(
      std::all_of(page.begin(), page.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
  EXPECT_GT(page.size(), 1000u);
  EXPECT_LT(page.size(), 2000u);

  // Addresses with characters of their own cannot break out of the link or the page's ASCII.
  const std::string odd = downloadPage("file:///x/\"><script>alert(1)</script>\xC3\xA9.mid", "x");
  EXPECT_EQ(odd.find("<script"), std::string::npos);
  EXPECT_TRUE(
      std::all_of(odd.begin(), odd.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
  // Slashes stay as they are, while a space becomes %20 and each byte outside ASCII is escaped by
  // itself, so the two bytes C3 A9 give %C3%A9. The third slash after "file:" is the path's own
  // first one.
  EXPECT_EQ(fileAddress("/home/a b/riffgen shares/\xC3\xA9 1.mid"),
            "file:///home/a%20b/riffgen%20shares/%C3%A9%201.mid");
}

TEST(ObjectNumber, IsDrawnFreshInItsRangeAndWrittenWithoutLeadingZeros) {
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t n = drawObjectNumber();
    // A number out of range ends the test at once instead of being reported up to 2000 times.
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, kLargestObjectNumber);
    seen.insert(n);
  }
  // 2000 draws from a hundred million: a repeat would be a one-in-fifty event, two a sign of a
  // broken source.
  EXPECT_GE(seen.size(), 1999u);
  // The draw's mapping at its edges: 1..N, never 0, with the draws past the last whole multiple
  // of N (2^32 - 2^32 % N = 4200000000) drawn again.
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> edges[] = {
      {0, 1u},
      {1, 2u},
      {kLargestObjectNumber - 1, kLargestObjectNumber},
      {kLargestObjectNumber, 1u},
      {4'199'999'999u, kLargestObjectNumber},
      {4'200'000'000u, std::nullopt},
      {0xFFFF'FFFFu, std::nullopt},
  };
  // With N at 100000000, draw 4199999999 leaves the remainder 99999999, and adding 1 gives N. The
  // 94967296 draws from 4200000000 up would reach only the lower numbers and make those likelier,
  // so they yield nullopt.
  for (const auto& [draw, number] : edges) EXPECT_EQ(objectNumberFromDraw(draw), number) << draw;
  // The smallest kind of number and the largest one: a single digit is not padded, and N itself
  // keeps all nine digits.
  EXPECT_EQ(midiObject(7), "7.mid");
  EXPECT_EQ(pageObject(100000000), "100000000.html");
}

// A store whose uploads end when the test says, on the test's thread.
class ScriptedStore final : public ObjectStore {
 public:
  // One recorded upload. The callback is kept with it so that a test can call it later, as many
  // times as the upload has events.
  struct Put {
    fs::path folder;
    std::string file, object, storageClass;
    Callback callback;
  };
  std::string publicAddress(const std::string& object) const override {
    return "https://store.test/riffs/" + object;
  }
  // Only records the call. No callback runs in here, so `createAndUploadMidi` returns with both
  // uploads still open and the test decides what each one reports, and when.
  void putObject(const fs::path& folder, const std::string& file, const std::string& object,
                 const std::string& storageClass, Callback callback) override {
    puts.push_back({folder, file, object, storageClass, std::move(callback)});
  }
  // In the order of the calls: for a share, index 0 is the MIDI file and index 1 the page. The
  // case table below addresses the uploads by these indexes.
  std::vector<Put> puts;
};

// Stands in for the browser: records each address the share opens.
struct RecordingBrowser {
  // The returned function holds a pointer to this recorder, which therefore has to outlive each
  // share given it. It answers true for any address, so a failing browser is not played here.
  std::function<bool(const std::string&)> opener() {
    return [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
  }
  std::vector<std::string> opened;
};

class ShareTest : public riff::test::TempFolderTest {
 protected:
  // Each call builds a new set of services over the same store, browser, console and counter. What
  // they record adds up across shares until a test clears it.
  ShareServices services() {
    return {store, browser.opener(), console, dir, [this] { ++warnings; }};
  }
  // Builds its `Random` from the same constant at each call, so a riff does not depend on how many
  // were made before it.
  Riff riff() {
    Random rng(11);
    Generator generator(rng);
    return generator.createNotes(Sliders{}, 3);
  }
  ScriptedStore store;
  RecordingBrowser browser;
  RecordingConsole console;
  int warnings = 0;
};

// The page opens once, after the second completion; the console hears one account of each
// object ("N" below stands for the share's number).
TEST_F(ShareTest, BothObjectsGoUpUnderOneNumberAndThePageOpensOnceAfterTheSecondCompletion) {
  // An event with neither an error nor a fraction is a completion, one with an error ends the
  // upload as failed, and one with only a fraction, as `at` makes, is progress.
  const UploadEvent done{},
      failed{UploadEvent::Error{"NoSuchBucket", "The specified bucket does not exist", 404}, {}},
      denied{UploadEvent::Error{"AccessDenied", "Access Denied", 403}, {}};
  const auto at = [](double fraction) { return UploadEvent{std::nullopt, fraction}; };
  const std::string noBucket = "upload failed: NoSuchBucket: The specified bucket does not exist (HTTP 404)";
  // Which upload (0: the MIDI file, 1: the page) sends what, in order.
  struct Case {
    const char* what;
    // The number in each pair is an index into `store.puts`.
    std::vector<std::pair<int, UploadEvent>> events;
    bool opened;
    int warnings;
    // Each line starts with the placeholder N as its first character, since the real number is
    // known only once the share has run.
    std::vector<std::string> lines;
  };
  // In the case of single percents, 0 and 0.004 both come to 0% and 0.5 and 0.502 both to 50%, so
  // the second of each prints nothing; 1.0 prints nothing either, and the completion speaks for
  // it. The short "the same way" line needs more than an equal code: HttpError with 502 and then
  // 503 gives two full accounts.
  const Case cases[] = {
      {"the MIDI file first",
       {{0, at(0.5)}, {0, done}, {1, done}},
       true,
       0,
       {"N.mid: upload progress 50%", "N.mid: object upload complete", "N.html: object upload complete"}},
      {"the page first",
       {{1, at(0.5)}, {1, done}, {0, at(0.5)}, {0, done}},
       true,
       0,
       {"N.html: upload progress 50%", "N.html: object upload complete", "N.mid: upload progress 50%",
        "N.mid: object upload complete"}},
      {"each percent once, and 100 left to the completion",
       {{0, at(0)},
        {0, at(0.004)},
        {1, at(0.3)},
        {0, at(0.5)},
        {0, at(0.502)},
        {0, at(0.99)},
        {0, at(1.0)},
        {0, done},
        {1, at(1.0)},
        {1, done}},
       true,
       0,
       {"N.mid: upload progress 0%", "N.html: upload progress 30%", "N.mid: upload progress 50%",
        "N.mid: upload progress 99%", "N.mid: object upload complete", "N.html: object upload complete"}},
      {"the page fails",
       {{0, done}, {1, failed}},
       false,
       1,
       {"N.mid: object upload complete", "N.html: " + noBucket}},
      {"the MIDI file fails after some progress",
       {{0, at(0.5)}, {0, failed}, {1, done}},
       false,
       1,
       {"N.mid: upload progress 50%", "N.mid: " + noBucket, "N.html: object upload complete"}},
      {"both fail the same way",
       {{1, failed}, {0, failed}},
       false,
       2,
       {"N.html: " + noBucket, "N.mid: upload failed the same way (NoSuchBucket)"}},
      {"both fail with one code, each its own status",
       {{0, UploadEvent{UploadEvent::Error{"HttpError", "no S3 answer", 502}, {}}},
        {1, UploadEvent{UploadEvent::Error{"HttpError", "no S3 answer", 503}, {}}}},
       false,
       2,
       {"N.mid: upload failed: HttpError: no S3 answer (HTTP 502)",
        "N.html: upload failed: HttpError: no S3 answer (HTTP 503)"}},
      {"both fail, each its own way",
       {{0, failed}, {1, denied}},
       false,
       2,
       {"N.mid: " + noBucket, "N.html: upload failed: AccessDenied: Access Denied (HTTP 403)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases run in one fixture, so all four records are emptied first; otherwise the indexes
    // and counts below would include the case before.
    store.puts.clear();
    browser.opened.clear();
    console.lines.clear();
    warnings = 0;
    // This copy is what both the riff after the share and the bytes of final.mid are compared
    // with.
    const Riff before = riff();
    Riff shared = before;
    createAndUploadMidi(shared, services());
    EXPECT_EQ(shared, before);
    // Both uploads are handed over before either has reported anything, so the page does not wait
    // for the MIDI file. The test stops here on any other count because the lines below index both
    // entries.
    ASSERT_EQ(store.puts.size(), 2u);
    EXPECT_EQ(store.puts[0].file, "final.mid");
    EXPECT_EQ(store.puts[1].file, "download.html");
    // Cuts the four characters of ".mid", so "42.mid" gives "42". The next line proves that those
    // four were the extension.
    const std::string number = store.puts[0].object.substr(0, store.puts[0].object.size() - 4);
    EXPECT_EQ(store.puts[0].object, number + ".mid");
    EXPECT_EQ(store.puts[1].object, number + ".html");
    for (const auto& put : store.puts) EXPECT_EQ(put.storageClass, "REDUCED_REDUNDANCY");
    EXPECT_EQ(*readWholeFile(dir / "final.mid"), [&] {
      const std::vector<std::uint8_t> bytes = midiBytes(before);
      return std::string(bytes.begin(), bytes.end());
    }());
    // The link is the store's public address of the MIDI object, not the path of the local file.
    EXPECT_EQ(linkOf(*readWholeFile(dir / "download.html")), "https://store.test/riffs/" + number + ".mid");

    for (std::size_t i = 0; i < c.events.size(); ++i) {
      // Runs the share's callback on this thread, so the browser, console and counter are up to
      // date when it returns. It is called in place and not moved out, since one upload may send
      // several events.
      store.puts[static_cast<std::size_t>(c.events[i].first)].callback(c.events[i].second);
      // Nothing opens before the last event.
      if (i + 1 < c.events.size()) {
        EXPECT_TRUE(browser.opened.empty()) << "after event " << i;
      }
    }
    // The one address opened is the page's, not the MIDI file's; a single failed upload is enough
    // for none to open.
    EXPECT_EQ(browser.opened, c.opened
                                  ? std::vector<std::string>{"https://store.test/riffs/" + number + ".html"}
                                  : std::vector<std::string>{});
    EXPECT_EQ(warnings, c.warnings);
    std::vector<std::string> lines = c.lines;
    // Replaces only the first character, so "N.mid: ..." becomes "42.mid: ..." for number 42 while
    // the N of "NoSuchBucket" stays.
    for (std::string& line : lines) line.replace(0, 1, number);
    EXPECT_EQ(console.lines, lines);
  }
}

TEST_F(ShareTest, EveryShareDrawsItsOwnNumberEvenForTheSameRiff) {
  const Riff r = riff();
  std::set<std::string> numbers;
  for (int i = 0; i < 5; ++i) {
    createAndUploadMidi(r, services());
    // The records are not cleared between shares, so the last entry is the page of the share just
    // made. No upload is ever completed here; a new share does not need the earlier ones to end.
    numbers.insert(store.puts.back().object);
  }
  // Five numbers form ten pairs, so a chance repeat among a hundred million is about one in ten
  // million.
  EXPECT_EQ(numbers.size(), 5u);
}

TEST_F(ShareTest, AFileThatCannotBeWrittenFailsTheShareBeforeAnyUpload) {
  ShareServices s = services();
  // The parent folders do not exist either, so writing the share's files fails.
  s.temporary = dir / "no" / "such" / "folder";
  createAndUploadMidi(riff(), s);
  EXPECT_TRUE(store.puts.empty());
  // One warning for the share as a whole, not one for each object, as no upload was begun.
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(browser.opened.empty());
}

// The local folder standing in for a bucket: both files copied there, the page linking the copy.
TEST_F(ShareTest, WithoutStorageTheFilesArePublishedInAFolderAndThePageLinksTheLocalFile) {
  // Declared before the store that is given it, so that it is destroyed after the store.
  engine::ThreadBackground background;
  FolderStore folder(dir / "shares", background);
  ShareServices s{folder, browser.opener(), console, dir, [this] { ++warnings; }};
  createAndUploadMidi(riff(), s);
  // Waiting ends the workers' part only. Their callbacks run on this thread in the `deliver` loop
  // below, which goes on until nothing is left; the browser and console are complete only after
  // it.
  ASSERT_TRUE(background.waitUntilIdle(10s));
  while (background.deliver()) {
  }
  ASSERT_EQ(browser.opened.size(), 1u);
  const std::string pageAddress = browser.opened[0];
  ASSERT_TRUE(pageAddress.starts_with("file://"));
  const fs::path page = pageAddress.substr(7);
  const std::string link = linkOf(*readWholeFile(page));
  // Without ".mid" (4 characters) and ".html" (5) the two addresses must be equal, which checks
  // the folder and the number together.
  EXPECT_EQ(link.substr(0, link.size() - 4), pageAddress.substr(0, pageAddress.size() - 5));
  EXPECT_EQ(readWholeFile(link.substr(7)), readWholeFile(dir / "final.mid"));
  EXPECT_EQ(warnings, 0);
  // A copy has no progress to tell: each object's completion, once.
  const std::string number = fs::path(page).stem().string();
  std::vector<std::string> lines = console.lines;
  // The two copies may finish in either order. Sorted, the ".html" line comes before the ".mid"
  // line of the same number.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{number + ".html: object upload complete",
                                             number + ".mid: object upload complete"}));
}

// The upload's worker has the bytes the share wrote, not the file's name: a next share that
// writes final.mid again before the worker runs changes nothing of the first.
TEST_F(ShareTest, AnUploadSendsTheBytesOfItsShareWhateverTheFileHoldsLater) {
  // Keeps the work instead of running it, which lets the test change the file between the request
  // and the worker's turn.
  struct HeldBackground final : Background {
    void start(Work work) override { works.push_back(std::move(work)); }
    std::vector<Work> works;
  } held;
  FolderStore folder(dir / "shares", held);
  ShareServices s{folder, browser.opener(), console, dir, [this] { ++warnings; }};
  const std::string first = "first riff", second = "second riff";
  ASSERT_TRUE(writeWholeFile(dir / "upload.mid", first));
  folder.putObject(dir, "upload.mid", "1.mid", "", [](const UploadEvent&) {});
  // From here the first text is no longer on disk under this name, so the copy can be right only
  // if `putObject` had already read it.
  ASSERT_TRUE(writeWholeFile(dir / "upload.mid", second));
  ASSERT_EQ(held.works.size(), 1u);
  // The work is given a function through which it hands back its callbacks; this one calls each at
  // once, on this thread.
  held.works[0]([](const Background::Callback& callback) { callback(); });
  EXPECT_EQ(readWholeFile(dir / "shares" / "1.mid"), first);
}

// A folder that cannot take the copy (a file in its place) fails the object with the system's
// reason, as any output that cannot be written does.
TEST_F(ShareTest, ACopyThatCannotBeMadeSaysWhy) {
  struct HeldBackground final : Background {
    void start(Work work) override { works.push_back(std::move(work)); }
    std::vector<Work> works;
  } held;
  ASSERT_TRUE(writeWholeFile(dir / "shares", "a file where the folder goes"));
  ASSERT_TRUE(writeWholeFile(dir / "upload.mid", "riff"));
  FolderStore folder(dir / "shares", held);
  std::optional<UploadEvent> last;
  // Keeps only the latest event, which after the work has run is the one that ended the upload.
  folder.putObject(dir, "upload.mid", "1.mid", "", [&](const UploadEvent& event) { last = event; });
  ASSERT_EQ(held.works.size(), 1u);
  held.works[0]([](const Background::Callback& callback) { callback(); });
  ASSERT_TRUE(last && last->error);
  EXPECT_EQ(last->error->code, "CannotPublish");
  EXPECT_EQ(last->error->message,
            "cannot write " + (dir / "shares" / "1.mid").string() + ": Not a directory");
  // The failed copy must not have removed or overwritten the file that was in its way.
  EXPECT_EQ(readWholeFile(dir / "shares"), "a file where the folder goes");
}

// The share through a real bucket, as the app makes it: background workers, callbacks delivered
// on this thread.
class BucketShareTest : public ShareTest {
 protected:
  // One server serves all tests of the suite. Where it cannot run, both pointers stay null and
  // `SetUp` skips each test before its body could use them.
  static void SetUpTestSuite() {
    if (test::S3rverProcess::unavailable()) return;
    // The process id keeps test processes running at the same time out of each other's storage.
    storage_ = new fs::path(fs::temp_directory_path() / ("riff-share-s3-" + std::to_string(::getpid())));
    server_ = new test::S3rverProcess(*storage_, "riffs");
  }
  static void TearDownTestSuite() {
    // The server goes before its folder is removed, as it keeps the objects there. After a suite
    // that never started one, deleting the null pointers does nothing.
    delete server_;
    server_ = nullptr;
    if (storage_) fs::remove_all(*storage_);
    delete storage_;
    storage_ = nullptr;
  }
  void SetUp() override {
    ShareTest::SetUp();
    if (auto why = test::S3rverProcess::unavailable()) GTEST_SKIP() << "no S3 test server: " << *why;
  }
  // Needs the running server: call it only from a test body, which `SetUp` lets run only when
  // there is one.
  static StorageSettings settings() {
    return {test::S3rverProcess::kAccessKey, test::S3rverProcess::kSecret, "us-east-1", "riffs",
            server_->endpoint()};
  }
  // Runs a share to its end; returns what the page's link and the browser saw.
  void share(const StorageSettings& s) {
    engine::ThreadBackground background;
    // Short limits, so that a server which stalls ends the upload in seconds, well within the 30 s
    // waited below.
    PutOptions quick;
    quick.connectTimeout = 2s;
    quick.lowSpeedTime = 1s;
    BucketStore bucket(s, background, quick);
    ShareServices services{bucket, browser.opener(), console, dir, [this] { ++warnings; }};
    createAndUploadMidi(riff(), services);
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(background.waitUntilIdle(30s));
    while (background.deliver()) {
    }
  }
  static inline fs::path* storage_ = nullptr;
  static inline test::S3rverProcess* server_ = nullptr;
};

TEST_F(BucketShareTest, BothObjectsArriveAndTheOpenedPageLinksTheMidiObjectOfItsNumber) {
  share(settings());
  ASSERT_EQ(browser.opened.size(), 1u) << ::testing::PrintToString(console.lines);
  EXPECT_EQ(warnings, 0);
  const std::string pageAddress = browser.opened[0];
  // The match holds iterators into `pageAddress`, so that string has to stay alive and unchanged
  // while `number` is in use. The pattern also refuses a number with a leading zero.
  const std::smatch number = [&] {
    std::smatch m;
    std::regex_match(pageAddress, m, std::regex(".*/riffs/([1-9][0-9]*)\\.html"));
    return m;
  }();
  ASSERT_FALSE(number.empty()) << pageAddress;
  const std::string n = number[1].str();
  const fs::path bucket = *storage_ / "riffs";
  // The test server keeps an object's bytes in the bucket's folder, in a file named after the
  // object with this suffix.
  EXPECT_EQ(readWholeFile(bucket / (n + ".mid._S3rver_object")), readWholeFile(dir / "final.mid"));
  const std::optional<std::string> page = readWholeFile(bucket / (n + ".html._S3rver_object"));
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, *readWholeFile(dir / "download.html"));
  EXPECT_EQ(linkOf(*page), objectAddress(settings(), n + ".mid"));
}

// Uploads still under way when the store goes (at the app's quit) are cancelled: the
// background's workers end long before the server or the minute's deadline would end them.
TEST_F(ShareTest, UploadsUnderWayAreCancelledWhenTheStoreGoes) {
  test::LoopbackServer silent(test::LoopbackServer::Mode::silent);
  engine::ThreadBackground background;
  {
    // No `PutOptions` are given, so the short limits of the bucket tests do not apply and cannot
    // be what ends these uploads.
    BucketStore bucket({"AKIDLOOPBACK", "loopback-secret", "us-east-1", "riffs", silent.endpoint()},
                       background);
    ShareServices s{bucket, browser.opener(), console, dir, [this] { ++warnings; }};
    createAndUploadMidi(riff(), s);
    // Polls for up to 1000 times 10 ms, that is 10 s, until an upload is really under way.
    for (int i = 0; i < 1000 && silent.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    // One request while two uploads run: the server handles one connection at a time and holds the
    // first without answering, so the second waits to be accepted.
    ASSERT_EQ(silent.requests().size(), 1u) << "the upload never reached the server";
    EXPECT_EQ(background.running(), 2u);
  }
  // The store is gone by now, yet its uploads' callbacks are still to be delivered. What they
  // report to, the browser, console and counter, belongs to the fixture and is still there.
  ASSERT_TRUE(background.waitUntilIdle(20s)) << "the uploads outlived their store";
  while (background.deliver()) {
  }
  std::vector<std::string> failures;
  // Progress may or may not have been printed before the cancelling, so those lines are dropped.
  // Cutting at the first colon removes the object's name, as either upload may fail first.
  for (const std::string& line : console.lines)
    if (line.find("upload progress") == std::string::npos) failures.push_back(line.substr(line.find(':')));
  // A space sorts before a colon, so the "the same way" line comes first here although it was
  // printed second.
  std::sort(failures.begin(), failures.end());
  EXPECT_EQ(failures, (std::vector<std::string>{": upload failed the same way (Cancelled)",
                                                ": upload failed: Cancelled: the upload was cancelled"}));
  EXPECT_TRUE(browser.opened.empty());
}

// Each fault ends each upload in one error: two warnings, no page.
TEST_F(BucketShareTest, FaultsShowTheWarningForEachUploadAndNeverOpenThePage) {
  // Bound but not listening: the port stays taken by this socket, and connecting to it is refused.
  test::LoopbackSocket refusing(false);
  // Listening, but nothing here accepts: the system completes the connection by itself and the
  // client then waits for an answer that never comes.
  test::LoopbackSocket stalling(true);
  test::LoopbackServer cutting(test::LoopbackServer::Mode::cut);
  StorageSettings wrongSecret = settings(), noBucket = settings();
  wrongSecret.secret = "not-the-secret";
  noBucket.bucket = "no-such-riffs";
  const auto at = [](const std::string& endpoint) {
    StorageSettings s = settings();
    s.endpoint = endpoint;
    return s;
  };
  const struct {
    const char* what;
    StorageSettings settings;
    const char* code;
  } cases[] = {
      {"a wrong secret", wrongSecret, "SignatureDoesNotMatch"},
      {"a missing bucket", noBucket, "NoSuchBucket"},
      {"a refused connection", at(refusing.endpoint()), "CouldNotConnect"},
      {"a server that stalls", at(stalling.endpoint()), "Timeout"},
      {"a connection cut mid-body", at(cutting.endpoint()), "ConnectionLost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // `store.puts` needs no clearing here, since these shares go through a `BucketStore` of their
    // own.
    browser.opened.clear();
    console.lines.clear();
    warnings = 0;
    share(c.settings);
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(browser.opened.empty());
    // One line for each object; the second says "the same way" when its error is the first's.
    const auto count = [&](const std::string& part) {
      return std::count_if(console.lines.begin(), console.lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(".mid: upload failed"), 1) << ::testing::PrintToString(console.lines);
    EXPECT_EQ(count(".html: upload failed"), 1) << ::testing::PrintToString(console.lines);
    // Two full accounts with the expected code, or one and a "the same way" line, both add up to
    // 2. A failure with another code lowers the sum.
    EXPECT_EQ(count(std::string(": upload failed: ") + c.code + ": ") + count("upload failed the same way"),
              2)
        << ::testing::PrintToString(console.lines);
    // Whatever the fault, the secret key must not show up in any line the user can read.
    for (const std::string& line : console.lines) EXPECT_EQ(line.find(c.settings.secret), std::string::npos);
  }
}

}  // namespace
}  // namespace riff::share
